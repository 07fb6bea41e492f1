// Clash searches on small layers of known geometry.
#include "model/clash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "../platform/file_size_limit.h"
#include "core/reset.h"
#include "model/hbond.h"
#include "model/records.h"
#include "pdb_test_util.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "settings/colors.h"

namespace ormex {
namespace {

using testing_util::AddTestGroup;
using testing_util::AtomSpec;
using testing_util::NewTestLayer;

class ClashTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetAllGlobals(); }
    void TearDown() override { ResetAllGlobals(); }
};

// An alanine-like residue (N, CA, C, O, CB) whose atoms sit along x from x0.
u16 AddResidue(i16 l, const char *name, u8 kind, f64 x0, f64 y, char chain = 'A') {
    return AddTestGroup(l, name, kind, 0x41, chain,
                        {{" N  ", x0, y, 0, kAtomDonor, 7},
                         {" CA ", x0 + 1.0, y, 0, 0, 6},
                         {" C  ", x0 + 2.0, y, 0, 0, 6},
                         {" O  ", x0 + 3.0, y, 0, kAtomAcceptor, 8},
                         {" CB ", x0 + 1.0, y + 1.5, 0, 0, 6}});
}

TEST_F(ClashTest, ClashDistanceLimits) {
    struct Case {
        f64 d;
        i16 score;
    };
    // A water oxygen d from the CB of an alanine: a clash with a partner's slot 0 weighs 4.
    const Case cases[] = {{2.0, 4}, {2.2, 0}, {0.01, 0}};
    for (const Case &c : cases) {
        ResetAllGlobals();
        i16 l = NewTestLayer();
        AddResidue(l, "ALA", 'A', 0, 0);
        AddTestGroup(l, "HOH", kKindHetero, 0x20043, 'A', {{" O  ", 1.0, 1.5 + c.d, 0, 0, 8}});
        i16 score = 0;
        u16 stored = 0;
        HBondRecord *append = nullptr;
        ASSERT_EQ(HbondListMakeRoom(l), 0);
        append = PDB[l].hbonds;
        EXPECT_EQ(DetectClashForOneGroup(l, 0, 0, 2, &append, &stored, &score), 0u);
        EXPECT_EQ(score, c.score) << c.d;
        EXPECT_EQ(stored, c.score ? 1 : 0) << c.d;
        if (stored) {
            const HBondRecord &r = PDB[l].hbonds[0];
            EXPECT_EQ(r.donorGroup, 0);
            EXPECT_EQ(r.acceptorGroup, 1);
            EXPECT_EQ(r.donorAtom, 4);
            EXPECT_EQ(r.acceptorAtom, 0);
            EXPECT_EQ(r.color, gIndexColor[kNamedClash]);
            EXPECT_NEAR(r.distance, c.d, 1e-9);
        }
    }
}

TEST_F(ClashTest, ScoreWeightsByPartnerSlot) {
    // The CB of residue 0 near the N (slot 0, weight 4) and the O (slot 3, weight 2) of
    // residue 1 at once.
    i16 l = NewTestLayer();
    AddResidue(l, "ALA", 'A', 0, 0);
    AddTestGroup(l, "GLY", 'G', 0x1, 'A',
                 {{" N  ", 1.0, 3.4, 0, kAtomDonor, 7},
                  {" CA ", 1.0, 5.0, 1.0, 0, 6},
                  {" C  ", 1.0, 6.0, 2.0, 0, 6},
                  {" O  ", 2.9, 1.5, 0, kAtomAcceptor, 8}});
    i16 score = 0;
    DetectClashForOneGroup(l, 0, 0, 2, nullptr, nullptr, &score);
    EXPECT_EQ(score, 6);
    // A glycine has no side chain: nothing to compare.
    score = 0;
    DetectClashForOneGroup(l, 1, 0, 2, nullptr, nullptr, &score);
    EXPECT_EQ(score, 0);
}

// Two cysteines with SG (slot 5) 2.04 apart.
i16 CystineLayer() {
    i16 l = NewTestLayer();
    for (int k = 0; k < 2; ++k) {
        f64 x = k ? 2.04 : 0.0;
        f64 dir = k ? 1.0 : -1.0;
        AddTestGroup(l, "CYS", 'C', 0x41, 'A',
                     {{" N  ", x + 3.0 * dir, 6, 0, kAtomDonor, 7},
                      {" CA ", x + 2.5 * dir, 4.6, 0, 0, 6},
                      {" C  ", x + 3.5 * dir, 3.6, 0, 0, 6},
                      {" O  ", x + 4.5 * dir, 3.9, 0, kAtomAcceptor, 8},
                      {" CB ", x + 1.2 * dir, 1.4, 0, 0, 6},
                      {" SG ", x, 0, 0, kAtomDonor | kAtomAcceptor, 16}});
    }
    return l;
}

