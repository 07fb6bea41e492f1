// Backbone torsions on a chain built from internal coordinates (placed with AddAtomC, an
// independent routine): measuring, turning either side of the chain, the carbonyl repair and
// setting the torsions of a selection.
#include <cmath>
#include <vector>

#include "model/geometry.h"
#include "model/torsion.h"
#include "model_fixture.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"

namespace ormex::testing {
namespace {

// Checks the torsion code against a chain whose phi, psi and omega are known because it was built
// from them. BuildChain turns a list of Torsions, in degrees, into groups with coordinates in a
// PDB layer; the tests then measure, turn or set torsions on layer 0 and read the result through
// GetPhiPsi and GetOmega or straight from the coordinates. Only the torchk test works on bare
// points. AngleDiff makes angles comparable across the 180 degree seam. The layer table and the
// direction switch are globals, so each chain test has to call BuildChain before it uses a residue
// index.
struct Torsions {
    f64 phi, psi, omega;
};

// A chain of amino acids (kind 'A', slots N, CA, C, O, CB) with the given torsions.
void BuildChain(i16 layer, const std::vector<Torsions> &t) {
    if (nbLayer < layer) nbLayer = layer;
    ResetLayerInfos(layer);
    // A failed ASSERT returns from BuildChain only; the calling test would go on with an unfilled
    // layer.
    ASSERT_EQ(AllocateMemoryForNewLayer(layer), 0);
    LayerRecord &L = PDB[layer];
    L.flags = kLayerVisible | kLayerNothin;
    // The first N sits at the origin and its CA on the x axis. With no residue before it, the
    // first C takes its direction from the arbitrary point (0, 1, 0) and a torsion of 60, which
    // only fixes how the whole chain lies in space.
    f64 n[3] = {0, 0, 0}, ca[3] = {1.458, 0, 0}, c[3];
    {
        const auto p = AddAtomC(ca[0], ca[1], ca[2], n[0], n[1], n[2], 0, 1, 0, 1.525, 111.2, 60);
        c[0] = p[0], c[1] = p[1], c[2] = p[2];
    }
    for (size_t i = 0; i < t.size(); ++i) {
        GroupRecord *g = NewGroupRecord(5);
        g->kind = 'A';
        std::snprintf(g->name, sizeof g->name, "ALA");
        g->atomCount = 5;
        g->flags = kGroupShown;
        // The chain ends stay open: the first residue gets no link back and the last none forward.
        if (i > 0) g->flags |= kGroupBondedPrev;
        if (i + 1 < t.size()) g->flags |= kGroupBondedNext;
        f64(*p)[3] = g->coords();
        for (int k = 0; k < 3; ++k)
            p[0][k] = n[k], p[1][k] = ca[k], p[2][k] = c[k];
        // AddAtomC takes the atom bonded to the new one, then the angle atom, then the torsion
        // atom, followed by length, angle and torsion. Here CB hangs on CA, 110.5 degrees from N,
        // turned -122.5 degrees from C about the N-CA bond.
        const auto cb =
            AddAtomC(ca[0], ca[1], ca[2], n[0], n[1], n[2], c[0], c[1], c[2], 1.53, 110.5, -122.5);
        for (int k = 0; k < 3; ++k)
            p[4][k] = cb[k];
        // The next residue: N from psi, CA from omega, C from phi.
        const auto nn = AddAtomC(c[0], c[1], c[2], ca[0], ca[1], ca[2], n[0], n[1], n[2], 1.329,
                                 116.2, t[i].psi);
        // O lies opposite the next N about the CA-C bond, hence the torsion of 180. This is why
        // the next N is computed for the last residue too, where it serves only to place this O.
        const auto o =
            AddAtomC(c[0], c[1], c[2], ca[0], ca[1], ca[2], nn[0], nn[1], nn[2], 1.231, 120.5, 180);
        for (int k = 0; k < 3; ++k)
            p[3][k] = o[k];
        if (i + 1 < t.size()) {
            // Omega and phi come from entry i + 1, because omega belongs to the residue after the
            // peptide bond. Entry i supplies psi alone, so the phi and omega of the first entry
            // are never read.
            const auto nca = AddAtomC(nn[0], nn[1], nn[2], c[0], c[1], c[2], ca[0], ca[1], ca[2],
                                      1.458, 121.7, t[i + 1].omega);
            const auto nc = AddAtomC(nca[0], nca[1], nca[2], nn[0], nn[1], nn[2], c[0], c[1], c[2],
                                     1.525, 111.2, t[i + 1].phi);
            // Copied only after CA and C of the next residue are placed, since both placements
            // still need this residue's C.
            for (int k = 0; k < 3; ++k)
                n[k] = nn[k], ca[k] = nca[k], c[k] = nc[k];
        }
        L.groups[i] = g;
        L.atoms[i] = static_cast<AtomRecord *>(std::calloc(6, sizeof(AtomRecord)));
        L.nbGroups = static_cast<u16>(i + 1);
    }
}

// Eight residues, indices 0 to 7. Several omegas lie close to 180 on either side, so comparing
// them needs the folding done in AngleDiff.
const std::vector<Torsions> kChain = {{0, -60, 0},      {-70, 140, 180}, {-120, 120, 175},
                                      {-65, -40, 180},  {-90, 0, -178},  {60, 30, 179},
                                      {-100, 150, 180}, {-80, 0, 180}};

using TorsionTest = ModelTest;

// Signed difference folded into -180 to 180. For a = -178 and b = 180, fmod gives -358, and adding
// 360 makes it 2. A plain subtraction would report two nearly equal trans bonds as almost a full
// turn apart.
f64 AngleDiff(f64 a, f64 b) {
    f64 d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

TEST_F(TorsionTest, DihedralOfSimpleShapes) {
    // Planar zig-zag (trans) and U (cis).
    EXPECT_EQ(torchk(0, 1, 0, 0, 0, 0, 1, 0, 0, 1, -1, 0), 180.0);
    EXPECT_EQ(torchk(0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0), 0.0);
    // (0.5, s) is a unit vector 60 degrees from +y towards +z, so p4 is turned by exactly that
    // angle, and by -60 when s is negated.
    const f64 s = std::sqrt(3.0) / 2;
    const f64 plus = torchk(0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0.5, s);
    const f64 minus = torchk(0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0.5, -s);
    // Looking from p2 to p3 (along +x, +y up, +z to the right), p1 up and p4 turned to the
    // right is a clockwise turn: positive.
    EXPECT_NEAR(plus, 60, 1e-9);
    EXPECT_NEAR(minus, -60, 1e-9);
    // The first three points lie on one line and span no plane, so the angle has no value and NaN
    // is expected.
    EXPECT_TRUE(std::isnan(torchk(0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 1, 0)));
}

TEST_F(TorsionTest, MeasuredTorsionsAreTheBuiltOnes) {
    BuildChain(0, kChain);
    for (u16 i = 0; i < kChain.size(); ++i) {
        f64 phi, psi, omega;
        GetPhiPsi(0, i, &phi, &psi);
        GetOmega(0, i, &omega);
        // Phi and omega need the C of a residue before this one. The sentinel is compared exactly,
        // the real angles with a tolerance.
        if (i == 0) {
            EXPECT_EQ(phi, kUndefinedTorsion);
            EXPECT_EQ(omega, kUndefinedTorsion);
        } else {
            EXPECT_NEAR(AngleDiff(phi, kChain[i].phi), 0, 1e-6) << i;
            EXPECT_NEAR(AngleDiff(omega, kChain[i].omega), 0, 1e-6) << i;
        }
        if (i + 1u == kChain.size())
            EXPECT_EQ(psi, kUndefinedTorsion);
        else
            EXPECT_NEAR(AngleDiff(psi, kChain[i].psi), 0, 1e-6) << i;
    }
}

// The bond flags set by BuildChain stay in place, so the terminal flag alone has to make the
// torsion undefined. Psi of residue 2 would need the N of group 3, and phi of residue 6 the C of
// group 5.
TEST_F(TorsionTest, TerminalPseudoGroupsMakeTorsionsUndefined) {
    BuildChain(0, kChain);
    LayerRecord &L = PDB[0];
    L.groups[3]->flags |= kGroupOXT; // a residue followed by its OXT
    L.groups[5]->flags |= kGroupHHT; // the residue after an HHT
    f64 phi, psi;
    GetPhiPsi(0, 2, &phi, &psi);
    EXPECT_EQ(psi, kUndefinedTorsion);
    GetPhiPsi(0, 6, &phi, &psi);
    EXPECT_EQ(phi, kUndefinedTorsion);
}

TEST_F(TorsionTest, EveryRotationLowersItsTorsionByTheAngle) {
    using Rot = void (*)(i16, u16, u32, f64);
    struct Case {
        const char *name;
        Rot rot;
        int which; // 0 phi, 1 psi, 2 omega
        bool reverse;
    };
    const Case cases[] = {
        {"phi", rotatePhi, 0, false},           {"psi", rotatePsi, 1, false},
        {"omega", rotateOmega, 2, false},       {"phi rev", rotatePhiReverse, 0, true},
        {"psi rev", rotatePsiReverse, 1, true}, {"omega rev", rotateOmegaReverse, 2, true}};
    // In radians, while the measured torsions are in degrees: 0.35 is about 20.05 degrees, so psi
    // of residue 3 goes from -40 to about -60.05.
    const f64 r = 0.35;
    for (const Case &c : cases) {
        // Every case starts from a freshly built chain, so nothing left by the previous rotation
        // can reach the next one.
        ResetAllGlobals();
        BuildChain(0, kChain);
        const u16 i = 3;
        auto get = [&](u16 g) {
            f64 phi, psi, omega;
            GetPhiPsi(0, g, &phi, &psi);
            GetOmega(0, g, &omega);
            return c.which == 0 ? phi : c.which == 1 ? psi : omega;
        };
        const f64 before = get(i);
        // Slot 1 is the CA. The CAs of the last and the first residue stand for the two ends of
        // the chain.
        const f64 farBefore[3] = {PDB[0].groups[7]->coords()[1][0],
                                  PDB[0].groups[7]->coords()[1][1],
                                  PDB[0].groups[7]->coords()[1][2]};
        const f64 startBefore[3] = {PDB[0].groups[0]->coords()[1][0],
                                    PDB[0].groups[0]->coords()[1][1],
                                    PDB[0].groups[0]->coords()[1][2]};
        c.rot(0, i, 0, r);
        EXPECT_NEAR(AngleDiff(get(i), before - r * 180 / M_PI), 0, 1e-6) << c.name;
        // The forward family moves the C-terminal end, the reverse family the N-terminal end.
        const f64 *far = PDB[0].groups[7]->coords()[1];
        const f64 *start = PDB[0].groups[0]->coords()[1];
        const bool farMoved =
            std::fabs(far[0] - farBefore[0]) + std::fabs(far[1] - farBefore[1]) > 1e-6;
        const bool startMoved =
            std::fabs(start[0] - startBefore[0]) + std::fabs(start[1] - startBefore[1]) > 1e-6;
        EXPECT_EQ(farMoved, !c.reverse) << c.name;
        EXPECT_EQ(startMoved, c.reverse) << c.name;
        // Other torsions keep their values.
        f64 phi2, psi2;
        // Residue 5 lies wholly on the C-terminal side of the turned bond. It moves as a rigid
        // body in the forward family and stays put in the reverse one, so its psi holds in both.
        GetPhiPsi(0, 5, &phi2, &psi2);
        EXPECT_NEAR(AngleDiff(psi2, kChain[5].psi), 0, 1e-6) << c.name;
        // Turning back restores the coordinates.
        c.rot(0, i, 0, -r);
        EXPECT_NEAR(PDB[0].groups[7]->coords()[1][0], farBefore[0], 1e-9) << c.name;
        EXPECT_NEAR(PDB[0].groups[0]->coords()[1][2], startBefore[2], 1e-9) << c.name;
    }
}

TEST_F(TorsionTest, ReversePhiLeavesTheNextResidueInPlace) {
    BuildChain(0, kChain);
    const f64 next = PDB[0].groups[4]->coords()[0][0];
    rotatePhiReverse(0, 3, 0, 0.5);
    // Compared without tolerance: the N of the next residue must not be touched at all, not merely
    // end up close.
    EXPECT_EQ(PDB[0].groups[4]->coords()[0][0], next);
}

TEST_F(TorsionTest, PsiOfTheLastResidueAndIndicesBeyondTheTableChangeNothing) {
    BuildChain(0, kChain);
    const f64 x = PDB[0].groups[7]->coords()[2][0];
    rotatePsi(0, 7, 0, 1.0);
    // Index 8 equals the number of groups, one past the last valid index 7.
    for (auto rot : {rotatePhi, rotatePsi, rotateOmega, rotatePhiReverse, rotatePsiReverse,
                     rotateOmegaReverse})
        rot(0, 8, 0, 1.0);
    EXPECT_EQ(PDB[0].groups[7]->coords()[2][0], x);
}

TEST_F(TorsionTest, FixOxygenRebuildsTheCarbonyl) {
    BuildChain(0, kChain);
    // Points into the group's own storage, so the checks below see what fixOxygen writes there,
    // while out receives a copy.
    f64 *o = PDB[0].groups[2]->coords()[3];
    o[0] += 3;
    f64 out[3];
    fixOxygen(out, 0, 2);
    const f64 *c = PDB[0].groups[2]->coords()[2];
    const f64 *ca = PDB[0].groups[2]->coords()[1];
    const f64 d = std::sqrt((o[0] - c[0]) * (o[0] - c[0]) + (o[1] - c[1]) * (o[1] - c[1]) +
                            (o[2] - c[2]) * (o[2] - c[2]));
    // The rebuilt length and angle, 1.229 and 120.4, differ from the 1.231 and 120.5 used by
    // BuildChain by more than the tolerances, so an oxygen put back where the builder had it would
    // fail.
    EXPECT_NEAR(d, 1.229, 1e-6);
    EXPECT_NEAR(CalcAngle(ca[0], ca[1], ca[2], c[0], c[1], c[2], o[0], o[1], o[2]), 120.4, 1e-4);
    EXPECT_EQ(out[0], o[0]);
    // For a group index beyond the layer the output is zeroed.
    fixOxygen(out, 0, 99);
    EXPECT_EQ(out[0], 0);
}

TEST_F(TorsionTest, SetPhiPsiOnASelectedStretch) {
    BuildChain(0, kChain);
    LayerRecord &L = PDB[0];
    // One hydrogen bond is counted in the layer, so that the check at the end can show that
    // setting torsions discards the list.
    L.hbonds = static_cast<HBondRecord *>(std::calloc(8, sizeof(HBondRecord)));
    L.nbHbonds = 1;
    L.hbondCapacity = 8;
    for (u16 i = 2; i <= 5; ++i)
        L.groups[i]->flags |= kGroupSelected;
    for (u8 forward : {1, 0}) {
        gSetPhiPsiForward = forward;
        // The watch cursor while the turns are made, the arrow again at the end.
        const u32 watches = headless::CursorShapeCount(kWatchCursor);
        DoSetPhiPsi(0, -65, -40, 180);
        EXPECT_EQ(headless::CursorShapeCount(kWatchCursor), watches + 1);
        EXPECT_EQ(headless::CursorShape(), kArrowCursor);
        for (u16 i = 2; i <= 5; ++i) {
            f64 phi, psi, omega;
            GetPhiPsi(0, i, &phi, &psi);
            GetOmega(0, i, &omega);
            EXPECT_NEAR(AngleDiff(phi, -65), 0, 1e-6) << i;
            EXPECT_NEAR(AngleDiff(psi, -40), 0, 1e-6) << i;
            EXPECT_NEAR(AngleDiff(omega, 180), 0, 1e-6) << i;
        }
    }
    EXPECT_EQ(L.nbHbonds, 0);
    // BuildChain set this flag, so finding it clear shows that DoSetPhiPsi cleared it.
    EXPECT_FALSE(L.flags & kLayerNothin);
}

TEST_F(TorsionTest, SetPhiPsiSkipsUndefinedTorsionsAndUnsetTargets) {
    BuildChain(0, kChain);
    LayerRecord &L = PDB[0];
    L.groups[0]->flags |= kGroupSelected; // phi and omega of the first residue are undefined
    std::vector<f64> before;
    for (u16 g = 0; g < L.nbGroups; ++g)
        for (int s = 0; s < 5; ++s)
            if (s != 3) before.push_back(L.groups[g]->coords()[s][0]);
    gSetPhiPsiForward = 1;
    // 999 means that psi is not to be set. Since phi and omega of residue 0 are undefined, nothing
    // is left to turn, and the coordinates must match exactly.
    DoSetPhiPsi(0, -65, 999, 180);
    std::vector<f64> after;
    for (u16 g = 0; g < L.nbGroups; ++g)
        for (int s = 0; s < 5; ++s)
            if (s != 3) after.push_back(L.groups[g]->coords()[s][0]);
    EXPECT_EQ(after, before);
    // Both phi and psi at 999: the oxygen is not rebuilt.
    L.groups[0]->flags &= ~static_cast<u32>(kGroupSelected);
    L.groups[4]->flags |= kGroupSelected;
    f64 *o = L.groups[4]->coords()[3];
    const f64 *c = L.groups[4]->coords()[2];
    // Reads through the pointers at each call, so it gives the C-O distance as it is at that
    // moment.
    auto co = [&] {
        return std::sqrt((o[0] - c[0]) * (o[0] - c[0]) + (o[1] - c[1]) * (o[1] - c[1]) +
                         (o[2] - c[2]) * (o[2] - c[2]));
    };
    o[0] += 1;
    const f64 displaced = co();
    DoSetPhiPsi(0, 999, 999, 170);
    EXPECT_NEAR(co(), displaced, 1e-9); // moved with its residue, not rebuilt
    f64 omega;
    GetOmega(0, 4, &omega);
    // 170 is far enough from the seam at 180 to be compared without AngleDiff.
    EXPECT_NEAR(omega, 170, 1e-6);
}

} // namespace
} // namespace ormex::testing
