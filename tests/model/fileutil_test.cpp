// Line reading, number formatting, file names, gzip copies and checksums.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "core/fileutil.h"
#include "core/progress.h"
#include "core/write_failures.h"
#include "model_fixture.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {
namespace {

using testing::ModelTest;

FILE *FileWith(const std::string &bytes) {
    FILE *f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

std::vector<std::string> ReadAll(const std::string &bytes, bool underscore) {
    FILE *f = FileWith(bytes);
    std::vector<std::string> lines;
    char buf[1024];
    for (int guard = 0; guard < 100; ++guard) {
        std::memset(buf, 'X', sizeof buf);
        int eof = underscore ? myfgets_(buf, sizeof buf, f) : myfgets(f, buf);
        EXPECT_NE(std::memchr(buf, 0, sizeof buf), nullptr) << "buffer not terminated";
        if (eof) {
            EXPECT_STREQ(buf, "");
            break;
        }
        lines.emplace_back(buf);
    }
    std::fclose(f);
    return lines;
}

TEST(LineReading, EveryLineEndGivesTheSameLines) {
    const std::vector<std::string> want = {"ATOM 1", "HETATM 2", "END"};
    for (bool underscore : {false, true}) {
        for (const char *eol : {"\n", "\r", "\r\n"}) {
            std::string text;
            for (const auto &l : want)
                text += l + eol;
            EXPECT_EQ(ReadAll(text, underscore), want)
                << (underscore ? "myfgets_" : "myfgets") << " eol " << int(eol[0]) << int(eol[1]);
        }
    }
}

TEST(LineReading, LastLineWithoutLineEndIsKept) {
    const std::vector<std::string> want = {"first", "last"};
    EXPECT_EQ(ReadAll("first\nlast", false), want);
    EXPECT_EQ(ReadAll("first\r\nlast", true), want);
}

TEST(LineReading, EmptyFileReportsEndAtOnce) {
    EXPECT_TRUE(ReadAll("", false).empty());
    EXPECT_TRUE(ReadAll("", true).empty());
}

TEST(LineReading, UnderscoreVariantSwallowsOneEmptyLine) {
    const std::vector<std::string> ab = {"A", "B"};
    EXPECT_EQ(ReadAll("A\n\nB\n", true), ab);
    const std::vector<std::string> withEmpty = {"A", "", "B"};
    EXPECT_EQ(ReadAll("A\n\nB\n", false), withEmpty);
}

// The rest of an over-long line is dropped: it never comes back as a line of its own.
TEST(LineReading, LongLineKeepsItsFirst1023CharactersAndDropsTheRest) {
    std::string line;
    for (int i = 0; i < 1500; ++i)
        line += static_cast<char>('a' + i % 26);
    const std::vector<std::string> want = {line.substr(0, 1023), "next", "last"};
    EXPECT_EQ(ReadAll(line + "\r\nnext\rlast", false), want);
    EXPECT_EQ(ReadAll(line + "\r\nnext\rlast", true), want);
}

TEST(LineReading, UnderscoreVariantKeepsSizeMinusOne) {
    FILE *f = FileWith("abcdefgh\nij\n");
    char buf[5];
    EXPECT_EQ(myfgets_(buf, 5, f), 0);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(myfgets_(buf, 5, f), 0);
    EXPECT_STREQ(buf, "ij");
    std::fclose(f);
}

struct Fmt {
    f64 value;
    u16 decimals;
    const char *text;
};

TEST(NumberText, DBL2StrCases) {
    const Fmt cases[] = {
        {2.346, 2, "2.35"},
        {0.996, 2, "1.00"},
        {-0.001, 2, "-0.00"},
        {3, 1, "3.0"},
        {7.5, 0, "7.500"},
        {7.5, 9, "7.500"},
        {0.125, 2, "0.13"},
        {-12.25, 1, "-12.3"},
        {0, 2, "0.00"},
        {4294967296.5, 1, "4294967296.5"},
        {-3000000000.0, 2, "-3000000000.00"},
        {1e19, 3, "1.000e+19"},
        {99.9996, 3, "100.000"},
        {999999999999999.0, 1, "999999999999999.0"},
        {-2.5e15, 2, "-2.50e+15"},
    };
    for (const Fmt &c : cases) {
        char buf[400];
        EXPECT_STREQ(DBL2Str(c.value, buf, c.decimals), c.text) << c.value << " / " << c.decimals;
    }
}

TEST(NumberText, DBL2StrOfHugeValuesFitsSmallBuffers) {
    // Callers format into buffers of 32 bytes; the undefined marker 9e99 and the largest
    // doubles must fit, and read back as the same value class.
    for (f64 v : {9e99, -9e99, 1e308, -1e308, 1e15}) {
        char buf[400];
        std::memset(buf, 'x', sizeof buf);
        DBL2Str(v, buf, 3);
        EXPECT_LT(std::strlen(buf), 32u) << buf;
        EXPECT_NEAR(std::strtod(buf, nullptr) / v, 1.0, 1e-3) << buf;
    }
    char buf[32];
    DBL2Str(-1.7976931348623157e308, buf, 3);
    EXPECT_STREQ(buf, "-1.798e+308");
    DBL2Str(9e99, buf, 2);
    EXPECT_STREQ(buf, "9.00e+99");
    EXPECT_GT(std::strtod(buf, nullptr), 9e80); // still counts as undefined when read back
    DBL2Str(NAN, buf, 2);
    EXPECT_STREQ(buf, "nan");
}

TEST(NumberText, LongAndConcat) {
    char buf[32];
    Long2Str(-45, buf);
    EXPECT_STREQ(buf, "-45");
    Long2Str(0, buf);
    EXPECT_STREQ(buf, "0");
    Long2Str(INT_MIN, buf);
    EXPECT_STREQ(buf, "-2147483648");
    char s[32] = "n=";
    EXPECT_STREQ(ConcatLong(s, 0), "n=0");
}

using NumberTextSettings = ModelTest;

TEST_F(NumberTextSettings, ConcatFloatUsesTheDecimalsSetting) {
    char s[64] = "d=";
    gNbDecimals = 1;
    EXPECT_STREQ(ConcatFloat(s, 2.26), "d=2.3");
    gNbDecimals = 3;
    EXPECT_STREQ(ConcatFloat(s, 1), "d=2.31.000");
    EXPECT_DOUBLE_EQ(Str2DBL("   12.5abc"), 12.5);
    EXPECT_DOUBLE_EQ(Str2DBL("x"), 0.0);
}

TEST(FileNames, AddSuffix) {
    char a[64] = "model.pdb";
    EXPECT_STREQ(AddSuffix(a, ".pov"), "model.pov");
    char b[64] = "a.b";
    EXPECT_STREQ(AddSuffix(b, ".pov"), "a.b.pov");
    char c[64] = "model.gz";
    EXPECT_STREQ(AddSuffix(c, ".pdb"), "model.gz.pdb");
}

TEST(FileNames, SplitAndStrip) {
    char name[32], folder[1024];
    const std::string longName(40, 'n');
    SplitFilenameFromPath(("/data/x/" + longName).c_str(), name, folder);
    EXPECT_EQ(std::string(name), longName.substr(0, 31));
    EXPECT_STREQ(folder, "/data/x");
    std::strcpy(folder, "unchanged");
    SplitFilenameFromPath("plain.pdb", name, folder);
    EXPECT_STREQ(name, "plain.pdb");
    EXPECT_STREQ(folder, "unchanged");

    char out[1024];
    StripFileName("/a/b/c.pdb", out);
    EXPECT_STREQ(out, "c.pdb");
    StripFileName("/c.pdb", out);
    EXPECT_STREQ(out, "/c.pdb");
    StripFileName("c.pdb", out);
    EXPECT_STREQ(out, "c.pdb");
    StripFileName("/a/b/", out);
    EXPECT_STREQ(out, "");
}

class FileUtilFiles : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        char tmpl[] = "/tmp/ormex_fileutil_XXXXXX";
        dir_ = mkdtemp(tmpl);
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)!std::system(cmd.c_str());
        ModelTest::TearDown();
    }
    std::string Write(const std::string &name, const std::string &bytes) {
        std::string p = dir_ + "/" + name;
        FILE *f = std::fopen(p.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return p;
    }
    static std::string Read(const std::string &p) {
        std::string s;
        FILE *f = std::fopen(p.c_str(), "rb");
        if (!f) return "<missing>";
        char b[256];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0)
            s.append(b, n);
        std::fclose(f);
        return s;
    }
    std::string dir_;
};

