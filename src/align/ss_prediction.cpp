// Secondary-structure predictions: a text of one letter per residue read into the groups'
// predicted word, and the selection of the residues where prediction and assignment differ.
#include <string>

#include "align/secondary_structure.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "model/records.h"

namespace ormex {

namespace {

// Carries a one-letter-per-residue prediction from a file into the groups' loadedSS words and
// later compares it with the assignment held in their flags. Text passes from the reporting
// wrapper through the file reader to the parser, which deals its letters out to the groups in
// order. Both words use the same kGroupSSMask bits, so the comparison needs no translation, but it
// is only meaningful after a load.
constexpr u32 kTerminalPseudo = kGroupHHT | kGroupOXT;
// The largest prediction file read (far more than any chain needs).
constexpr std::size_t kMaxPredictionFile = 16u << 20;

bool ValidLayer(i16 layer) {
    return layer >= 0 && layer < kMaxLayers && PDB[layer].groups;
}

// Parser and comparison share this test, so the groups that use up a letter are exactly those that
// can be selected as different.
bool TakesPrediction(const GroupRecord *g) {
    return g && IsAminoAcidKind(g->kind) && !(g->flags & kTerminalPseudo);
}

} // namespace

// One position in the text runs on across all groups: "H-EC" gives the first three residues helix,
// strand and coil.
void LoadSSpredIntoLayer(i16 layer, const char *text, u32 length) {
    if (!ValidLayer(layer)) return;
    LayerRecord &L = PDB[layer];
    L.flags |= kLayerPredictedSS;
    u32 pos = 0;
    u32 ignored = 0;
    for (u32 i = 0; i < L.nbGroups; ++i) {
        GroupRecord *g = L.groups[i];
        if (!g) continue;
        // Cleared before the test and before any letter is read, so skipped groups and residues
        // beyond the end of the text keep no bits from an earlier load.
        g->loadedSS = static_cast<u16>(g->loadedSS & ~static_cast<u32>(kGroupSSMask));
        if (!TakesPrediction(g)) continue;
        while (pos < length) {
            const char ch = text[pos++];
            if (ch == '\n' || ch == '\r' || ch == ' ' || ch == '-') continue;
            if (ch == 'H' || ch == 'h' || ch == 'A' || ch == 'a') {
                g->loadedSS |= kGroupHelix;
                break;
            }
            if (ch == 'S' || ch == 's' || ch == 'E' || ch == 'e' || ch == 'B' || ch == 'b') {
                g->loadedSS |= kGroupStrand;
                break;
            }
            // Coil has no bit of its own: the cleared mask stands for it, yet the letter still
            // uses up this residue.
            if (ch == 'C' || ch == 'c' || ch == '.') break;
            // No break here, so the same residue tries the next character: "HXE" fills two
            // residues and counts one ignored.
            ++ignored;
        }
    }
    if (pos < length || L.nbGroups == 0)
        ShowMessage("Warning: SSpred count differs from actual number of residues. Truncation may "
                    "have occurred",
                    0);
    if (ignored)
        ShowMessageCode("Valid chars are H,h,A,a for helix; S,s,E,e,B,b for strand and C,c,. for "
                        "coil. Ignored char =",
                        static_cast<i32>(ignored), 0);
}

u32 DoLoadSSpredIntoLayer(const char *path, i16 layer, std::string *why) {
    std::string text, reason;
    // A null argument means that the reason comes from ReadWholeFile.
    const auto fail = [&](const char *what) {
        if (why) *why = what ? what : reason;
        return 1u;
    };
    if (!path || !ReadWholeFile(path, text, kMaxPredictionFile, &reason))
        return fail(path ? nullptr : "no file was named");
    std::size_t start = 0;
    if (!text.empty() && text[0] == '>') {
        const std::size_t end = text.find_first_of("\n\r");
        if (end == std::string::npos) return fail("its title line never ends");
        // After a "\r\n" ending the '\n' stays in the text, where the parser skips it.
        start = end + 1;
    }
    if (start >= text.size()) return fail("it holds no letter of a prediction");
    LoadSSpredIntoLayer(layer, text.data() + start, static_cast<u32>(text.size() - start));
    return 0;
}

u32 LoadSSPredictionOrSay(const char *path, i16 layer) {
    std::string why;
    const u32 result = DoLoadSSpredIntoLayer(path, layer, &why);
    if (result != 0)
        ShowMessage(
            FileNote("No secondary-structure prediction could be read from", path ? path : "", why)
                .c_str(),
            0);
    return result;
}

void DoSelectSSpredDifference(i16 layer) {
    if (!ValidLayer(layer)) return;
    const LayerRecord &L = PDB[layer];
    for (u32 i = 0; i < L.nbGroups; ++i) {
        GroupRecord *g = L.groups[i];
        if (!g) continue;
        g->flags &= ~static_cast<u32>(kGroupSelected);
        if (TakesPrediction(g) && (g->loadedSS & kGroupSSMask) != (g->flags & kGroupSSMask))
            g->flags |= kGroupSelected;
    }
}

} // namespace ormex
