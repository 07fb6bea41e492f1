// The colour schemes of the alignment: the deviation of each residue's backbone from its
// partner in the reference layer, and the conservation of each column.
#include "render/rms_colour.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "align/align_select.h"
#include "align/columns.h"
#include "align/msf.h"
#include "model/group_colors.h"
#include "model/records.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// A letter's position in this string is its row and column in kDayhoff, so the string and the
// table must change together. J, O, U and X are absent, and so are the lower-case letters.
constexpr char kDayhoffLetters[] = "ABCDEFGHIKLMNPQRSTVWYZ";
// The conservation table over kDayhoffLetters, rows and columns in that order.
constexpr f64 kDayhoff[22][22] = {
    {1.5, 0.2, 0.3, 0.3, 0.3,  -0.5, 0.7, -0.1, 0.0,  0.0,  -0.1,
     0.0, 0.2, 0.5, 0.2, -0.3, 0.4,  0.4, 0.2,  -0.8, -0.3, 0.2},
    {0.2,  1.1, -0.4, 1.1, 0.7, -0.7, 0.6, 0.4,  -0.2, 0.4,  -0.5,
     -0.3, 1.1, 0.1,  0.5, 0.1, 0.3,  0.2, -0.2, -0.7, -0.3, 0.6},
    {0.3,  -0.4, 1.5, -0.5, -0.6, -0.1, 0.2, -0.1, 0.2,  -0.6, -0.8,
     -0.6, -0.3, 0.1, -0.6, -0.3, 0.7,  0.2, 0.2,  -1.2, 1.0,  -0.6},
    {0.3,  1.1, -0.5, 1.5, 1.0, -1.0, 0.7, 0.4,  -0.2, 0.3,  -0.5,
     -0.4, 0.7, 0.1,  0.7, 0.0, 0.2,  0.2, -0.2, -1.1, -0.5, 0.9},
    {0.3,  0.7, -0.6, 1.0, 1.5, -0.7, 0.5, 0.4,  -0.2, 0.3,  -0.3,
     -0.2, 0.5, 0.1,  0.7, 0.0, 0.2,  0.2, -0.2, -1.1, -0.5, 1.1},
    {-0.5, -0.7, -0.1, -1.0, -0.7, 1.5,  -0.6, -0.1, 0.7, -0.7, 1.2,
     0.5,  -0.5, -0.7, -0.8, -0.5, -0.3, -0.3, 0.2,  1.3, 1.4,  -0.7},
    {0.7,  0.6, 0.2, 0.7, 0.5,  -0.6, 1.5, -0.2, -0.3, -0.1, -0.5,
     -0.3, 0.4, 0.3, 0.2, -0.3, 0.6,  0.4, 0.2,  -1.0, -0.7, 0.3},
    {-0.1, 0.4, -0.1, 0.4, 0.4, -0.1, -0.2, 1.5,  -0.3, 0.1, -0.2,
     -0.3, 0.5, 0.2,  0.7, 0.5, -0.2, -0.1, -0.3, -0.1, 0.3, 0.5},
    {0.0, -0.2, 0.2,  -0.2, -0.2, 0.7,  -0.3, -0.3, 1.5,  -0.2, 0.8,
     0.6, -0.3, -0.2, -0.3, -0.3, -0.1, 0.2,  1.1,  -0.5, 0.1,  -0.2},
    {0.0, 0.4, -0.6, 0.3, 0.3, -0.7, -0.1, 0.1,  -0.2, 1.5,  -0.3,
     0.2, 0.4, 0.1,  0.4, 0.8, 0.2,  0.2,  -0.2, 0.1,  -0.6, 0.4},
    {-0.1, -0.5, -0.8, -0.5, -0.3, 1.2,  -0.5, -0.2, 0.8, -0.3, 1.5,
     1.3,  -0.4, -0.3, -0.1, -0.4, -0.4, -0.1, 0.8,  0.5, 0.3,  -0.2},
    {0.0, -0.3, -0.6, -0.4, -0.2, 0.5,  -0.3, -0.3, 0.6,  0.2,  1.3,
     1.5, -0.3, -0.2, 0.0,  0.2,  -0.3, 0.0,  0.6,  -0.3, -0.1, -0.1},
    {0.2,  1.1, -0.3, 0.7, 0.5, -0.5, 0.4, 0.5,  -0.3, 0.4,  -0.4,
     -0.3, 1.5, 0.0,  0.4, 0.1, 0.3,  0.2, -0.3, -0.3, -0.1, 0.4},
    {0.5,  0.1, 0.1, 0.1, 0.1, -0.7, 0.3, 0.2, -0.2, 0.1,  -0.3,
     -0.2, 0.0, 1.5, 0.3, 0.3, 0.4,  0.3, 0.1, -0.8, -0.8, 0.2},
    {0.2, 0.5, -0.6, 0.7, 0.7, -0.8, 0.2,  0.7,  -0.3, 0.4,  -0.1,
     0.0, 0.4, 0.3,  1.5, 0.4, -0.1, -0.1, -0.2, -0.5, -0.6, 1.1},
    {-0.3, 0.1, -0.3, 0.0, 0.0, -0.5, -0.3, 0.5,  -0.3, 0.8,  -0.4,
     0.2,  0.1, 0.3,  0.4, 1.5, 0.1,  -0.1, -0.3, 1.4,  -0.6, 0.2},
    {0.4,  0.3, 0.7, 0.2,  0.2, -0.3, 0.6, -0.2, -0.1, 0.2,  -0.4,
     -0.3, 0.3, 0.4, -0.1, 0.1, 1.5,  0.3, -0.1, 0.3,  -0.4, 0.0},
    {0.4, 0.2, 0.2, 0.2,  0.2,  -0.3, 0.4, -0.1, 0.2,  0.2,  -0.1,
     0.0, 0.2, 0.3, -0.1, -0.1, 0.3,  1.5, 0.2,  -0.6, -0.3, 0.1},
    {0.2, -0.2, 0.2, -0.2, -0.2, 0.2,  0.2, -0.3, 1.1,  -0.2, 0.8,
     0.6, -0.3, 0.1, -0.2, -0.3, -0.1, 0.2, 1.5,  -0.8, -0.1, -0.2},
    {-0.8, -0.7, -1.2, -1.1, -1.1, 1.3, -1.0, -0.1, -0.5, 0.1, 0.5,
     -0.3, -0.3, -0.8, -0.5, 1.4,  0.3, -0.6, -0.8, 1.5,  1.1, -0.8},
    {-0.3, -0.3, 1.0,  -0.5, -0.5, 1.4,  -0.7, 0.3,  0.1, -0.6, 0.3,
     -0.1, -0.1, -0.8, -0.6, -0.6, -0.4, -0.3, -0.1, 1.1, 1.5,  -0.6},
    {0.2,  0.6, -0.6, 0.9, 1.1, -0.7, 0.3, 0.5,  -0.2, 0.4,  -0.2,
     -0.1, 0.4, 0.2,  1.1, 0.2, 0.0,  0.1, -0.2, -0.8, -0.6, 1.1},
};