TEST_F(FileUtilFiles, SetFilePathJoinsAndRefusesOverlongPaths) {
    EXPECT_EQ(std::string(SetFilePath(gTempParID, "x.txt")), dir_ + "/x.txt");
    char local[1024];
    EXPECT_EQ(std::string(SetFilePathInLocal(local, gTempParID, "y")), dir_ + "/y");
    const std::string huge(1100, 'h');
    EXPECT_STREQ(SetFilePath(gTempParID, huge.c_str()), "");
    const std::string fits(1023 - dir_.size() - 1, 'f');
    EXPECT_EQ(std::strlen(SetFilePath(gTempParID, fits.c_str())), 1023u);
    const std::string oneMore(fits.size() + 1, 'f');
    EXPECT_STREQ(SetFilePath(gTempParID, oneMore.c_str()), "");
}

// A path too long for the path buffers is refused with one message, never shortened: for a
// write the refusal is noted as a failed write too; the shared path buffer is left empty.
TEST_F(FileUtilFiles, PathsTooLongForThePathBuffersAreRefusedWithOneMessage) {
    const std::string longest(kPathMax - 1, 'p'), tooLong(kPathMax, 'p');
    ClearFailedWrites();
    EXPECT_TRUE(PathFitsOrSay(longest));
    EXPECT_TRUE(PutPathAndFilename(longest, true));
    EXPECT_EQ(std::string(gPathAndFilename), longest);
    EXPECT_TRUE(headless::Messages().empty());
    EXPECT_FALSE(PutPathAndFilename(tooLong));
    EXPECT_STREQ(gPathAndFilename, "");
    EXPECT_EQ(headless::Messages(), std::vector<std::string>{FileNameTooLongNote(tooLong)});
    EXPECT_EQ(headless::Messages()[0].rfind(std::string(kFileNameTooLong) + ": ppp", 0), 0u);
    EXPECT_FALSE(AnyWriteFailed());
    EXPECT_FALSE(PathFitsOrSay(tooLong, true));
    EXPECT_TRUE(AnyWriteFailed());
    EXPECT_EQ(headless::Messages().size(), 2u);
    // A folder's path joined with a name says the same.
    const std::string name(kPathMax - dir_.size() - 1, 'f');
    EXPECT_STREQ(SetFilePath(gTempParID, name.c_str()), "");
    EXPECT_EQ(headless::Messages().back(), FileNameTooLongNote(dir_ + "/" + name));
    ClearFailedWrites();
}