TEST_F(ClashTest, DisulfideIsNotAClash) {
    i16 l = CystineLayer();
    i16 score = 0;
    DetectClashForOneGroup(l, 0, 0, 2, nullptr, nullptr, &score);
    EXPECT_EQ(score, -9);
    EXPECT_EQ(SelectClashes(l, 0, 1, 0), 0u);
    EXPECT_FALSE(PDB[l].groups[0]->flags & kGroupSelected);
    EXPECT_FALSE(PDB[l].groups[1]->flags & kGroupSelected);
    EXPECT_EQ(GetClashCountOfGroup(l, 0, 'S', 'S'), 1);
    EXPECT_EQ(GetClashCountOfGroup(l, 0, 's', 's'), 0);
}

TEST_F(ClashTest, PeptideLinkIsNotABackboneClash) {
    // Residues 0, 1 and 2 in a row with the C of 0 1.33 from the N of 1; a stray N of
    // residue 2 placed 1.33 from the C of 0 too.
    i16 l = NewTestLayer();
    AddTestGroup(l, "GLY", 'G', 0x1, 'A',
                 {{" N  ", -2.0, 0, 0, 0, 7},
                  {" CA ", -1.0, 0.5, 0, 0, 6},
                  {" C  ", 0, 0, 0, 0, 6},
                  {" O  ", -0.7, -1.0, 0, 0, 8}});
    AddTestGroup(l, "GLY", 'G', 0x1, 'A',
                 {{" N  ", 1.33, 0, 0, 0, 7},
                  {" CA ", 2.3, 1.0, 0, 0, 6},
                  {" C  ", 3.5, 0.4, 0, 0, 6},
                  {" O  ", 3.7, -0.8, 0, 0, 8}});
    AddTestGroup(l, "GLY", 'G', 0x1, 'A',
                 {{" N  ", 0, 1.33, 0, 0, 7},
                  {" CA ", -0.5, 3.0, 0, 0, 6},
                  {" C  ", 0.5, 4.0, 0, 0, 6},
                  {" O  ", 1.5, 4.2, 0, 0, 8}});
    // Group 0 against group 1: only the peptide link is close (not counted). Group 0
    // against group 2: the N of 2 is 1.33 from the C of 0 and 1.30 from its CA (two clashes).
    EXPECT_EQ(GetClashCountOfGroup(l, 0, 'b', 'b'), 2);
}

TEST_F(ClashTest, SelectClashesCountersAndBackboneOnly) {
    i16 l = NewTestLayer();
    // Two residues whose side chains touch by three atom pairs.
    AddTestGroup(l, "LYS", 'K', 0x41, 'A',
                 {{" N  ", -10, 0, 0, 0, 7},
                  {" CA ", -9, 0, 0, 0, 6},
                  {" C  ", -8, 0, 0, 0, 6},
                  {" O  ", -7, 0, 0, 0, 8},
                  {" CB ", 0, 0, 0, 0, 6},
                  {" CG ", 0, 1, 0, 0, 6},
                  {" CD ", 0, 2, 0, 0, 6}});
    AddTestGroup(l, "LYS", 'K', 0x41, 'B',
                 {{" N  ", 10, 0, 0, 0, 7},
                  {" CA ", 9, 0, 0, 0, 6},
                  {" C  ", 8, 0, 0, 0, 6},
                  {" O  ", 7, 0, 0, 0, 8},
                  {" CB ", 2.0, 0, 0, 0, 6},
                  {" CG ", 2.0, 1, 0, 0, 6},
                  {" CD ", 2.0, 2, 0, 0, 6}});
    AddTestGroup(l, "HOH", kKindHetero, 0x20043, 'A', {{" O  ", 0, -2.0, 0, 0, 8}});
    EXPECT_EQ(SelectClashes(l, 0, 1, 0), 0u);
    EXPECT_TRUE(PDB[l].groups[0]->flags & kGroupSelected);
    EXPECT_TRUE(PDB[l].groups[1]->flags & kGroupSelected);
    EXPECT_TRUE(PDB[l].groups[2]->flags & kGroupSelected);
    EXPECT_EQ(PDB[l].groups[0]->firstSerial, 2u); // one per clashing partner group
    EXPECT_EQ(PDB[l].groups[1]->firstSerial, 1u);
    // Stored: every clashing pair becomes a record.
    EXPECT_EQ(SelectClashes(l, 1, 1, 0), 0u);
    EXPECT_GE(PDB[l].nbHbonds, 4);
    // Backbone only: the side chains do not hit a backbone; the water is never a partner.
    EXPECT_EQ(SelectClashes(l, 0, 1, 1), 0u);
    for (int g = 0; g < 3; ++g)
        EXPECT_FALSE(PDB[l].groups[g]->flags & kGroupSelected) << g;
}

TEST_F(ClashTest, SelectedAgainstUnselectedClasses) {
    i16 l = NewTestLayer();
    AddResidue(l, "ALA", 'A', 0, 0);
    AddTestGroup(l, "LIG", kKindHetero, 0x43, 'A',
                 {{" C1 ", 1.0, 3.4, 0, 0, 6}, {" C2 ", 0, -2.0, 0, 0, 6}});
    PDB[l].groups[1]->flags |= kGroupSelected;
    u32 c[9];
    GetClashesOfSelectedAgainstNonSelected(l, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6],
                                           &c[7], &c[8]);
    // C1 is 1.9 from CB; C2 is 2.0 from N and 2.24 from CA (not a clash).
    EXPECT_EQ(c[3], 2u);
    for (int k : {0, 1, 2, 4, 5, 6, 7, 8})
        EXPECT_EQ(c[k], 0u) << k;
}

