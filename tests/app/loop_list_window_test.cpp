// A loop list in its text window: a click on a line applies that loop and writes its scores
// into the line; sorting the list by a score (which scores every line) and clicking the
// same loop again gives the same coordinates; a list that no longer fits the layer is not
// opened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "align/secondary_structure.h"
#include "app/text_windows.h"
#include "app/window_records.h"
#include "app_fixtures.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/ui_services.h"
#include "core/write_failures.h"
#include "installed_folders.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "modelbuild/loop_scoring.h"
#include "modelling/loop_build.h"
#include "modelling/loop_db.h"
#include "modelling/loop_geometry.h"
#include "modelling/loop_lists.h"
#include "modelling/tools_state.h"
#include "platform/headless/headless.h"
#include "read_file.h"

namespace ormex {
namespace {

// Files written while it lives cannot grow beyond `bytes` (a write past it fails, as on a
// full disk).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = old_;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }

  private:
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
};

// The lines of a file as it is on disk (without their line ends).
std::vector<std::string> FileLines(const std::string &path) {
    std::vector<std::string> lines;
    std::istringstream in(testing_util::ReadFile(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class LoopListWindowTest : public FolderMenuTest {
  protected:
    LoopListWindowTest() : FolderMenuTest("looplist") {}
    void SetUp() override {
        FolderMenuTest::SetUp();
        InstallTextWindowServices();
        stuff_ = std::string(ORMEX_BIN_DIR) + "/_stuff_";
        SetFolderPath(kFolderStuff, stuff_.c_str());
        gStuffParID = kFolderStuff;
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1hel.pdb.gz";
        ASSERT_GE(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
        currentControlLayer = 0;
    }
    void TearDown() override {
        for (u16 s = 0; s < kMaxTextWindows; ++s)
            CloseTextFile(s);
        ResetUiServices();
        InstallLoopScoring(LoopScoringFunctions{});
        FreeRotoLib();
        FolderMenuTest::TearDown();
    }
    // The loops scored as the program scores them: the installed data folders (force field,
    // pair potential), the rotamer library and the frame's scoring functions.
    void UseForceField() {
        UseInstalledDataFolders();
        LoadInstalledRotoLib();
        InstallLoopScoringFunctions();
    }
    int OpenList() { return OpenTextWindowAt(LastLoopListPath()); }
    static std::vector<f64> Loop() {
        std::vector<f64> v;
        for (u32 g = gRebuiltLoop.firstGroup; g <= gRebuiltLoop.firstGroup + gRebuiltLoop.length;
             ++g) {
            const GroupRecord *G = PDB[0].groups[g];
            v.insert(v.end(), G->coords()[0], G->coords()[0] + 3u * G->atomCount);
        }
        return v;
    }
    // The list line k (after the four header rows of the window).
    static void ClickLine(int slot, u32 k) {
        const u32 first = textFile[slot].firstLine;
        DoTextWindClick(static_cast<u16>(slot), 20, static_cast<i32>(10 * (k - first + 4) + 5), 0);
    }
    static std::string Line(int slot, u32 k) {
        char buf[1024];
        ReadTextLine(static_cast<u16>(slot), k, buf);
        return buf;
    }
    // The loops of residues 0..99 of five residues: from the database or built systematically.
    static u32 FindLoops(bool database) {
        return database ? ScanLoops(0, 99, 5, nullptr) : BuildLoop(0, 99, 5, nullptr, 0, 0, 0);
    }
    std::string stuff_;
};

TEST_F(LoopListWindowTest, SortingAndClickingAgainGiveTheSameLoop) {
    for (const bool database : {true, false}) {
        SCOPED_TRACE(database ? "database" : "systematic");
        const u32 n = FindLoops(database);
        ASSERT_GT(n, 3u);
        const int slot = OpenList();
        ASSERT_GE(slot, 0);
        EXPECT_EQ(textFile[slot].lineCount, n);
        ClickLine(slot, 2);
        const std::string scored = Line(slot, 2);
        const std::vector<f64> applied = Loop();
        // Sorting by a score (force field, clashes) scores every line on the way.
        if (database)
            DoLoopeWindowHeaderClick(static_cast<u16>(slot), 10, 30, 10, 0);
        else
            DoLoopeWindowHeaderClick(static_cast<u16>(slot), 10, 5, 10, 0);
        u32 found = textFile[slot].lineCount;
        for (u32 k = 0; k < textFile[slot].lineCount; ++k)
            if (Line(slot, k) == scored) found = k;
        ASSERT_LT(found, textFile[slot].lineCount) << scored;
        ClickLine(slot, found);
        const std::vector<f64> again = Loop();
        ASSERT_EQ(again.size(), applied.size());
        for (size_t k = 0; k < again.size(); ++k)
            ASSERT_NEAR(again[k], applied[k], 1e-6) << k;
        CloseTextFile(static_cast<u16>(slot));
    }
}

// A placed loop has a new backbone: with the frame's scoring installed, the secondary
// structure of the layer is assigned again from it, for both kinds of list.
TEST_F(LoopListWindowTest, APlacedLoopGetsItsSecondaryStructureAgain) {
    InstallLoopScoringFunctions();
    for (const bool database : {true, false}) {
        SCOPED_TRACE(database ? "database" : "systematic");
        const u32 n = FindLoops(database);
        ASSERT_GT(n, 3u);
        const int slot = OpenList();
        ASSERT_GE(slot, 0);
        for (u32 g = 0; g < PDB[0].nbGroups; ++g)
            PDB[0].groups[g]->flags &= ~0x1C00u;
        ClickLine(slot, 1);
        std::vector<u32> assigned(PDB[0].nbGroups);
        u32 helix = 0;
        for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
            assigned[g] = PDB[0].groups[g]->flags & 0x1C00u;
            helix += (assigned[g] & 0x400u) != 0;
        }
        EXPECT_GT(helix, 10u);
        DetectSS(0);
        for (u32 g = 0; g < PDB[0].nbGroups; ++g)
            EXPECT_EQ(PDB[0].groups[g]->flags & 0x1C00u, assigned[g]) << g;
        CloseTextFile(static_cast<u16>(slot));
    }
    InstallLoopScoring(LoopScoringFunctions{});
}

// A line whose numbers lie beyond what they index (a position's pair beyond its set, a start
// beyond the database entry's residues) is refused with a message naming it by its number in
// the list's file and its text; the layer is left as it was.
TEST_F(LoopListWindowTest, ALineBeyondWhatItIndexesIsRefusedNamingIt) {
    for (const bool database : {true, false}) {
        SCOPED_TRACE(database ? "database" : "systematic");
        ASSERT_GT(FindLoops(database), 1u);
        // The second loop line of the file, its numbers put out of range.
        std::string text;
        ASSERT_TRUE(ReadWholeFile(LastLoopListPath().c_str(), text));
        const size_t header = database ? 6 : 6 + gRebuiltLoop.length;
        size_t at = 0;
        for (size_t k = 0; k < header + 1; ++k)
            at = text.find('\n', at) + 1;
        const size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        if (database)
            line.replace(6, 5, "99999"); // the start in the entry
        else
            line.replace(61, 3, "999"); // the first position's pair
        text.replace(at, end - at, line);
        std::FILE *f = std::fopen(LastLoopListPath().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
        ASSERT_EQ(std::fclose(f), 0);
        const size_t number = header + 2; // counted from 1
        const int slot = OpenList();
        ASSERT_GE(slot, 0);
        const std::vector<f64> before = Loop();
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        ClickLine(slot, 1);
        ASSERT_EQ(headless::Messages().size(), 1u);
        EXPECT_NE(headless::Messages()[0].find(" (line " + std::to_string(number) +
                                               " of the list): " + line.substr(0, 40)),
                  std::string::npos)
            << headless::Messages()[0];
        EXPECT_EQ(Loop(), before);
        CloseTextFile(static_cast<u16>(slot));
    }
}

// A list of the user's own, opened as Option-click on the text icon opens one, whose first
// loop line writes its score fields shorter than the list's writer does. A click on that
// line gives the line its scores in its own fields (a database line grows; a systematic
// line keeps the columns of its pair numbers) and leaves every other line of the file as
// it was; the next line, clicked after it, is read where it now starts.
TEST_F(LoopListWindowTest, AClickedLineGetsItsScoresInItsOwnFields) {
    UseForceField();
    struct Case {
        const char *fixture;
        bool database;
        size_t header; // lines before the first loop line
    };
    for (const Case &c : {Case{"database_short_line.txt", true, 6},
                          Case{"systematic_short_fields.txt", false, 11}}) {
        SCOPED_TRACE(c.fixture);
        const std::string path = dir_ + "/" + c.fixture;
        std::filesystem::copy_file(std::string(ORMEX_FIXTURES) + "/loops/" + c.fixture, path,
                                   std::filesystem::copy_options::overwrite_existing);
        const std::vector<std::string> before = FileLines(path);
        ASSERT_EQ(before.size(), c.header + 3);
        const int slot = OpenTextWindowAt(path);
        ASSERT_GE(slot, 0);
        ASSERT_EQ(textFile[slot].lineCount, 3u);
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        ClickLine(slot, 0);
        EXPECT_TRUE(headless::Messages().empty()) << headless::Messages()[0];
        const std::vector<std::string> after = FileLines(path);
        ASSERT_EQ(after.size(), before.size());
        for (size_t k = 0; k < after.size(); ++k) {
            if (k == c.header) continue;
            EXPECT_EQ(after[k], before[k]) << "line " << k + 1;
        }
        const std::string &was = before[c.header], &line = after[c.header];
        const f32 ff = gRebuiltLoop.FF, pp = gRebuiltLoop.PP;
        EXPECT_NE(ff, 0.0f);
        std::string scores;
        AppendFormat(scores, "%5d%13.2f%9.2f", gRebuiltLoop.clashScore, static_cast<f64>(ff),
                     static_cast<f64>(pp));
        const size_t bang = was.find('!');
        ASSERT_EQ(line.find('!'), bang) << line;
        EXPECT_EQ(line.compare(bang + 1, 27, scores), 0) << line;
        if (c.database) {
            // the three short fields became 27 columns; the rest of the line followed them
            EXPECT_EQ(line.compare(0, bang + 1, was, 0, bang + 1), 0) << line;
            EXPECT_EQ(line.substr(bang + 1 + 27), " 0 16 0.41888") << line;
        } else {
            // the junction angles before the "!", the last number kept, the pairs in place
            EXPECT_EQ(line.size(), was.size());
            EXPECT_EQ(line.compare(0, 7, was, 0, 7), 0) << line;
            EXPECT_EQ(line.substr(bang + 1 + 27, 9), "    0.000") << line;
            EXPECT_EQ(line.substr(61), was.substr(61)) << line;
        }
        EXPECT_EQ(Line(slot, 0), line);
        // The scores read back: a second click takes them from the line.
        ClickLine(slot, 0);
        EXPECT_NEAR(gRebuiltLoop.FF, ff, 0.006);
        EXPECT_NEAR(gRebuiltLoop.PP, pp, 0.006);
        EXPECT_EQ(FileLines(path), after);
        // The next line is found where it now starts, and only it changes.
        ClickLine(slot, 1);
        EXPECT_TRUE(headless::Messages().empty()) << headless::Messages()[0];
        const std::vector<std::string> third = FileLines(path);
        ASSERT_EQ(third.size(), before.size());
        for (size_t k = 0; k < third.size(); ++k) {
            if (k == c.header + 1) continue;
            EXPECT_EQ(third[k], after[k]) << "line " << k + 1;
        }
        EXPECT_NE(third[c.header + 1], before[c.header + 1]);
        EXPECT_EQ(Line(slot, 1), third[c.header + 1]);
        CloseTextFile(static_cast<u16>(slot));
    }
}

// A list whose scores cannot be written back (here the file size limit stands for a full
// disk) keeps every byte it had; the run says so, and the window reads the list as before.
TEST_F(LoopListWindowTest, ScoresThatCannotBeWrittenLeaveTheListAsItWas) {
    UseForceField();
    const std::string path = dir_ + "/list.txt";
    std::filesystem::copy_file(std::string(ORMEX_FIXTURES) + "/loops/database_short_line.txt",
                               path);
    std::string was;
    ASSERT_TRUE(ReadWholeFile(path.c_str(), was));
    const int slot = OpenTextWindowAt(path);
    ASSERT_GE(slot, 0);
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    ClearFailedWrites();
    {
        const FileSizeLimit limit(64);
        ClickLine(slot, 1);
    }
    // A failed write, as a refused save is: a run without a screen ends with a failure status.
    EXPECT_TRUE(AnyWriteFailed());
    std::string now;
    ASSERT_TRUE(ReadWholeFile(path.c_str(), now));
    EXPECT_EQ(now, was);
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(headless::Messages()[0].rfind("The scores of the loop could not be written into "
                                            "the list " +
                                                path,
                                            0),
              0u)
        << headless::Messages()[0];
    EXPECT_NE(headless::Messages()[0].find("the list was left as it was."), std::string::npos);
    // no file of the attempt is left beside the list
    u32 files = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir_))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
    char line[1024];
    ASSERT_TRUE(ReadTextLine(static_cast<u16>(slot), 2, line));
    EXPECT_EQ(std::string(line).rfind("1a3a A    3 GAEN", 0), 0u) << line;
    CloseTextFile(static_cast<u16>(slot));
}

// A list replaced, edited or removed on disk since its window read it (by the user or
// another program) is not written over: a click applies the loop but writes nothing, and the
// run says that the list changed on disk (or is gone) and asks to reopen it. The user's text
// stays, and a removed list is not brought back.
TEST_F(LoopListWindowTest, AListChangedOnDiskSinceItWasReadIsNotWrittenOver) {
    UseForceField();
    const std::string fixture = std::string(ORMEX_FIXTURES) + "/loops/database_short_line.txt";
    std::string original;
    ASSERT_TRUE(ReadWholeFile(fixture.c_str(), original));
    const std::string added = "1a3a A    4 AENG  1.50! 0 0 0 0 16 1.67552\n";
    const struct {
        const char *change;
        const char *said; // what the note gives as the reason
    } cases[] = {
        {"replaced", "it changed on disk since it was opened; reopen it"},
        {"edited in place", "it changed on disk since it was opened; reopen it"},
        {"edited in place, its times put back",
         "it changed on disk since it was opened; reopen it"},
        {"removed", "it was removed from disk since it was opened"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        const std::string path = dir_ + "/list.txt";
        std::filesystem::remove(path);
        std::filesystem::copy_file(fixture, path);
        const int slot = OpenTextWindowAt(path);
        ASSERT_GE(slot, 0);
        const std::string change = c.change;
        std::string users = original + added;
        if (change == "replaced") {
            // as an editor saves: a new file renamed over the list
            std::FILE *f = std::fopen((path + ".new").c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(users.data(), 1, users.size(), f);
            std::fclose(f);
            std::filesystem::rename(path + ".new", path);
        } else if (change == "edited in place") {
            std::FILE *f = std::fopen(path.c_str(), "ab");
            ASSERT_NE(f, nullptr);
            std::fwrite(added.data(), 1, added.size(), f);
            std::fclose(f);
        } else if (change == "edited in place, its times put back") {
            // One character of a hit line changed (the size stays), then the access and
            // modification times put back as `touch -r` does: only the change time, which
            // no one can set, tells. It is looked at until it differs from the one read (the
            // edit may come within one tick of the system's clock of the opening).
            struct stat read {};
            ASSERT_EQ(stat(path.c_str(), &read), 0);
            users = original;
            const std::size_t at = users.rfind("1a3a A    3 GAEN");
            ASSERT_NE(at, std::string::npos);
            users[at + 12] = 'N';
            std::FILE *f = std::fopen(path.c_str(), "r+b");
            ASSERT_NE(f, nullptr);
            std::fseek(f, static_cast<long>(at + 12), SEEK_SET);
            std::fputc('N', f);
            std::fclose(f);
            const struct timespec times[2] = {read.st_atim, read.st_mtim};
            struct stat now {};
            for (int tries = 0; tries < 400; ++tries) {
                ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
                ASSERT_EQ(stat(path.c_str(), &now), 0);
                if (now.st_ctim.tv_sec != read.st_ctim.tv_sec ||
                    now.st_ctim.tv_nsec != read.st_ctim.tv_nsec)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ASSERT_EQ(now.st_mtim.tv_nsec, read.st_mtim.tv_nsec);
            ASSERT_EQ(now.st_size, read.st_size);
        } else {
            std::filesystem::remove(path);
        }
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        ClearFailedWrites();
        ClickLine(slot, 0);
        EXPECT_NE(gRebuiltLoop.FF, 0.0f) << "the loop is applied all the same";
        // Scores not written, as a refused save: a run without a screen ends with a failure.
        EXPECT_TRUE(AnyWriteFailed());
        ASSERT_EQ(headless::Messages().size(), 1u);
        EXPECT_EQ(headless::Messages()[0], "The scores of the loop could not be written into the "
                                           "list " +
                                               path + " (" + c.said +
                                               "): the list was left as it was.");
        if (change == "removed") {
            EXPECT_FALSE(std::filesystem::exists(path));
        } else {
            std::string now;
            ASSERT_TRUE(ReadWholeFile(path.c_str(), now));
            EXPECT_EQ(now, users);
        }
        u32 files = 0;
        for (const auto &e : std::filesystem::directory_iterator(dir_))
            files += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, change == "removed" ? 0u : 1u);
        CloseTextFile(static_cast<u16>(slot));
    }
}

// A list whose last line has no line end shows that line, and a click applies it like any
// other: its scores go into its fields, it still ends the file without a line end, and the
// other lines stay as they were.
TEST_F(LoopListWindowTest, ALastLineWithoutALineEndIsAppliedLikeAnyOther) {
    UseForceField();
    const std::string path = dir_ + "/list.txt";
    std::string text;
    ASSERT_TRUE(ReadWholeFile(
        (std::string(ORMEX_FIXTURES) + "/loops/database_short_line.txt").c_str(), text));
    ASSERT_EQ(text.back(), '\n');
    text.pop_back();
    {
        std::FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    const size_t lastStart = text.rfind('\n') + 1;
    const std::string last = text.substr(lastStart);
    const int slot = OpenTextWindowAt(path);
    ASSERT_GE(slot, 0);
    ASSERT_EQ(textFile[slot].lineCount, 3u);
    EXPECT_EQ(Line(slot, 2), last);
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    gRebuiltLoop.FF = 0;
    ClickLine(slot, 2);
    EXPECT_TRUE(headless::Messages().empty()) << headless::Messages()[0];
    EXPECT_NE(gRebuiltLoop.FF, 0.0f);
    std::string now;
    ASSERT_TRUE(ReadWholeFile(path.c_str(), now));
    EXPECT_EQ(now.compare(0, lastStart, text, 0, lastStart), 0) << now;
    const std::string scored = now.substr(lastStart);
    EXPECT_NE(scored, last);
    EXPECT_EQ(scored.find('\n'), std::string::npos) << scored;
    std::string scores;
    AppendFormat(scores, "%5d%13.2f%9.2f", gRebuiltLoop.clashScore,
                 static_cast<f64>(gRebuiltLoop.FF), static_cast<f64>(gRebuiltLoop.PP));
    EXPECT_EQ(scored.compare(last.find('!') + 1, scores.size(), scores), 0) << scored;
    EXPECT_EQ(Line(slot, 2), scored);
    CloseTextFile(static_cast<u16>(slot));
}

// A list with a second name (a hard link) is written in place, so both names keep showing
// the one list: click after click the scores go in, each write-back taking the list as it now
// is on disk (the file written in place is no change of the user's).
TEST_F(LoopListWindowTest, AListWithASecondNameIsWrittenInPlaceClickAfterClick) {
    UseForceField();
    const std::string path = dir_ + "/list.txt", alias = dir_ + "/alias.txt";
    std::filesystem::copy_file(std::string(ORMEX_FIXTURES) + "/loops/database_short_line.txt",
                               path);
    std::filesystem::create_hard_link(path, alias);
    const std::vector<std::string> before = FileLines(path);
    const int slot = OpenTextWindowAt(path);
    ASSERT_GE(slot, 0);
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    for (u32 k : {0u, 1u}) {
        SCOPED_TRACE(k);
        ClickLine(slot, k);
        EXPECT_TRUE(headless::Messages().empty()) << headless::Messages()[0];
        const std::vector<std::string> now = FileLines(path);
        ASSERT_EQ(now.size(), before.size());
        EXPECT_NE(now[6 + k], before[6 + k]) << "the line got its scores";
        EXPECT_EQ(Line(slot, k), now[6 + k]);
        EXPECT_EQ(FileLines(alias), now);
    }
    EXPECT_EQ(std::filesystem::hard_link_count(path), 2u);
    CloseTextFile(static_cast<u16>(slot));
}

TEST_F(LoopListWindowTest, AListThatNoLongerFitsTheLayerIsNotOpened) {
    ASSERT_GT(ScanLoops(0, 99, 5, nullptr), 0u);
    PDB[0].groups[101]->kind = 'A';
    EXPECT_LT(OpenList(), 0);
    bool told = false;
    for (const std::string &m : headless::Messages())
        told |= m.find("does not have the sequence corresponding") != std::string::npos;
    EXPECT_TRUE(told);
}

} // namespace
} // namespace ormex