// A file is found whatever the length of its path up to the program's path buffers; nothing
// at a path is "missing"; a path that cannot be looked at (too long for the program, a link
// that cannot be followed) gets no answer, never "missing", with its reason.
TEST_F(FileUtilFiles, LookForFileTellsMissingFromNoAnswer) {
    const std::string p = Write("e.pdb", "x");
    // A file under a path of 300 characters, and one of a path longer than the program's
    // path buffers (made through the folders one at a time, as the system allows).
    std::string deep = dir_;
    while (deep.size() < 300)
        deep += "/" + std::string(40, 'd');
    std::filesystem::create_directories(deep);
    const std::string longFile = Write(deep.substr(dir_.size() + 1) + "/f.pdb", "x");
    std::string deeper = deep;
    while (deeper.size() < kPathMax + 50)
        deeper += "/" + std::string(200, 'e');
    std::filesystem::create_directories(deeper);
    const std::string tooLong = deeper + "/f.pdb";
    std::ofstream(tooLong) << "x";
    ASSERT_TRUE(std::filesystem::exists(tooLong));
    // A link to itself: no one can follow it, root included.
    const std::string loop = dir_ + "/loop.pdb";
    std::filesystem::create_symlink(loop, loop);
    // A named pipe without a writer: opening it to read would wait for one.
    const std::string pipe = dir_ + "/pipe.pdb";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        const char *what;
        std::string path;
        FileLook look;
        std::string why;
    } cases[] = {
        {"a file", p, FileLook::kFound, ""},
        {"a file under a path of 300 characters", longFile, FileLook::kFound, ""},
        {"nothing there", p + "missing", FileLook::kMissing, ""},
        {"a folder that is not there", dir_ + "/none/e.pdb", FileLook::kMissing, ""},
        {"a long path to nothing", deep + "/none.pdb", FileLook::kMissing, ""},
        {"a file beyond the path buffers", tooLong, FileLook::kNoAnswer,
         "the path is longer than 1023 characters"},
        {"an empty path", "", FileLook::kNoAnswer, "no path"},
        {"a link to itself", loop, FileLook::kNoAnswer, std::strerror(ELOOP)},
        {"a named pipe", pipe, FileLook::kNoAnswer, "not a regular file"},
        {"a device", "/dev/zero", FileLook::kNoAnswer, "not a regular file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_EQ(LookForFile(c.path.c_str(), &why), c.look);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(FileExists(c.path.c_str()), c.look == FileLook::kFound ? 1 : 0);
    }
    EXPECT_EQ(LookForFile(nullptr), FileLook::kNoAnswer);
}