TEST_F(ClashTest, DockingTable) {
    i16 l = NewTestLayer();
    AddResidue(l, "ALA", 'A', 0, 0);
    AddResidue(l, "ALA", 'A', 0, 10);
    PDB[l].groups[1]->flags |= kGroupSelected;
    std::string path = testing_util::WriteTemp("dock.csv", "");
    // One grid point (x, y, z from 0 to 0); no filter on d1, d2.
    ASSERT_EQ(DoDock(l, 0, 1, 0, 1, 0, 0, 0, 0, 0.5, 0, 1, 1, 1, -1000, 1000, 1e9, path.c_str()),
              0);
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "#x,y,z,bb,bs,ss,hh,SS,bDNAb,bDNAs,sDNAb,sDNAs,d1,d2\n"
                        "  0.00,  0.00,  0.00,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0.00, 0.00\n"
                        "#done\n");
    EXPECT_NEAR(PDB[l].groups[1]->coords()[0][1], 10.0, 1e-12);
    EXPECT_EQ(DoDock(l, 0, 1, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 0, path.c_str()), 2);
}

// The docking table of a scan over many grid points (every point passes the filters), with
// an old table in its place and the folder that holds it.
class DockTableTest : public ClashTest {
  protected:
    void SetUp() override {
        ClashTest::SetUp();
        layer_ = NewTestLayer();
        AddResidue(layer_, "ALA", 'A', 0, 0);
        AddResidue(layer_, "ALA", 'A', 0, 10);
        PDB[layer_].groups[1]->flags |= kGroupSelected;
        folder_ = std::filesystem::temp_directory_path() /
                  ("ormex_dock_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        table_ = (folder_ / "dock.csv").string();
        std::ofstream(table_) << kOld;
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        ClashTest::TearDown();
    }
    // A 10 x 10 x 4 grid from the origin by 1 A.
    i32 Scan() {
        return DoDock(layer_, 0, 1, 0, 1, 0, 0, 0, 9, 9, 3, 1, 1, 1, -1000, 1000, 1e9,
                      table_.c_str());
    }
    std::string Table() const {
        std::ifstream in(table_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::size_t Entries() const {
        std::size_t n = 0;
        for (const auto &e : std::filesystem::directory_iterator(folder_))
            n += e.exists() ? 1 : 0;
        return n;
    }
    static bool Shown(const std::string &part) {
        for (const std::string &m : headless::Messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    static constexpr const char *kOld = "#x,y,z\nthe old table\n#done\n";
    i16 layer_ = 0;
    std::filesystem::path folder_;
    std::string table_;
};

TEST_F(DockTableTest, AWholeScanReplacesTheTable) {
    ASSERT_EQ(Scan(), 0);
    const std::string text = Table();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 10 * 10 * 4);
    EXPECT_EQ(text.substr(text.size() - 6), "#done\n");
    EXPECT_EQ(Entries(), 1u) << "no temporary file left beside the table";
}

// A write that fails half-way (a file-size limit, as a full disk) leaves the old table whole
// and says the file and the system's reason.
TEST_F(DockTableTest, AFailedWriteLeavesTheOldTableWhole) {
    {
        ScopedFileSizeLimit limit(4096); // the whole table is about 33 KB
        ASSERT_TRUE(limit.Ok());
        EXPECT_EQ(Scan(), 1);
    }
    EXPECT_EQ(Table(), kOld);
    EXPECT_EQ(Entries(), 1u);
    EXPECT_TRUE(Shown("Cannot write the docking table " + table_ + ": " + std::strerror(EFBIG)))
        << (headless::Messages().empty() ? "" : headless::Messages().back());
}

// A table whose folder is not there: the note names the file and the reason, nothing is made.
TEST_F(DockTableTest, ATableInAMissingFolderIsRefusedWithItsReason) {
    table_ = (folder_ / "gone" / "dock.csv").string();
    EXPECT_EQ(Scan(), 1);
    EXPECT_TRUE(Shown("Cannot write the docking table " + table_ + ": " + std::strerror(ENOENT)));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "gone"));
}

// A quit signal pending when the scan starts stops it at its first row: the old table stays,
// no temporary file is left, and the stop is noted for the run's status.
TEST_F(DockTableTest, AQuitSignalStopsTheScanAndKeepsTheOldTable) {
    InstallQuitSignalHandlers();
    std::raise(SIGTERM);
    const i32 r = Scan();
    const bool noted = StoppedByQuitSignal();
    ClearQuitSignal();
    EXPECT_EQ(r, 3);
    EXPECT_TRUE(noted);
    EXPECT_EQ(Table(), kOld);
    EXPECT_EQ(Entries(), 1u);
}

} // namespace
} // namespace ormex