// strchr also matches the terminating zero, so without the test on c a null character would get
// index 22, one past the table's last row.
int DayhoffIndex(char c) {
    const char *p = std::strchr(kDayhoffLetters, c);
    return (c && p) ? static_cast<int>(p - kDayhoffLetters) : -1;
}

// Groups with either flag are left out when ColorByRMS searches for its range.
constexpr u32 kTerminal = kGroupHHT | kGroupOXT;

} // namespace

// The table is symmetric, so the order of the letters does not matter: R with W reads row 15,
// column 19, and W with R reads row 19, column 15, both 1.4.
f64 DayhoffScore(char a, char b) {
    const int i = DayhoffIndex(a), j = DayhoffIndex(b);
    return (i < 0 || j < 0) ? 0.0 : kDayhoff[i][j];
}

// Works in up to two passes over the groups: an optional one that finds the smallest and largest
// deviation, then one that scales each deviation into that range and colours the group.
void ColorByRMS(i16 layer) {
    const i16 ref = gAlignRefSeq;
    if (layer == ref || !LayerHasGroups(layer) || !LayerHasGroups(ref)) return;
    LayerRecord &L = PDB[layer];
    // The fixed range, used unless the preference asks for the layer's own: a deviation of 2.5
    // then falls in the middle of the ramp.
    f32 lo = 0.0f, hi = 5.0f;
    if (gRMSMinMaxPrefs) {
        // The limits start inverted so that the first usable deviation replaces both. If there is
        // none they stay inverted, and every matched group then exceeds hi and takes the top of
        // the ramp.
        lo = 99999.99f;
        hi = -99999.99f;
        u16 p = 0;
        for (u32 g = 0; g < L.nbGroups; ++g) {
            const GroupRecord *G = L.groups[g];
            if ((G->flags & kTerminal) || G->alignColumn == kNoColumn) continue;
            const u16 r = GetRefEquivalent(ref, G->alignColumn, p);
            if (r == kNoColumn) continue;
            const f32 d = static_cast<f32>(RMSfrom2aa(ref, layer, r, static_cast<u16>(g)));
            // Values from 9999 up do not stretch the range, since one of them would squeeze all
            // the others into the low end. The comma keeps both updates under the one condition.
            if (d < 9999.0f) lo = std::min(lo, d), hi = std::max(hi, d);
            p = static_cast<u16>(r + 1);
        }
    }
    const u32 red = Color2Index(redRGBcolor);
    // The second pass starts again at the first group, so the position after the last match must
    // restart too.
    u16 p = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        // A group outside the alignment keeps the colour it already has.
        if (G->alignColumn == kNoColumn) continue;
        const u16 r = GetRefEquivalent(ref, G->alignColumn, p);
        // An aligned group with no partner in the reference turns red, and p stays where the last
        // match left it.
        if (r == kNoColumn) {
            SetGroupColorByKind(*G, gControlPanelColorKind, red);
            continue;
        }
        const f32 d = static_cast<f32>(RMSfrom2aa(ref, layer, r, static_cast<u16>(g)));
        p = static_cast<u16>(r + 1);
        // A single deviation (lo = hi) takes the low end of the ramp.
        const f64 value = (d > 9999.0f || d > hi) ? 1.0 : (hi > lo ? (d - lo) / (hi - lo) : 0.0);
        // With lo = 1 and hi = 3, a deviation of 2 gives 0.5. Anything above hi gives 1.0.
        SetGroupColorByKind(*G, gControlPanelColorKind, ValueRampIndex(value));
    }
}