TEST_F(FileUtilFiles, ChecksumsAgainstZlib) {
    EXPECT_EQ(CheckSumPDB(""), 1u);
    EXPECT_EQ(CheckSumPDB(nullptr), 1u);
    EXPECT_EQ(CheckSumPDB((dir_ + "/none").c_str()), 1u);
    EXPECT_EQ(CheckSumPDB(Write("a.txt", "a").c_str()), 0x00620062u);
    std::string big;
    for (int i = 0; i < 5000; ++i)
        big += static_cast<char>(i * 7);
    const uLong want =
        adler32(adler32(0, Z_NULL, 0), reinterpret_cast<const Bytef *>(big.data()), big.size());
    EXPECT_EQ(CheckSumPDB(Write("big.bin", big).c_str()), static_cast<u32>(want));
}

TEST_F(FileUtilFiles, GzipRoundTrip) {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "ATOM  " + std::to_string(i) + "\n";
    const std::string src = Write("src.pdb", text);
    const std::string gz = dir_ + "/src.pdb.gz";
    EXPECT_EQ(compressFile(src.c_str(), gz.c_str()), 1);
    EXPECT_EQ(uncompressFile(gz.c_str(), "back.pdb", 1), 0);
    EXPECT_EQ(std::string(gPathAndFilename), dir_ + "/back.pdb");
    EXPECT_EQ(Read(dir_ + "/back.pdb"), text);
    EXPECT_EQ(compressFile((dir_ + "/nothere").c_str(), gz.c_str()), -1);
    EXPECT_EQ(uncompressFile((dir_ + "/nothere.gz").c_str(), "x.pdb", 1), 1);
}

TEST_F(FileUtilFiles, DamagedGzipLeavesNoFileAndKeepsAGoodOne) {
    std::string text(20000, 'q');
    const std::string src = Write("src.pdb", text);
    const std::string gz = dir_ + "/src.gz";
    ASSERT_EQ(compressFile(src.c_str(), gz.c_str()), 1);
    std::string bytes = Read(gz);
    Write("cut.gz", bytes.substr(0, bytes.size() / 2));
    Write("out.pdb", "good old content");
    EXPECT_EQ(uncompressFile((dir_ + "/cut.gz").c_str(), "out.pdb", 1), 1);
    EXPECT_EQ(Read(dir_ + "/out.pdb"), "good old content");
}

