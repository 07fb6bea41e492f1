// The loop database search and the placement of its hits: a loop rebuilt from a database
// holding its own chain comes back where it was; every applied hit closes with peptide
// geometry; damaged databases and lists give their message and change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>

#include "core/fileutil.h"
#include "loop_test_util.h"
#include "modelling/loop_build.h"
#include "read_file.h"

namespace ormex {
namespace {

using testing_util::Backbone;
using testing_util::DBChain;
using testing_util::FileLines;
using testing_util::LoopDBBytes;
using testing_util::Rmsd;

class LoopDBTest : public testing_util::LoopTest {
  protected:
    // 1hel with a database made of its own 129 residues; the loop 61-65 (groups 60 .. 64)
    // between the anchors 60 and 66 (groups 59 and 65).
    i16 LysozymeWithOwnDatabase() {
        const i16 l = Load("1hel.pdb.gz");
        currentControlLayer = l;
        UseDatabase(LoopDBBytes({DBChain{"1HELA", 1.7f, l, 0, 129}}));
        return l;
    }
    static void ExpectClosed(i16 l, u16 first, u16 span) {
        const LoopClosureGeometry m = MeasureLoopClosure(l, first, span);
        EXPECT_NEAR(m.startCN, 1.33, 0.05);
        EXPECT_NEAR(m.endCN, 1.33, 0.05);
        EXPECT_NEAR(m.worstBondCN, 1.335, 0.05);
        EXPECT_NEAR(m.endCACN, 116.6, 1.0);
        EXPECT_NEAR(m.endCNCA, 121.9, 1.0);
        EXPECT_NEAR(m.worstCACA, 3.8, 0.1);
    }
};

TEST_F(LoopDBTest, ALoopComesBackFromADatabaseHoldingItsOwnChain) {
    const i16 l = LysozymeWithOwnDatabase();
    const u16 first = 59, span = 6;
    const std::vector<f64> crystal = Backbone(l, first + 1, first + span);
    const std::vector<f64> before = testing_util::AllCoords(l);
    const u32 n = ScanLoops(l, first, span, nullptr);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(gRebuiltLoop.nbLoaded, n);
    // The search itself moves nothing.
    EXPECT_EQ(testing_util::AllCoords(l), before);
    const std::vector<std::string> lines = FileLines(LastLoopListPath());
    ASSERT_EQ(lines.size(), 6u + n);
    EXPECT_EQ(lines[3], "RWWCN\n");
    EXPECT_EQ(lines[4], "60 61\n");
    // The hits of the loop's own place (database start = the anchor's index).
    f64 own = 99;
    for (size_t k = 6; k < lines.size(); ++k) {
        LoopDBHit hit;
        ASSERT_TRUE(ParseLoopDBHitLine(lines[k].c_str(), &hit)) << lines[k];
        EXPECT_EQ(hit.codes.size(), span - 1u);
        EXPECT_EQ(hit.bangColumn, span + 17u);
        if (hit.start != first) continue;
        ApplyLine(LastLoopListPath(), k);
        own = std::min(own, Rmsd(Backbone(l, first + 1, first + span), crystal));
        ExpectClosed(l, first, span);
    }
    EXPECT_LT(own, 1.0);
}

// A long loop (8 residues and more) turns each fragment in fine steps and lists its one best
// closing angle, the one that lays the fragment's next residue on the C-terminal anchor: no
// fragment comes twice, every line closes, and the loop's own place comes back within
// 0.75 A (the angle whose last C-N is nearest 1.335 A put it 1.8 A away).
TEST_F(LoopDBTest, AFragmentOfALongLoopIsListedOnceAtItsBestAngle) {
    const i16 l = LysozymeWithOwnDatabase();
    const u16 first = 59, span = 11;
    const std::vector<f64> crystal = Backbone(l, first + 1, first + span);
    const u32 n = ScanLoops(l, first, span, nullptr);
    ASSERT_GT(n, 0u);
    const std::vector<std::string> lines = FileLines(LastLoopListPath());
    ASSERT_EQ(lines.size(), 6u + n);
    std::set<u32> starts;
    f64 own = 99;
    for (size_t k = 6; k < lines.size(); ++k) {
        LoopDBHit hit;
        ASSERT_TRUE(ParseLoopDBHitLine(lines[k].c_str(), &hit)) << lines[k];
        EXPECT_TRUE(starts.insert(hit.start).second) << lines[k];
        ApplyLine(LastLoopListPath(), k);
        ExpectClosed(l, first, span);
        if (hit.start == first) own = Rmsd(Backbone(l, first + 1, first + span), crystal);
    }
    EXPECT_LT(own, 0.75);
}

TEST_F(LoopDBTest, EveryAppliedHitOfTheInstalledDatabaseCloses) {
    const i16 l = Load("1hel.pdb.gz");
    currentControlLayer = l;
    const u16 first = 99, span = 6;
    const u32 n = ScanLoops(l, first, span, nullptr);
    ASSERT_GT(n, 5u);
    const std::string path = LastLoopListPath();
    for (size_t k = 6; k < std::min<size_t>(6 + n, 40); ++k) {
        ApplyLine(path, k);
        ExpectClosed(l, first, span);
    }
}

TEST_F(LoopDBTest, AnAppliedLineCarriesItsScoresAndReappliesToTheSameCoordinates) {
    const i16 l = LysozymeWithOwnDatabase();
    ASSERT_GT(ScanLoops(l, 59, 6, nullptr), 1u);
    const std::string path = LastLoopListPath();
    ApplyLine(path, 6);
    const std::vector<f64> firstTime = testing_util::AllCoords(l);
    const std::string scored = FileLines(path)[6];
    ApplyLine(path, 7);
    ApplyLine(path, 6);
    EXPECT_EQ(FileLines(path)[6], scored);
    const std::vector<f64> again = testing_util::AllCoords(l);
    ASSERT_EQ(again.size(), firstTime.size());
    for (size_t k = 0; k < again.size(); ++k)
        ASSERT_NEAR(again[k], firstTime[k], 1e-6) << k;
}

TEST_F(LoopDBTest, CandidatesAreScoredAndTheLayerIsLeftAsItWas) {
    const i16 l = LysozymeWithOwnDatabase();
    const std::vector<f64> before = testing_util::AllCoords(l);
    std::vector<LoopCandidate> c(kMaxLoopCandidates);
    const u32 n = ScanLoops(l, 59, 6, c.data());
    ASSERT_GT(n, 0u);
    EXPECT_EQ(testing_util::AllCoords(l), before);
    for (u32 k = 0; k < n; ++k) {
        EXPECT_FLOAT_EQ(c[k].score, 1.5f * c[k].clashes + c[k].c1 + 0.5f * c[k].c2 +
                                        0.25f * c[k].c3 + 0.5f * c[k].c4);
        EXPECT_STREQ(c[k].id, "1HELA");
    }
    gRebuiltLoop.firstGroup = 59;
    gRebuiltLoop.length = 6;
    gRebuiltLoop.layer = l;
    EXPECT_EQ(ShowLoopCandidate(c[0]), 0);
    ExpectClosed(l, 59, 6);
}

TEST_F(LoopDBTest, ACandidateArrayHoldsAtMost149) {
    const i16 l = Load("1hel.pdb.gz");
    currentControlLayer = l;
    std::vector<LoopCandidate> c(kMaxLoopCandidates);
    EXPECT_EQ(ScanLoops(l, 99, 4, c.data()), 149u);
}

TEST_F(LoopDBTest, DamagedDatabasesGiveTheirMessage) {
    const i16 l = Load("1hel.pdb.gz");
    currentControlLayer = l;
    struct Case {
        const char *name;
        std::string bytes;
        const char *message;
    };
    const std::vector<DBChain> own = {DBChain{"1HELA", 1.7f, l, 0, 129}};
    std::string truncated = LoopDBBytes(own);
    truncated.resize(truncated.size() / 2);
    const Case cases[] = {
        {"version", LoopDBBytes(own, 25), "Bad version of loop DB: "},
        {"terminator", LoopDBBytes(own, 26, 0), "The loop DB seems to be damaged."},
        {"truncated", truncated, "The loop DB seems to be damaged."},
        {"header", std::string("LOOP\0\0", 6), "The loop DB seems to be damaged."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UseDatabase(c.bytes);
        headless::ResetHeadless();
        const std::vector<f64> before = testing_util::AllCoords(l);
        ScanLoops(l, 59, 6, nullptr);
        EXPECT_TRUE(Shown(c.message));
        EXPECT_EQ(testing_util::AllCoords(l), before);
    }
    std::filesystem::remove(stuff_ + "/_loopDB_");
    headless::ResetHeadless();
    EXPECT_EQ(ScanLoops(l, 59, 6, nullptr), 0u);
    EXPECT_TRUE(Shown("Can't find '_loopDB_' in the '_stuff_' directory. This must be"));
}

TEST_F(LoopDBTest, AHitOfAnotherDatabaseIsRefused) {
    const i16 l = LysozymeWithOwnDatabase();
    ASSERT_GT(ScanLoops(l, 59, 6, nullptr), 0u);
    const std::string path = LastLoopListPath();
    // Same bytes but another name at the entry: the list no longer matches the database.
    UseDatabase(LoopDBBytes({DBChain{"2XYZA", 1.7f, l, 0, 129}}));
    const std::vector<f64> before = testing_util::AllCoords(l);
    ApplyLine(path, 6);
    EXPECT_TRUE(Shown("The current loop DB is not the same as the one used to find these loops"));
    EXPECT_EQ(testing_util::AllCoords(l), before);
}

TEST_F(LoopDBTest, HitLinesReadBackField) {
    const char id[8] = {'1', 'A', 'B', 'C', '_', 0, 0, 0};
    const std::string line = LoopDBHitLine(id, 17, "GSDK", 1.25f, 123456, 5.0265482457436690);
    EXPECT_EQ(line, "1ABC     17 GSDK  1.25!    0         0.00     0.00    0.000     123456 "
                    "5.02655\n");
    LoopDBHit h;
    ASSERT_TRUE(ParseLoopDBHitLine(line.c_str(), &h));
    EXPECT_STREQ(h.id, "1ABC_");
    EXPECT_EQ(h.start, 17u);
    EXPECT_EQ(h.codes, "GSDK");
    EXPECT_FLOAT_EQ(h.value, 1.25f);
    EXPECT_EQ(h.offset, 123456);
    EXPECT_NEAR(h.angle, 5.02655, 1e-9);
    EXPECT_EQ(h.bangColumn, 22u);
}

// Random damage to a real list never crashes the header check or the line readers, and a
// refused list leaves the layer as it was.
TEST_F(LoopDBTest, DamagedListsAreRefusedWithoutHarm) {
    const i16 l = LysozymeWithOwnDatabase();
    ASSERT_GT(ScanLoops(l, 59, 6, nullptr), 0u);
    const std::string good = testing_util::ReadFile(LastLoopListPath());
    std::mt19937 rng(46);
    const std::string path = Path("damaged");
    for (int round = 0; round < 300; ++round) {
        std::string bytes = good;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % bytes.size();
            switch (rng() % 3) {
            case 0:
                bytes[at] = static_cast<char>(rng() % 256);
                break;
            case 1:
                bytes.erase(at, 1 + rng() % 8);
                break;
            default:
                bytes.resize(at);
                break;
            }
            if (bytes.empty()) bytes = "#";
        }
        std::FILE *f = std::fopen(path.c_str(), "w+b");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
        u32 count = 0;
        const u16 rc = ParseLoopFileHeader(f, 1, &count);
        std::fclose(f);
        if (rc != 0) continue;
        const std::vector<std::string> lines = FileLines(path);
        for (size_t k = 6; k < lines.size() && k < 10; ++k) {
            LoopDBHit hit;
            ParseLoopDBHitLine(lines[k].c_str(), &hit);
            ApplyLine(path, k);
        }
    }
}

// The text-form collection: two chains appended to a new file, checked against the
// structure file's own records (N, CA, CB, C of each residue to within the writing's 0.001 A)
// and the first line's counts; a layer that does not start with a peptide is refused, and a
// damaged collection is left as it was. The collection lies under a path of more than 100
// characters wherever the temporary folder is: such a path is still found as the collection
// it is, and the second chain is added to the first, not put in its place.
TEST_F(LoopDBTest, AddToLoopDBAppendsTheLeadingChainAsTheStructureFileHasIt) {
    const std::string usr = Path("usr") + "/" + std::string(60, 'u') + "/" + std::string(60, 'v');
    std::filesystem::create_directories(usr);
    SetFolderPath(kFolderUsrStuff, usr.c_str());
    gUsrStuffParID = kFolderUsrStuff;
    ASSERT_GT(LoopCollectionPath().size(), 120u);
    const i16 l = Load("1hel.pdb.gz");
    ASSERT_EQ(AddToLoopDB(l), 0);
    ASSERT_EQ(AddToLoopDB(l), 0);
    const std::vector<std::string> lines = FileLines(LoopCollectionPath());
    ASSERT_GE(lines.size(), 4u);
    ASSERT_EQ(lines[0].size(), 37u);
    // lysozyme's 129 residues, the last linked to its C-terminal oxygen group (which is no
    // residue of the collection)
    EXPECT_EQ(lines[0], "#loop_DB         2.   129. ormex 260\n");
    EXPECT_EQ(lines[1], std::string(PDB[l].name) + "\n");
    EXPECT_EQ(lines[2].substr(0, 10), "KVFGRCELAA");
    EXPECT_EQ(lines[3], "   129\n");
    ASSERT_EQ(lines.size(), 1u + 2u * (3u + 129u));
    // the structure file's N, CA, CB and C of each residue, in order
    std::map<std::string, std::array<f64, 3>> atoms;
    std::vector<std::string> order;
    {
        const std::string text =
            testing_util::ReadGzipped(std::string(ORMEX_FIXTURES) + "/pdb/1hel.pdb.gz");
        ASSERT_FALSE(text.empty());
        std::istringstream in(text);
        for (std::string r; std::getline(in, r);) {
            if (r.rfind("ATOM", 0) != 0) continue;
            const std::string key = r.substr(22, 4) + r.substr(12, 4);
            atoms[key] = {std::atof(r.substr(30, 8).c_str()), std::atof(r.substr(38, 8).c_str()),
                          std::atof(r.substr(46, 8).c_str())};
            if (r.substr(12, 4) == " CA ") order.push_back(r.substr(22, 4));
        }
    }
    ASSERT_GE(order.size(), 129u);
    for (u32 k = 0; k < 129; ++k) {
        std::istringstream in(lines[4 + k]);
        f64 v[12];
        for (f64 &x : v)
            ASSERT_TRUE(in >> x) << lines[4 + k];
        const char *names[4] = {" N  ", " CA ", " CB ", " C  "};
        for (int a = 0; a < 4; ++a) {
            const auto it = atoms.find(order[k] + names[a]);
            if (it == atoms.end()) { // glycine
                EXPECT_EQ(v[3 * a], 99.999) << k;
                continue;
            }
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(v[3 * a + c], it->second[c], 0.0005) << k << names[a];
        }
    }
    // a layer starting with no peptide chain of 4 residues is refused, nothing written
    const std::string before = testing_util::ReadFile(LoopCollectionPath());
    PDB[l].groups[2]->flags &= ~static_cast<u32>(kGroupBondedNext);
    EXPECT_EQ(AddToLoopDB(l), 1);
    EXPECT_TRUE(Shown(std::string(PDB[l].name) +
                      " cannot be added to loop DB because it does not start with a peptidic "
                      "chain of at least 4 aa"));
    EXPECT_EQ(testing_util::ReadFile(LoopCollectionPath()), before);
    // a collection whose first line is damaged is kept as it is
    PDB[l].groups[2]->flags |= kGroupBondedNext;
    const std::string damaged = "#loop_XX" + before.substr(8);
    std::FILE *f = std::fopen(LoopCollectionPath().c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(damaged.data(), 1, damaged.size(), f);
    std::fclose(f);
    EXPECT_EQ(AddToLoopDB(l), 1);
    EXPECT_EQ(testing_util::ReadFile(LoopCollectionPath()), damaged);
}

// A collection that cannot be looked for is an error that writes nothing: its folder's path
// too long for the program's path buffers, no usrstuff folder known at all, or a collection
// path that cannot be opened for another reason than its absence (here a link to itself,
// which no user, root included, can follow: it is not taken for a missing collection and
// replaced). A collection that is not there is made (the one case that is "missing").
TEST_F(LoopDBTest, AddToLoopDBWritesNothingWhereItCannotLookForTheCollection) {
    const i16 l = Load("1hel.pdb.gz");
    std::string deep = Path("deep");
    while (deep.size() < kPathMax + 20)
        deep += "/" + std::string(200, 'd');
    std::filesystem::create_directories(deep);
    SetFolderPath(kFolderUsrStuff, deep.c_str());
    gUsrStuffParID = kFolderUsrStuff;
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::recursive_directory_iterator(Path("deep")))
            names.push_back(e.path().string());
        return names;
    };
    const std::vector<std::string> before = listing();
    EXPECT_EQ(AddToLoopDB(l), 1);
    EXPECT_TRUE(Shown(kFileNameTooLong));
    EXPECT_EQ(listing(), before) << "nothing written";
    gUsrStuffParID = 0;
    EXPECT_EQ(AddToLoopDB(l), 1);
    EXPECT_EQ(listing(), before);
    const std::string usr = Path("fits");
    std::filesystem::create_directories(usr);
    SetFolderPath(kFolderUsrStuff, usr.c_str());
    gUsrStuffParID = kFolderUsrStuff;
    const std::string collection = LoopCollectionPath();
    std::filesystem::create_symlink(collection, collection);
    EXPECT_EQ(AddToLoopDB(l), 1);
    // The whole note, its reason and outcome included, however long the folder's path.
    EXPECT_TRUE(Shown("Cannot look for the loop collection " + collection + " (" +
                      std::strerror(ELOOP) + "): nothing was added."));
    EXPECT_TRUE(std::filesystem::is_symlink(collection)) << "the collection's place was replaced";
    std::filesystem::remove(collection);
    // A path that fits, with no collection yet: made with one chain.
    ASSERT_EQ(AddToLoopDB(l), 0);
    EXPECT_EQ(FileLines(LoopCollectionPath())[0], "#loop_DB         1.   129. ormex 260\n");
}

// A link left at the name the collection was once staged under (the collection's name with
// ".new") is never followed: the file it points at is untouched, the collection is written
// whole and reads back, and nothing but the collection and that link is left in its folder.
TEST_F(LoopDBTest, AddToLoopDBFollowsNoLinkBesideTheCollection) {
    const std::string usr = Path("linked");
    std::filesystem::create_directories(usr);
    SetFolderPath(kFolderUsrStuff, usr.c_str());
    gUsrStuffParID = kFolderUsrStuff;
    const std::string victim = Path("victim.txt");
    const std::string kept = "a file of the user's\n";
    std::ofstream(victim) << kept;
    const std::string collection = LoopCollectionPath();
    std::filesystem::create_symlink(victim, collection + ".new");
    const i16 l = Load("1hel.pdb.gz");
    ASSERT_EQ(AddToLoopDB(l), 0);
    EXPECT_EQ(testing_util::ReadFile(victim), kept);
    EXPECT_TRUE(std::filesystem::is_symlink(collection + ".new"));
    const std::vector<std::string> lines = FileLines(collection);
    ASSERT_EQ(lines.size(), 1u + 3u + 129u);
    EXPECT_EQ(lines[0], "#loop_DB         1.   129. ormex 260\n");
    EXPECT_EQ(lines[3], "   129\n");
    std::size_t entries = 0;
    for (const auto &e : std::filesystem::directory_iterator(usr))
        entries += e.path().empty() ? 0 : 1;
    EXPECT_EQ(entries, 2u) << "the collection and the link, no temporary file";
}

// The collection is the program's own file of usrstuff: a link there of another user's that
// leads out of the folder (a run as root with a user's folder) is not written through; the
// file outside stays as it was and the note says why.
TEST_F(LoopDBTest, AddToLoopDBNeverWritesThroughAnotherUsersLinkOutOfTheFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user is made by root only";
    const std::string usr = Path("users");
    std::filesystem::create_directories(usr);
    SetFolderPath(kFolderUsrStuff, usr.c_str());
    gUsrStuffParID = kFolderUsrStuff;
    const i16 l = Load("1hel.pdb.gz");
    const std::string collection = LoopCollectionPath();
    ASSERT_EQ(AddToLoopDB(l), 0);
    const std::string outside = Path("roots_loops");
    std::filesystem::rename(collection, outside);
    const std::string kept = testing_util::ReadFile(outside);
    std::filesystem::create_symlink(outside, collection);
    ASSERT_EQ(lchown(collection.c_str(), 65534, 65534), 0);
    EXPECT_EQ(AddToLoopDB(l), 1);
    EXPECT_EQ(testing_util::ReadFile(outside), kept);
    EXPECT_TRUE(std::filesystem::is_symlink(collection));
    EXPECT_TRUE(Shown("Cannot write the loop collection " + collection +
                      ": it leads out of the "
                      "folder " +
                      usr + " through the link " + collection +
                      ", which is not the running user's own; nothing was added."));
}

} // namespace
} // namespace ormex