void ColorByALI(u8 tickedLayersOnly) {
    // nbLayer is the highest layer index, as the loop below shows, so a value below 1 means there
    // is no second layer to compare with.
    if (nbLayer < 1) return;
    std::vector<i16> layers;
    i32 longest = 0;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        if (tickedLayersOnly && !(PDB[l].flags & kLayerMarked)) continue;
        layers.push_back(l);
        longest = std::max<i32>(longest, PDB[l].alignLength);
    }
    // Each layer keeps its own cursor across the columns, because gaps make the layers advance at
    // different rates.
    std::vector<u16> cursor(layers.size(), 0);
    std::vector<u16> group(layers.size());
    std::vector<char> letter(layers.size());
    for (i32 c = 0; c <= longest; ++c) {
        for (std::size_t k = 0; k < layers.size(); ++k) {
            // The group is looked up before FindAAPos receives the cursor's address, so both calls
            // start from the same position for this column.
            group[k] = GetRefEquivalent(layers[k], static_cast<u16>(c), cursor[k]);
            char ch = FindAAPos(layers[k], c, &cursor[k]);
            // A gap becomes a letter outside the table: its pairs add 0 to the sum but still
            // count, which pulls the mean of a gapped column towards 0.
            if (ch == '-' || ch == ' ') ch = 'x';
            letter[k] = ch;
        }
        f64 sum = 0;
        u32 pairs = 0;
        // With j below i, each pair of layers is scored once and no layer is paired with itself:
        // three layers give three pairs.
        for (std::size_t i = 0; i < layers.size(); ++i)
            for (std::size_t j = 0; j < i; ++j, ++pairs)
                sum += DayhoffScore(letter[i], letter[j]);
        // With a single layer taking part there are no pairs. The lowest score avoids a division
        // by zero and puts the column at the red end.
        const f64 mean = pairs ? sum / pairs : -0.6;
        // Table entries go down to -1.2, so the clamp is what keeps the ramp value below within 0
        // to 1.
        const f64 s = std::clamp(mean, -0.6, 1.5);
        // The score is reversed because the ramp starts at blue: 1.5 gives 0 and -0.6 gives 1. For
        // A, A and a gap the mean is 1.5 / 3 = 0.5, which gives about 0.48.
        const u32 index = ValueRampIndex(1.0 - (s + 0.6) / 2.1);
        for (std::size_t k = 0; k < layers.size(); ++k)
            if (group[k] != kNoColumn)
                SetGroupColorByKind(*PDB[layers[k]].groups[group[k]], gControlPanelColorKind,
                                    index);
    }
}

} // namespace ormex