// What a test clock does at its n-th reading by a long job (every reading is a second on).
i64 gClockMs = 0;
int gClockReadings = 0;
int gClockActAt = 0;
void (*gClockAction)() = nullptr;
i64 ActingClock() {
    if (++gClockReadings == gClockActAt && gClockAction) gClockAction();
    return gClockMs += 1000;
}

// Every expansion of a gzip file is bounded: past its limit, on Esc and on a quit signal it
// stops, leaves nothing of its own and keeps the file it would have replaced. The bomb
// fixture is 27 KB that expand to 8 MB.
TEST_F(FileUtilFiles, AnExpansionStopsAtItsLimitOnEscAndOnAQuitSignal) {
    const std::string bomb = std::string(ORMEX_FIXTURES) + "/pdb/cases/bomb.pdb.gz";
    InstallQuitSignalHandlers();
    const struct {
        const char *what;
        u64 limit;
        void (*before)();
        void (*atThirdReading)();
        DocumentProblem problem;
    } cases[] = {
        {"past its limit", 1u << 20, nullptr, nullptr, DocumentProblem::kTooLarge},
        {"Esc", 0, [] { headless::QueueKey(static_cast<char>(kEscapeCharCode)); }, nullptr,
         DocumentProblem::kStopped},
        {"quit signal", 0, nullptr, [] { std::raise(SIGTERM); }, DocumentProblem::kStopped},
        {"whole", 8u << 20, nullptr, nullptr, DocumentProblem::kNone},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = Write("out.pdb", "good old content");
        gClockReadings = 0;
        gClockActAt = 3;
        gClockAction = c.atThirdReading;
        SetLongJobClock(&ActingClock);
        if (c.before) c.before();
        EXPECT_EQ(ExpandGzipFile(bomb.c_str(), "out.pdb", 1, c.limit), c.problem);
        SetLongJobClock(nullptr);
        ClearQuitSignal();
        EXPECT_EQ(std::string(gPathAndFilename), out);
        if (c.problem == DocumentProblem::kNone)
            EXPECT_EQ(Read(out).size(), 8000328u);
        else
            EXPECT_EQ(Read(out), "good old content");
        std::vector<std::string> left;
        for (const auto &e : std::filesystem::directory_iterator(dir_))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"out.pdb"});
        EXPECT_EQ(ProgressBar.window, nullptr);
    }
    std::signal(SIGTERM, SIG_DFL);
    // The copy of a gzip text shown in a window is held to the limit of documents.
    gMaxExpandedFileMB = 1;
    EXPECT_EQ(uncompressFile(bomb.c_str(), "text.asc", 1), 1);
    EXPECT_EQ(Read(dir_ + "/text.asc"), "<missing>");
    EXPECT_EQ(DocumentProblemText(DocumentFile{"", false, DocumentProblem::kStopped, ""}, "a.gz"),
              "The expansion of a.gz was stopped: it was not opened.");
}

TEST_F(FileUtilFiles, UncompressTakesOnlyAPlainFileName) {
    const std::string src = Write("s.txt", "abc");
    const std::string gz = dir_ + "/s.gz";
    ASSERT_EQ(compressFile(src.c_str(), gz.c_str()), 1);
    EXPECT_EQ(uncompressFile(gz.c_str(), "../escape.txt", 1), 1);
    EXPECT_EQ(uncompressFile(gz.c_str(), "..", 1), 1);
    EXPECT_EQ(uncompressFile(gz.c_str(), "", 1), 1);
}

