// The topology file grammar, read for residues of a hand-made chain from copies of the
// shipped files with one change each: the name column of 1HD2-style hydrogens, the "*" ring
// marks that turn third neighbours into exclusions, the alternative charge columns with
// their bounds, and an atom line the residue does not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "energy/energy_params.h"
#include "energy/polar_h.h"
#include "energy/problem_file.h"
#include "energy/topology.h"
#include "hand_pdb.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;
using testing_energy::JobTest;
using testing_energy::PdbOf;
using testing_energy::Res;

class TopologyFileTest : public JobTest {
  protected:
    void SetUp() override {
        JobTest::SetUp();
        dir_ = fs::path(testing_energy::TempDir()) / "grmtopol_copy";
        fs::remove_all(dir_);
        fs::copy(fs::path(ORMEX_BIN_DIR) / "_stuff_" / "grmtopol", dir_,
                 fs::copy_options::recursive);
        SetFolderPath(kFolderTopology, dir_.c_str());
        ASSERT_EQ(LoadBondsParams(), 0);
        ASSERT_EQ(LoadAnglesParams(), 0);
        ASSERT_EQ(LoadImproperParams(), 0);
        ASSERT_EQ(LoadTorsionParams(), 0);
    }
    void TearDown() override {
        DestroyTopologies();
        fs::remove_all(dir_);
        JobTest::TearDown();
    }
    // The copy of a shipped topology with the line that begins with `start` replaced.
    void Change(const std::string &file, const std::string &start, const std::string &line) {
        std::string text = testing_util::ReadFile((dir_ / file).string());
        const std::size_t at = text.find("\n" + start);
        ASSERT_NE(at, std::string::npos) << start;
        const std::size_t end = text.find('\n', at + 1);
        text.replace(at + 1, end - at - 1, line);
        testing_energy::WriteFile((dir_ / file).string(), text);
    }
    // GLY, the residue, GLY; the residue's group index, its variants settled.
    u16 Chain(const Res &residue) {
        layer_ = LoadText(PdbOf({{"GLY", 'A', 1}, residue, {"GLY", 'A', 3}}));
        Gromosize(layer_);
        return 1;
    }
    // Loads group g's topology into entry 0 with the problem file open; what it wrote.
    bool Load(u16 g, std::string *problems) {
        const std::string path = testing_energy::TempDir() + "/problems.txt";
        errorfile = std::fopen(path.c_str(), "w");
        const bool ok = LoadTopology(0, layer_, g);
        std::fclose(errorfile);
        errorfile = nullptr;
        *problems = testing_util::ReadFile(path);
        return ok;
    }
    u16 Slot(u16 g, const char *name) const {
        const GroupRecord *G = PDB[layer_].groups[g];
        for (u16 s = 0; s < G->atomCount + G->extraHydrogens; ++s)
            if (std::string(PDB[layer_].atoms[g][s].name, 4) == name) return s;
        ADD_FAILURE() << "no atom " << name;
        return 0;
    }
    fs::path dir_;
    i16 layer_ = -1;
};

const Res kAsparagine{"ASN",
                      'A',
                      2,
                      {{" CB", {0.0, -1.5, 0.0}},
                       {" CG", {0.0, -2.5, 1.0}},
                       {" OD1", {0.0, -2.5, 2.2}},
                       {" ND2", {0.0, -3.6, 0.3}}}};

// Columns 1-5 " HD21" name the atom 1HD2 (the digit moves from column 1 to column 5): each of
// the two amide hydrogens takes the charge of its own line.
TEST_F(TopologyFileTest, TheFifthColumnHoldsTheLeadingDigitOfAHydrogenName) {
    Change("ASN.tpl", " HD21", " HD21    H            0.411      18     0.411     0.000");
    Change("ASN.tpl", " HD22", " HD22    H            0.419      18     0.419     0.000");
    const u16 g = Chain(kAsparagine);
    std::string problems;
    ASSERT_TRUE(Load(g, &problems)) << problems;
    EXPECT_FLOAT_EQ(Topology[0].charges[Slot(g, "1HD2")], 0.411f);
    EXPECT_FLOAT_EQ(Topology[0].charges[Slot(g, "2HD2")], 0.419f);
    EXPECT_FLOAT_EQ(Topology[0].charges[Slot(g, " ND2")], -0.830f);
}

// The charge sources: 0 takes column 20; 1 takes column 37 and 2 column 47 when the field
// reads as a number strictly between -3 and 3, else column 20 stays and the problem file
// says so.
TEST_F(TopologyFileTest, AnAlternativeChargeOutsideTheOpenBoundsIsRefused) {
    struct Case {
        i16 source;
        const char *line; // the ND2 line
        f32 charge;
        bool said;
    };
    const Case cases[] = {
        {0, " ND2     NT          -0.830       6     2.500     0.100", -0.830f, false},
        {1, " ND2     NT          -0.830       6     2.500     0.100", 2.500f, false},
        {2, " ND2     NT          -0.830       6     2.500     0.100", 0.100f, false},
        {1, " ND2     NT          -0.830       6     3.000     0.100", -0.830f, true},
        {1, " ND2     NT          -0.830       6    -3.000     0.100", -0.830f, true},
        {2, " ND2     NT          -0.830       6     2.500     3.000", -0.830f, true},
        {1, " ND2     NT          -0.830       6     2.999     0.100", 2.999f, false},
        {1, " ND2     NT          -0.830       6     xyz       0.100", -0.830f, true},
        {2, " ND2     NT          -0.830       6     2.500", -0.830f, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + ": " + c.line);
        Change("ASN.tpl", " ND2", c.line);
        const u16 g = Chain(kAsparagine);
        gUseChargeList = c.source;
        std::string problems;
        ASSERT_TRUE(Load(g, &problems)) << problems;
        gUseChargeList = 0;
        EXPECT_FLOAT_EQ(Topology[0].charges[Slot(g, " ND2")], c.charge);
        const std::string said = "No charge found for  NDNT  Using Default value: ";
        EXPECT_EQ(problems.find(said) != std::string::npos, c.said) << problems;
        DestroyTopologies();
    }
}

