// The Ramachandran regions: the zone test against the documented points and against an
// independent point-in-polygon test, the selection of residues with unusual torsions and
// the loop counts.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "align/rama_zones.h"
#include "ss_fixture.h"

namespace ormex::sstest {
namespace {

class RamaZonesTest : public SSTest {
  protected:
    void SetUp() override {
        SSTest::SetUp();
        InitRamaZones();
    }
    static std::string ZonesOf(f64 phi, f64 psi) {
        std::string s;
        for (u16 z = 0; z < gNbRamaZone; ++z)
            if (InRamaZone(gRamaZone[z], phi, psi)) s += static_cast<char>('0' + z);
        return s;
    }
};

TEST_F(RamaZonesTest, TheDocumentedPoints) {
    EXPECT_EQ(ZonesOf(-60, -45), "12");
    EXPECT_EQ(ZonesOf(-90, 45), "1");
    EXPECT_TRUE(InRamaZones(-90, 45, 1));
    EXPECT_FALSE(InRamaZones(-90, 45, 2));
    EXPECT_EQ(ZonesOf(60, 45), "34");
    EXPECT_EQ(ZonesOf(100, -150), "");
    EXPECT_EQ(ZonesOf(-120, 140), "01");
    EXPECT_EQ(ZonesOf(-65, 140), "01");
    // Angles are truncated: -60.9 counts as -60.
    EXPECT_EQ(ZonesOf(-60.9, -45.9), "12");
}

TEST_F(RamaZonesTest, APointOnAnEdgeIsOutside) {
    // (-125, 5) lies on zone 2's edge from (-120, 20) to (-130, -10); (-100, -50) is one of
    // its vertices; (-30, -55) lies on its right edge at phi = -30; psi 20 is its top.
    for (const auto &p :
         std::vector<std::pair<f64, f64>>{{-125, 5}, {-100, -50}, {-30, -55}, {-100, 20}})
        EXPECT_FALSE(InRamaZone(gRamaZone[2], p.first, p.second)) << p.first << "," << p.second;
    EXPECT_TRUE(InRamaZone(gRamaZone[2], -124, 5));
    EXPECT_TRUE(InRamaZone(gRamaZone[2], -31, -55));
}

// Ray casting against the polygon's edges (vertices in order), for points at least half a
// degree from every edge.
bool RayCast(const RamaZoneRecord &z, f64 x, f64 y, bool *nearEdge) {
    bool inside = false;
    *nearEdge = false;
    for (int i = 0; i + 1 < z.count; ++i) {
        const f64 x1 = z.vertices[i].phi, y1 = z.vertices[i].psi, x2 = z.vertices[i + 1].phi,
                  y2 = z.vertices[i + 1].psi;
        const f64 dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy;
        f64 t = len2 > 0 ? ((x - x1) * dx + (y - y1) * dy) / len2 : 0;
        t = std::max(0.0, std::min(1.0, t));
        if (std::hypot(x - (x1 + t * dx), y - (y1 + t * dy)) < 0.5) *nearEdge = true;
        if ((y1 > y) != (y2 > y) && x < x1 + (y - y1) * dx / dy) inside = !inside;
    }
    return inside;
}

TEST_F(RamaZonesTest, AgreesWithAnIndependentPointInPolygonTest) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> angle(-180, 180);
    int compared = 0;
    for (int n = 0; n < 20000; ++n) {
        const f64 phi = angle(rng), psi = angle(rng);
        for (u16 z = 0; z < gNbRamaZone; ++z) {
            bool nearEdge;
            const bool want = RayCast(gRamaZone[z], phi, psi, &nearEdge);
            if (nearEdge) continue;
            ++compared;
            ASSERT_EQ(InRamaZone(gRamaZone[z], phi, psi), want)
                << "zone " << z << " at " << phi << "," << psi;
        }
    }
    EXPECT_GT(compared, 100000);
}

// A chain whose residues have the given phi and psi, with the given one-letter kinds.
void BuildKinds(const std::vector<Torsions> &t, const std::string &kinds) {
    BuildChain(0, t);
    for (size_t i = 0; i < kinds.size(); ++i)
        PDB[0].groups[i]->kind = static_cast<u8>(kinds[i]);
}

std::string Selected() {
    std::string s;
    for (u32 i = 0; i < PDB[0].nbGroups; ++i)
        s += (PDB[0].groups[i]->flags & kGroupSelected) ? 'x' : '.';
    return s;
}

TEST_F(RamaZonesTest, BadResiduesAndProlinesAreSelected) {
    // 0: first residue in a bad region (never bad), 1: (-90, 45) allowed, not core,
    // 2: (100, -150) bad, 3: proline (-65, 140), 4: proline (-120, 140) in zone 0 but phi
    // outside -90..-40, 5: (-60, -45), 6: glycine (100, -150), 7: last residue.
    BuildKinds({{100, -150, 180},
                {-90, 45, 180},
                {100, -150, 180},
                {-65, 140, 180},
                {-120, 140, 180},
                {-60, -45, 180},
                {100, -150, 180},
                {-60, -45, 180}},
               "AAAPPAGA");
    for (u32 i = 0; i < PDB[0].nbGroups; ++i)
        PDB[0].groups[i]->flags |= kGroupSelected;
    selectBadAngles(0, 0, 1, 1);
    EXPECT_EQ(Selected(), "..x.x.x.");
    selectBadAngles(0, 0, 2, 1);
    EXPECT_EQ(Selected(), ".xx.x.x.");
}

TEST_F(RamaZonesTest, AProlineWithoutAPreviousResidueIsSelected) {
    BuildKinds({{-60, -45, 180}, {-60, -45, 180}}, "PA");
    selectBadAngles(0, 0, 1, 1);
    EXPECT_EQ(Selected(), "x.");
}

TEST_F(RamaZonesTest, LoopModeCountsAndLeavesTheSelection) {
    BuildKinds({{-60, -45, 180},
                {100, -150, 180},
                {100, -150, 180},
                {100, -150, 180},
                {-120, 140, 180},
                {-70, 140, 180},
                {-90, 140, 180},
                {-60, -45, 180}},
               "AAGAPPPA");
    PDB[0].groups[3]->flags |= kGroupSelected;
    selectBadAngles(0, 0, 1, 0);
    EXPECT_EQ(Selected(), "...x....");
    // Positions 1..6.
    const RamaLoopCounts c = CountLoopBadAngles(0, 1, 6, "AAAAAA", 1);
    EXPECT_EQ(c.bad, 2 + 2); // residues 1 and 3 (glycine 2 never), prolines 4 and 6
    EXPECT_EQ(c.badAtG, 0);
    EXPECT_EQ(c.proline, 2);
    EXPECT_EQ(c.prolineFar, 1); // -120 only; -90 lies within -100..-50
    // The loop's own letter G at position 3 (bad) and at position 2 (a glycine: never bad).
    const RamaLoopCounts g = CountLoopBadAngles(0, 1, 6, "AGGAAA", 1);
    EXPECT_EQ(g.badAtG, 1);
}

} // namespace
} // namespace ormex::sstest