// Whole files are read only from regular files: a named pipe (which would wait for a writer)
// and a device (which never ends) are refused at once with the reason; a file past the
// limit is refused with its size.
TEST_F(FileUtilFiles, ReadWholeFileReadsRegularFilesOnly) {
    const std::string pipe = dir_ + "/pipe.txt";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string file = Write("five.txt", "12345");
    const struct {
        const char *what;
        std::string path;
        std::size_t limit;
        bool read;
        std::string why;
    } cases[] = {
        {"a file", file, 100, true, ""},
        {"a named pipe", pipe, 100, false, "not a regular file"},
        {"a device", "/dev/zero", 100, false, "not a regular file"},
        {"a folder", dir_, 100, false, "not a regular file"},
        {"nothing there", dir_ + "/none", 100, false, std::strerror(ENOENT)},
        {"no name", "", 100, false, "no file was named"},
        {"past the limit", file, 4, false, "it holds more than 4 bytes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string out, why;
        EXPECT_EQ(ReadWholeFile(c.path.c_str(), out, c.limit, &why), c.read);
        EXPECT_EQ(why, c.why);
        if (c.read) {
            EXPECT_EQ(out, "12345");
        }
    }
}

// A note about a document names the file and says why, always: a temporary folder whose path
// leaves no room for the expanded file's name (a long home) gives that reason, in the one
// note of the opening, and no message of its own; an empty path or reason is never shown.
TEST_F(FileUtilFiles, ADocumentNoteNeverHasAnEmptyPathOrReason) {
    const std::string src = Write("doc.txt", "ATOM\n");
    const std::string gz = dir_ + "/doc.pdb.gz";
    ASSERT_EQ(compressFile(src.c_str(), gz.c_str()), 1);
    // A temporary folder of 1,015 characters: "/tmpunzip.pdb" does not fit after it.
    std::string deep = dir_;
    while (deep.size() + 201 < 1015)
        deep += "/" + std::string(200, 'd');
    deep += "/" + std::string(1015 - deep.size() - 1, 'e');
    ASSERT_EQ(deep.size(), 1015u);
    std::filesystem::create_directories(deep);
    SetFolderPath(kFolderTemp, deep.c_str());
    headless::ResetHeadless();
    const DocumentFile doc = PrepareDocument(gz.c_str(), "tmpunzip.pdb");
    SetFolderPath(kFolderTemp, dir_.c_str());
    EXPECT_EQ(doc.problem, DocumentProblem::kCannotExpand);
    const std::string note = DocumentProblemText(doc, gz.c_str());
    EXPECT_EQ(note, gz +
                        " cannot be expanded into the temporary folder: the expanded file's path " +
                        PathForNote(deep + "/tmpunzip.pdb") +
                        " would be too long (1028 characters; at most 1023 fit).");
    EXPECT_TRUE(headless::Messages().empty());
    // Whatever a caller hands in, the note has a path and a reason.
    for (DocumentProblem problem : {DocumentProblem::kMissing, DocumentProblem::kCannotOpen,
                                    DocumentProblem::kCannotExpand}) {
        const DocumentFile empty{"", false, problem, ""};
        EXPECT_EQ(DocumentProblemText(empty, ""), "Cannot open file: no file was named.");
        const std::string said = DocumentProblemText(empty, "a.gz");
        EXPECT_EQ(said.find(": ."), std::string::npos) << said;
        EXPECT_EQ(said.find("()"), std::string::npos) << said;
        EXPECT_NE(said.find("the system gave no reason"), std::string::npos) << said;
    }
    const DocumentFile unnamed = PrepareDocument("", "tmpunzip.pdb");
    EXPECT_EQ(unnamed.reason, "no file was named");
}

// A name joined to a folder lies inside it by its real path, not by its spelling: a link
// inside the folder that points elsewhere leads out of it, for a file that is there as for
// a new file made through it; a link that points back inside stays inside.
TEST_F(FileUtilFiles, ANameInsideAFolderIsJudgedByItsRealPath) {
    namespace fs = std::filesystem;
    const std::string folder = dir_ + "/usr";
    const std::string outside = dir_ + "/outside";
    fs::create_directories(folder + "/sub");
    fs::create_directories(outside);
    Write("usr/kept.pdb", "x");
    Write("outside/there.pdb", "x");
    fs::create_directory_symlink(outside, folder + "/esc");
    fs::create_directory_symlink("sub", folder + "/in");
    fs::create_directory_symlink("..", folder + "/up");
    fs::create_symlink(outside + "/new.pdb", folder + "/dangling_out.pdb");
    fs::create_symlink("sub/new.pdb", folder + "/dangling_in.pdb");
    fs::create_symlink("kept.pdb", folder + "/link_in.pdb");
    fs::create_symlink("loop.pdb", folder + "/loop.pdb");
    // The folder named through a link of its own: its real path is the same.
    fs::create_directory_symlink(folder, dir_ + "/usr_link");
    const std::string realOutside = fs::canonical(outside).string();
    const std::string realFolder = fs::canonical(folder).string();
    const std::string leads = ", outside the folder " + realFolder;
    const struct {
        std::string folder, name;
        bool inside;
        std::string why;
    } cases[] = {
        {folder, "kept.pdb", true, ""},
        {folder, "new.pdb", true, ""},
        {folder, "sub/new.pdb", true, ""},
        {folder, "missing/deeper/new.pdb", true, ""},
        {folder, "in/new.pdb", true, ""},
        {folder, "link_in.pdb", true, ""},
        {folder, "dangling_in.pdb", true, ""},
        {dir_ + "/usr_link", "sub/new.pdb", true, ""},
        {folder, "esc/there.pdb", false, "it leads to " + realOutside + "/there.pdb" + leads},
        {folder, "esc/leak.pdb", false, "it leads to " + realOutside + "/leak.pdb" + leads},
        {folder, "dangling_out.pdb", false, "it leads to " + realOutside + "/new.pdb" + leads},
        {folder, "up/outside/x.pdb", false, "it leads to " + realOutside + "/x.pdb" + leads},
        {folder, ".", false, "it is the folder itself"},
        {folder, "loop.pdb", false, std::strerror(ELOOP)},
        {folder, "kept.pdb/x", false, std::strerror(ENOTDIR)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(PathLeadsInsideFolder(c.folder, c.folder + "/" + c.name, &why), c.inside);
        EXPECT_EQ(why, c.why);
    }
}

TEST_F(FileUtilFiles, LocationFromFullPath) {
    const std::string p = Write("loc.pdb", "x");
    i16 vol = 7;
    u32 dir = 99;
    unsigned char name[256] = {};
    EXPECT_EQ(LocationFromFullPath(static_cast<i16>(p.size()), p.c_str(), &vol, &dir, name), 0);
    EXPECT_EQ(dir, static_cast<u32>(kFolderTemp));
    EXPECT_EQ(name[0], 7);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(name + 1), 7), "loc.pdb");
    unsigned char untouched[256] = {3, 'a', 'b', 'c'};
    EXPECT_EQ(LocationFromFullPath(static_cast<i16>(p.size() + 1), (p + "z").c_str(), &vol, &dir,
                                   untouched),
              -43);
    EXPECT_EQ(untouched[0], 3);
    EXPECT_EQ(SetOSX_Creator(p.c_str()), 0);
    EXPECT_EQ(SetOSX_Creator((p + "z").c_str()), -43);
}

TEST(SafeRealloc, FailureLeavesTheBlock) {
    int *p = static_cast<int *>(std::malloc(4 * sizeof(int)));
    p[0] = 42;
#ifndef __SANITIZE_ADDRESS__ // the sanitizer's allocator stops on impossible sizes
    int *keep = p;
    EXPECT_EQ(safe_realloc(&p, static_cast<size_t>(-1) / 2), nullptr);
    EXPECT_EQ(p, keep);
    EXPECT_EQ(p[0], 42);
#endif
    ASSERT_NE(safe_realloc(&p, 1000 * sizeof(int)), nullptr);
    EXPECT_EQ(p[0], 42);
    std::free(p);
}

} // namespace
} // namespace ormex