// An atom line of a name the residue does not have fails the whole topology with the line
// that names it; the group keeps no topology.
TEST_F(TopologyFileTest, AnAtomLineTheResidueLacksFailsTheTopology) {
    Change("ASN.tpl", " OD1",
           " OD1     O           -0.380       1    -0.380     0.000\n"
           " XE9     O           -0.380       1    -0.380     0.000");
    const u16 g = Chain(kAsparagine);
    std::string problems;
    EXPECT_FALSE(Load(g, &problems));
    EXPECT_EQ(problems, "Atom Name ' XE9' found in " + (dir_ / "ASN.tpl").string() +
                            " not present in your PDB file\n");
    EXPECT_EQ(Topology[0].charges, nullptr);
    EXPECT_EQ(gNbLoadedTopologies, 0);
}

// Pairs three bonds apart inside the group, from the topology's bonds by a walk of their
// graph: (lower slot, higher slot).
std::set<std::pair<u16, u16>> ThirdNeighbours(const TopologyRecord &t) {
    std::vector<std::vector<u16>> next(t.slotRoom);
    for (const TopologyBond *b = t.bonds; b->atom[0] != kTermEnd; ++b)
        if (b->offset[0] == 0 && b->offset[1] == 0) {
            next[b->atom[0]].push_back(b->atom[1]);
            next[b->atom[1]].push_back(b->atom[0]);
        }
    std::set<std::pair<u16, u16>> out;
    for (u16 i = 0; i < t.slotRoom; ++i) {
        // distances from i by breadth
        std::vector<int> d(t.slotRoom, -1);
        std::vector<u16> queue = {i};
        d[i] = 0;
        for (std::size_t q = 0; q < queue.size(); ++q)
            for (u16 n : next[queue[q]])
                if (d[n] < 0) {
                    d[n] = d[queue[q]] + 1;
                    queue.push_back(n);
                }
        for (u16 j = static_cast<u16>(i + 1); j < t.slotRoom; ++j)
            if (d[j] == 3) out.insert({i, j});
    }
    return out;
}

// The two halves of atom i's template: the excluded partners and the third neighbours.
std::pair<std::set<u16>, std::set<u16>> Template(const TopologyRecord &t, u16 i) {
    std::pair<std::set<u16>, std::set<u16>> out;
    const u16 *e = t.exclusions[i];
    for (; *e != kTermEnd; ++e)
        out.first.insert(*e);
    for (++e; *e != kTermEnd; ++e)
        out.second.insert(*e);
    return out;
}

// The shipped phenylalanine marks its ring and CB with "*": every pair of marked atoms three
// bonds apart is excluded; with the marks taken off the same pairs are third neighbours (and
// no template lists a pair of marked atoms as a third neighbour with the marks on).
TEST_F(TopologyFileTest, RingMarksExcludeTheThirdNeighboursOfMarkedAtoms) {
    const Res phe{"PHE",
                  'A',
                  2,
                  {{" CB", {0.0, -1.5, 0.0}},
                   {" CG", {0.0, -3.0, 0.0}},
                   {" CD1", {1.2, -3.7, 0.0}},
                   {" CD2", {-1.2, -3.7, 0.0}},
                   {" CE1", {1.2, -5.1, 0.0}},
                   {" CE2", {-1.2, -5.1, 0.0}},
                   {" CZ", {0.0, -5.8, 0.0}}}};
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "marked" : "unmarked");
        if (!marked) {
            std::string text = testing_util::ReadFile((dir_ / "PHE.tpl").string());
            for (std::size_t at = text.find(" * "); at != std::string::npos;
                 at = text.find(" * ", at))
                text[at + 1] = ' ';
            testing_energy::WriteFile((dir_ / "PHE.tpl").string(), text);
        }
        const u16 g = Chain(phe);
        std::string problems;
        ASSERT_TRUE(Load(g, &problems)) << problems;
        const TopologyRecord &t = Topology[0];
        std::set<u16> ring;
        for (const char *n : {" CB ", " CG ", " CD1", " CD2", " CE1", " CE2", " CZ ", " HD1",
                              " HD2", " HE1", " HE2", " HZ "})
            ring.insert(Slot(g, n));
        int pairs = 0;
        for (const auto &[i, j] : ThirdNeighbours(t)) {
            const auto [excluded, third] = Template(t, i);
            const bool both = ring.count(i) && ring.count(j);
            EXPECT_TRUE(third.count(j)) << i << "-" << j;
            EXPECT_EQ(excluded.count(j) == 1, marked && both) << i << "-" << j;
            pairs += both;
        }
        EXPECT_GE(pairs, 20) << "the ring and its hydrogens have many pairs three bonds apart";
        for (u16 i = 0; i < t.slotRoom; ++i)
            EXPECT_GT(t.types[i], 0) << "types are positive after loading";
        DestroyTopologies();
    }
}

} // namespace
} // namespace ormex
