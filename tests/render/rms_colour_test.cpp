// The alignment's colour schemes: the deviation from the reference (red where a residue
// faces a gap of the reference, the ramp over the deviations, the reference itself left
// alone) and the conservation of the columns (Dayhoff means of the layer pairs).
#include <gtest/gtest.h>

#include <string>

#include "../align/align_fixture.h"
#include "align/msf.h"
#include "model/group_colors.h"
#include "render/rms_colour.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {
namespace {

class AlignColours : public StartStateTest {};

// A placed layer whose side-chain colours are a mark no scheme gives.
i16 Placed(const char *gapped, const char *name) {
    const i16 l = align_test::GappedLayer(gapped, name);
    for (u32 k = 0; k < PDB[l].nbGroups; ++k)
        PDB[l].groups[k]->sideColor = 12345;
    return l;
}

TEST_F(AlignColours, DeviationFromTheReference) {
    gControlPanelColorKind = 2; // the side chain slot
    gRMSMinMaxPrefs = 0;        // the fixed range 0 .. 5 A
    const i16 ref = Placed("ACDE-", "ref");
    const i16 l = Placed("ACD-EF", "moved");
    gAlignRefSeq = ref;
    // backbone deviations: 0, 2.5 A, 10 A (over the range), and two residues facing gaps
    const double shift[3] = {0.0, 2.5, 10.0};
    for (int g = 0; g < 3; ++g)
        for (int s = 0; s < 4; ++s)
            PDB[l].groups[g]->coords()[s][0] = shift[g];
    ColorByRMS(ref);
    EXPECT_EQ(PDB[ref].groups[0]->sideColor, 12345u);
    ColorByRMS(l);
    const u32 red = Color2Index(redRGBcolor);
    EXPECT_EQ(PDB[l].groups[0]->sideColor, ValueRampIndex(0.0));
    EXPECT_EQ(PDB[l].groups[1]->sideColor, ValueRampIndex(0.5));
    EXPECT_EQ(PDB[l].groups[2]->sideColor, ValueRampIndex(1.0));
    EXPECT_EQ(PDB[l].groups[3]->sideColor, red); // E at column 4: the reference has a gap
    EXPECT_EQ(PDB[l].groups[4]->sideColor, red);
}

TEST_F(AlignColours, ConservationOfTheColumns) {
    gControlPanelColorKind = 2;
    const i16 a = Placed("AAW", "a");
    const i16 b = Placed("AAW", "b");
    const i16 c = Placed("AA-", "c");
    ColorByALI(0);
    // identical alanines: a mean of 1.5, the blue end of the ramp
    for (i16 l : {a, b, c})
        EXPECT_EQ(PDB[l].groups[0]->sideColor, ValueRampIndex(0.0));
    // W, W and a gap: (1.5 + 0 + 0) / 3 = 0.5
    EXPECT_EQ(PDB[a].groups[2]->sideColor, ValueRampIndex(1.0 - (0.5 + 0.6) / 2.1));
    EXPECT_EQ(DayhoffScore('W', 'R'), 1.4);
    EXPECT_EQ(DayhoffScore('x', 'W'), 0.0);
    // only the layers marked in the layers window take part
    PDB[c].flags &= ~static_cast<u32>(kLayerMarked);
    PDB[c].groups[0]->sideColor = 12345;
    ColorByALI(1);
    EXPECT_EQ(PDB[c].groups[0]->sideColor, 12345u);
    EXPECT_EQ(PDB[a].groups[2]->sideColor, ValueRampIndex(0.0));
}

} // namespace
} // namespace ormex
