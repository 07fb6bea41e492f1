// Residue variants of the polar-hydrogen builder on hand-made residues: a cysteine beside a
// single metal ion at distances on both sides of the 2.45 A bound, and a histidine whose
// tautomer follows the acceptor its ring hydrogen could reach (or the tie, when it reaches
// none).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "energy/polar_h.h"
#include "hand_pdb.h"

namespace ormex {
namespace {

using testing_energy::JobTest;
using testing_energy::PdbOf;
using testing_energy::Res;

class PolarHTest : public JobTest {
  protected:
    // The start state, with waters loaded.
    void Restart() {
        ResetAllGlobals();
        UseFolders();
        gLoadProtPrefs.skipWaters = 0;
    }
    // The hand-made residues with HETATM lines before the end.
    i16 Load(const std::vector<Res> &residues, const std::string &hetatm) {
        std::string text = PdbOf(residues);
        text.insert(text.rfind("END\n"), hetatm);
        return LoadText(text);
    }
    static u16 GroupNamed(i16 l, const char *resNum) {
        const LayerRecord &L = PDB[l];
        for (u16 g = 0; g < L.nbGroups; ++g)
            if (std::atoi(L.groups[g]->resNum) == std::atoi(resNum) &&
                IsAminoAcidKind(L.groups[g]->kind) && std::string(L.groups[g]->name) != "HHT")
                return g;
        ADD_FAILURE() << "no residue " << resNum;
        return 0;
    }
    // The names of the hydrogen-table entries of group g.
    static std::vector<std::string> TableNames(i16 l, u16 g) {
        std::vector<std::string> out;
        const LayerRecord &L = PDB[l];
        for (u32 h = 0; h < L.nbHydrogens; ++h)
            if (L.hydrogens[h].group == g) out.emplace_back(L.hydrogens[h].name, 4);
        return out;
    }
};

std::string Hetatm(int serial, const char *atom, const char *residue, int number, const f64 p[3]) {
    char line[96];
    std::snprintf(line, sizeof line, "HETATM%5d %-4s %3s B%4d    %8.3f%8.3f%8.3f  1.00 20.00\n",
                  serial, atom, residue, number, p[0], p[1], p[2]);
    return line;
}

// A cysteine (SG 3 A below CA, along -y) and one ion on the far side of SG along y: bound
// below 2.45 A to an iron, zinc or mercury ion, then named "CYS " with flag 0x2000000 and only
// its amide hydrogen; beyond it, or beside another ion, "CYSH" with H and HG.
TEST_F(PolarHTest, ACysteineBoundToAMetalIonLosesItsThiolHydrogen) {
    struct Case {
        const char *atom, *residue;
        f64 distance;
        bool bound;
    };
    const Case cases[] = {
        {"ZN", " ZN", 2.40, true}, {"ZN", " ZN", 2.50, false}, {"FE", " FE", 2.44, true},
        {"HG", " HG", 2.40, true}, {"NA", " NA", 2.40, false}, {"ZN", " ZN", 2.46, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.atom) + " at " + std::to_string(c.distance));
        Restart();
        // The cysteine's CA at (5.25, 0, 0) (hand_pdb's residues are 3.8 A apart), its SG at
        // (5.25, -3, 0); the ion further along -y.
        const f64 ion[3] = {5.25, -3.0 - c.distance, 0};
        const i16 l = Load({{"GLY", 'A', 1},
                            {"CYS", 'A', 2, {{" CB", {0.0, -1.5, 0.0}}, {" SG", {0.0, -3.0, 0.0}}}},
                            {"GLY", 'A', 3}},
                           Hetatm(20, c.atom, c.residue, 100, ion));
        ASSERT_EQ(DoAddPolarH(l), 0);
        const u16 g = GroupNamed(l, "2");
        const GroupRecord *G = PDB[l].groups[g];
        EXPECT_STREQ(G->name, c.bound ? "CYS " : "CYSH");
        EXPECT_EQ((G->flags & kGroupMetalBound) != 0, c.bound);
        EXPECT_EQ(G->extraHydrogens, c.bound ? 1 : 2);
        const std::vector<std::string> bound = {" H  "}, free = {" H  ", " HG "};
        EXPECT_EQ(TableNames(l, g), c.bound ? bound : free);
    }
}

// A histidine ring (a regular pentagon, side 1.36 A, in the plane z = 0) whose trial ring
// hydrogens point outwards from ND1 and NE2. A water oxygen 1.9 A beyond one of them makes
// that nitrogen the protonated one; with nothing in reach the tie gives "HISA".
TEST_F(PolarHTest, TheHistidineTautomerFollowsItsAcceptorAndATieGivesHISA) {
    const f64 pi = std::acos(-1.0);
    const f64 R = 1.36 / (2 * std::sin(pi / 5));
    // Offsets from CA: CB 1.5 below, CG 3.0 below, the ring centre R further, the vertices
    // CG (90 degrees), ND1 (162), CE1 (234), NE2 (306), CD2 (18) round it.
    const f64 centre[2] = {0.0, -3.0 - R};
    auto vertex = [&](f64 degrees) {
        const f64 t = degrees * pi / 180;
        return std::array<f64, 3>{centre[0] + R * std::cos(t), centre[1] + R * std::sin(t), 0.0};
    };
    const Res his{"HIS",
                  'A',
                  2,
                  {{" CB", {0.0, -1.5, 0.0}},
                   {" CG", vertex(90)},
                   {" ND1", vertex(162)},
                   {" CD2", vertex(18)},
                   {" CE1", vertex(234)},
                   {" NE2", vertex(306)}}};
    struct Case {
        const char *what;
        f64 towards; // degrees of the nitrogen the water faces; 0: no water
        const char *name, *ringHydrogen;
    };
    const Case cases[] = {
        {"nothing in reach", 0, "HISA", " HD1"},
        {"a water facing NE2", 306, "HISB", " HE2"},
        {"a water facing ND1", 162, "HISA", " HD1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        std::string water;
        if (c.towards != 0) {
            // CA of residue 2 is at x = 3.8 + 1.45 (hand_pdb's residues); the water lies on
            // the nitrogen's outward line, 1.0 + 1.9 A from it.
            const f64 t = c.towards * pi / 180;
            const f64 o[3] = {5.25 + centre[0] + (R + 2.9) * std::cos(t),
                              centre[1] + (R + 2.9) * std::sin(t), 0.0};
            water = Hetatm(30, "O", "HOH", 200, o);
        }
        const i16 l = Load({{"GLY", 'A', 1}, his, {"GLY", 'A', 3}}, water);
        ASSERT_EQ(DoAddPolarH(l), 0);
        const u16 g = GroupNamed(l, "2");
        EXPECT_STREQ(PDB[l].groups[g]->name, c.name);
        const std::vector<std::string> names = TableNames(l, g);
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[1], c.ringHydrogen);
    }
}

} // namespace
} // namespace ormex
