// The centring on everything shown: which groups and which of their atoms
// make the box, the centre kept in single precision, and the undo record.
#include <algorithm>
#include <cmath>
#include <string>

#include "../model/model_fixture.h"
#include "core/undo.h"
#include "model/transform.h"
#include "platform/headless/headless.h"
#include "render/camera.h"
#include "render/scene.h"
#include "settings/settings.h"

namespace ormex::testing {
namespace {

using CentreOnShown = ModelTest;

// Puts slot s of g at (x0 + s, y, z) for s < n, and every later slot far away (x 500), so
// that a slot that should not count moves the box.
void Place(GroupRecord *g, u16 n, f64 x0, f64 y, f64 z) {
    for (u16 s = 0; s < g->atomCount; ++s) {
        g->coords()[s][0] = s < n ? x0 + s : 500;
        g->coords()[s][1] = y;
        g->coords()[s][2] = z;
    }
}

bool HasMessage(const std::string &text) {
    const auto &m = headless::Messages();
    return std::any_of(m.begin(), m.end(),
                       [&](const std::string &s) { return s.find(text) != std::string::npos; });
}

TEST_F(CentreOnShown, CentreOnEverythingShown) {
    MakeLayer(0, "");
    PDB[0].flags = kLayerVisible; // side chains not shown with the backbone hidden
    // Shown amino acid with its side chain hidden: N, CA, C, O only.
    GroupRecord *a = AddGroup(0, 'A', "ALA", "1", 8);
    a->flags = kGroupShown;
    Place(a, 4, 0, -2, 1);
    // Hidden amino acid with a ribbon: counts (first 4).
    GroupRecord *r = AddGroup(0, 'A', "ALA", "2", 8);
    r->flags = kGroupRibbon;
    Place(r, 4, 10, 6, 1);
    // Shown nucleotide of 23 slots without its base: the first 11.
    GroupRecord *n = AddGroup(0, 'g', "G", "3", 23);
    n->flags = kGroupShown;
    Place(n, 11, -20, 0, 4);
    // A nucleotide of 11 slots or less: every slot.
    GroupRecord *n2 = AddGroup(0, 'c', "C", "4", 5);
    n2->flags = kGroupShown;
    Place(n2, 5, 0, 3, -9);
    // A group showing only its side chain, in a layer that does not show side chains
    // without their backbone: not shown.
    GroupRecord *s = AddGroup(0, 'A', "ALA", "5", 8);
    s->flags = kGroupSideChainShown;
    Place(s, 0, 0, 0, 0);
    // Accessible dots and its side chain shown: every slot.
    GroupRecord *d = AddGroup(0, 'L', "LEU", "6", 6);
    d->flags = kGroupAccessibleDots | kGroupSideChainShown;
    Place(d, 6, 3, 1, 2);
    // An invisible layer far away.
    MakeLayer(1, "AAA");
    PDB[1].flags = kLayerSideWhenBackboneHidden;
    for (u32 g = 0; g < 3; ++g) {
        PDB[1].groups[g]->flags = kGroupShown | kGroupSideChainShown;
        Place(PDB[1].groups[g], 0, 0, 0, 0);
    }
    gViewMatrix[4][0] = 7;
    gViewScale = 3;
    slabRangeDiv2 = 2;
    slabPos = 5;
    CenterVisibleGroups();
    // x from -20 (nucleotide) to 13 (ribbon residue slot 3); y from -2 to 6; z from -9 to 4.
    const f64 c[3] = {13 - 0.5 * 33, 6 - 0.5 * 8, 4 - 0.5 * 13};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(gViewMatrix[3][k], static_cast<f64>(static_cast<f32>(c[k]))) << k;
        EXPECT_EQ(gViewMatrix[4][k], 0) << k;
        EXPECT_EQ(undoAutoCenter[k], c[k]) << k;
    }
    EXPECT_EQ(undoAutoCenter[3], 3);
    EXPECT_EQ(gPrevViewMatrix[4][0], 7);
    // No graphic window yet: the zoom stays, with the note.
    EXPECT_TRUE(HasMessage("Attempt to AdjustView too early"));
    EXPECT_EQ(gViewScale, 3);
    EXPECT_EQ(UndoCode, 4);
    EXPECT_EQ(slabPos, 0);
    EXPECT_EQ(slabMin, -2);
    EXPECT_EQ(slabMax, 2);
}

TEST_F(CentreOnShown, NothingShownChangesNothing) {
    MakeLayer(0, "AA");
    for (u32 g = 0; g < 2; ++g)
        PDB[0].groups[g]->flags = kGroupSideChainShown;
    PDB[0].flags = kLayerVisible;
    UndoCode = 0;
    slabMin = -7;
    CenterVisibleGroups();
    EXPECT_TRUE(IsIdentityMatrix53(gViewMatrix));
    EXPECT_EQ(UndoCode, 0);
    EXPECT_EQ(slabMin, -7);
}

} // namespace
} // namespace ormex::testing
