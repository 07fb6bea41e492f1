// The open and save dialogs, and saving through a temporary file: a failing writer leaves
// the old file whole.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/files.h"
#include "core/fileutil.h"
#include "core/write_failures.h"
#include "frame_fixture.h"

namespace fs = std::filesystem;

namespace ormex {
namespace {

// A file that cannot be opened reads as an empty string, so comparing the result with expected
// content also fails when the file is gone.
std::string Read(const fs::path &p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Gives each test a folder of its own under /tmp, made in SetUp and deleted with its content in
// TearDown, so a count of its entries shows exactly what the test and the code under test left
// there.
class FilesTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        char tmpl[] = "/tmp/ormex-files-XXXXXX";
        // mkdtemp writes the generated name over the X characters, so the template has to be a
        // writable array and dir_ is set from it only after the call.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        fs::remove_all(dir_);
        FrameTest::TearDown();
    }
    // Counts direct entries only, without going into subfolders. With one target file in the
    // folder, a temporary file left beside it would make this 2.
    size_t Entries() const {
        size_t n = 0;
        for (const auto &e : fs::directory_iterator(dir_))
            n += e.exists() ? 1 : 0;
        return n;
    }
    fs::path dir_;
};

// A writer that succeeds: 0 is the success result. The unnamed stream is closed at the end of its
// statement, so the content has been flushed before the function returns.
int WriteHello(const char *path) {
    std::ofstream(path) << "new content\n";
    return 0;
}

// Leaves partial content behind before reporting failure with 1, so a test would find "half" in
// the target if the writer had been given the real file.
int FailHalfway(const char *path) {
    std::ofstream(path) << "half";
    return 1;
}

TEST_F(FilesTest, AFailingWriterLeavesTheOldFileWholeAndNoTemporaryFile) {
    const fs::path target = dir_ / "model.pdb";
    std::ofstream(target) << "old content\n";
    EXPECT_EQ(WriteThroughTemporary(target.string(), FailHalfway), 1u);
    EXPECT_EQ(Read(target), "old content\n");
    EXPECT_EQ(Entries(), 1u);
    EXPECT_EQ(WriteThroughTemporary(target.string(), WriteHello), 0u);
    EXPECT_EQ(Read(target), "new content\n");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(FilesTest, TheReplacedFileKeepsItsMode) {
    const fs::path target = dir_ / "script.txt";
    std::ofstream(target) << "old\n";
    // The execute bit is what makes this check telling: a file newly created through a stream
    // never has it, so it can only come from the mode of the replaced file.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
    ASSERT_EQ(WriteThroughTemporary(target.string(), WriteHello), 0u);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
}

// A failing writer gives 2 here, where WriteThroughTemporary gives 1; SaveFileThrough keeps 1 for
// a cancelled dialog.
TEST_F(FilesTest, TheSaveDialogWithAFailingWriterKeepsTheChosenFile) {
    const fs::path target = dir_ / "layer.pdb";
    std::ofstream(target) << "ATOM old\n";
    headless::AnswerSaveFile(target.string());
    EXPECT_EQ(SaveFileThrough(0, FailHalfway), 2u);
    EXPECT_EQ(Read(target), "ATOM old\n");
    headless::AnswerSaveFile(target.string());
    EXPECT_EQ(SaveFileThrough(0, WriteHello), 0u);
    EXPECT_EQ(Read(target), "new content\n");
    EXPECT_STREQ(gPathAndFilename, target.c_str());
    EXPECT_TRUE(headless::Failures().empty());
}

// A file that cannot be made (a missing folder; a read-only one: by its mode when the tests
// do not run as root, who may write anywhere, else a file system mounted read-only) is said,
// noted as a failed write and nothing is written.
TEST_F(FilesTest, SavesIntoAFolderThatCannotTakeTheFileAreSaidAndNoted) {
    std::vector<fs::path> folders = {dir_ / "missing"};
    const fs::path locked = dir_ / "read-only";
    fs::create_directory(locked);
    bool mounted = false;
    // Root is not stopped by mode bits, so under root the folder is covered by a read-only tmpfs
    // instead. If that mount fails, the folder is not added and only the missing one is tried.
    if (geteuid() != 0) {
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        folders.push_back(locked);
    } else if (std::system(
                   ("mount -t tmpfs -o ro,size=16k tmpfs '" + locked.string() + "' 2>/dev/null")
                       .c_str()) == 0) {
        mounted = true;
        folders.push_back(locked);
    }
    // The destructor unmounts even when an ASSERT leaves the test early, and it runs before
    // TearDown, whose remove_all could not delete a folder that is still a mount point.
    struct Unmount {
        bool on;
        fs::path at;
        ~Unmount() {
            if (on) std::system(("umount '" + at.string() + "'").c_str());
        }
    } unmount{mounted, locked};
    for (const fs::path &folder : folders) {
        SCOPED_TRACE(folder.string());
        const fs::path target = folder / "layer.pdb";
        // The note names the file and the system's reason.
        const int error = folder == dir_ / "missing" ? ENOENT : mounted ? EROFS : EACCES;
        // For the missing folder the whole note becomes "Cannot create file", a space, the path
        // ending in missing/layer.pdb, then ": No such file or directory."
        const std::string why = std::string(": ") + std::strerror(error) + ".";
        // One way of saving, with the result and first words expected from it. The lambdas capture
        // nothing, which lets them convert to the plain function pointer; the target is therefore
        // passed as an argument.
        struct Route {
            const char *name;
            u32 (*save)(const fs::path &target);
            u32 result;
            const char *message;
        };
        const Route routes[] = {
            {"through a temporary file",
             [](const fs::path &t) {
                 headless::AnswerSaveFile(t.string());
                 return SaveFileThrough(0, WriteHello);
             },
             2, "Cannot create file"},
            {"through a temporary file, own message",
             [](const fs::path &t) {
                 headless::AnswerSaveFile(t.string());
                 return SaveFileThrough(3, WriteHello, "Cannot save Prefs in");
             },
             2, "Cannot save Prefs in"},
            {"the chosen file made first",
             [](const fs::path &t) {
                 headless::AnswerSaveFile(t.string());
                 return SaveFile(5);
             },
             1, "Cannot create file"},
        };
        for (const Route &r : routes) {
            SCOPED_TRACE(r.name);
            // Messages and the failed-write note outlast a call, so both are cleared for each
            // route; otherwise an earlier route's failure could satisfy the checks below.
            ClearFailedWrites();
            headless::ResetHeadless();
            headless::SetMessageStream(nullptr);
            EXPECT_EQ(r.save(target), r.result);
            ASSERT_EQ(headless::Messages().size(), 1u);
            // The parentheses build a std::string first; r.message and " " are both plain
            // character arrays or pointers and could not be added to each other.
            EXPECT_EQ(headless::Messages()[0], r.message + (" " + target.string()) + why);
            EXPECT_TRUE(AnyWriteFailed());
            EXPECT_FALSE(fs::exists(target));
            // After a failed save the shared path buffer is empty, so it does not name a file that
            // was never made.
            EXPECT_STREQ(gPathAndFilename, "");
        }
    }
    // A writer that fails has said why itself: nothing more is said, the failure is noted.
    ClearFailedWrites();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    headless::AnswerSaveFile((dir_ / "half.pdb").string());
    EXPECT_EQ(SaveFileThrough(0, FailHalfway), 2u);
    EXPECT_TRUE(headless::Messages().empty());
    EXPECT_TRUE(AnyWriteFailed());
    // Cancelling is no failure.
    ClearFailedWrites();
    headless::AnswerSaveFile("");
    EXPECT_EQ(SaveFileThrough(0, WriteHello), 1u);
    EXPECT_FALSE(AnyWriteFailed());
}

// SaveFile only makes sure that the chosen file exists: old content survives, and a new file
// starts with 0 bytes.
TEST_F(FilesTest, SaveFileNeverEmptiesAnExistingFileAndCreatesANewOne) {
    const fs::path old = dir_ / "old.txt";
    std::ofstream(old) << "keep me\n";
    headless::AnswerSaveFile(old.string());
    EXPECT_EQ(SaveFile(5), 0u);
    EXPECT_STREQ(gPathAndFilename, old.c_str());
    EXPECT_EQ(Read(old), "keep me\n");
    const fs::path fresh = dir_ / "new.txt";
    headless::AnswerSaveFile(fresh.string());
    EXPECT_EQ(SaveFile(5), 0u);
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_EQ(fs::file_size(fresh), 0u);
}

TEST_F(FilesTest, CancelledDialogsAnswerOneAndLeaveTheBufferEmpty) {
    // Filled beforehand so that an empty buffer afterwards shows that the cancelled dialog cleared
    // it.
    std::snprintf(gPathAndFilename, kPathMax, "%s", "/some/previous/path");
    headless::AnswerOpenFile("");
    u32 size = 77;
    EXPECT_EQ(Open_File(1, 0, &size), 1u);
    EXPECT_EQ(gPathAndFilename[0], 0);
    headless::AnswerSaveFile("");
    EXPECT_EQ(SaveFile(0), 1u);
    EXPECT_EQ(gPathAndFilename[0], 0);
    EXPECT_EQ(Entries(), 0u);
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(FilesTest, OpenFileReportsTheSizeWithAndWithoutTheDialog) {
    const fs::path p = dir_ / "five.txt";
    std::ofstream(p) << "12345";
    headless::AnswerOpenFile(p.string());
    u32 size = 0;
    EXPECT_EQ(Open_File(1, 0, &size), 0u);
    EXPECT_EQ(size, 5u);
    EXPECT_STREQ(gPathAndFilename, p.c_str());
    // Reset so that the second 5 must come from the second call. That call shows no dialog and
    // depends on the path the first one left in gPathAndFilename.
    size = 0;
    EXPECT_EQ(Open_File(0, 0, &size), 0u); // the path already in the buffer
    EXPECT_EQ(size, 5u);
}

// Each open chooser carries its title and lists the files of its kind first: a structure
// file, a sequence, a compound; a script or any other file is chosen among all files.
TEST_F(FilesTest, EachOpenChooserIsTitledAndFilteredForWhatItOpens) {
    // The listed extensions must all be in the first filter, which may hold others too, in any
    // order.
    struct Case {
        u32 kind;
        const char *title;
        std::vector<std::string> extensions; // among the first filter's; none: no filter
    };
    const Case cases[] = {
        {kOpenStructureKind, "Open", {"pdb", "ent", "pdb.gz", "ent.gz"}},
        {kOpenSequenceKind, "Open", {"fasta", "fa", "seq"}},
        {kOpenMolKind, "Open", {"mol", "sdf", "sdf.gz"}},
        {kOpenScriptKind, "Run Script", {}},
        {kOpenAnyKind, "Open", {}},
    };
    for (const Case &c : cases) {
        // Cancelling is enough here, since the chooser is recorded when shown and no file has to
        // exist.
        headless::AnswerOpenFile("");
        u32 size = 0;
        EXPECT_EQ(Open_File(1, c.kind, &size), 1u);
        ASSERT_FALSE(headless::OpenChoosersShown().empty());
        // The record grows with each chooser, so the last entry belongs to this case.
        const headless::OpenChooserShown &shown = headless::OpenChoosersShown().back();
        EXPECT_EQ(shown.title, c.title) << c.kind;
        if (c.extensions.empty()) {
            EXPECT_TRUE(shown.filters.empty()) << c.kind;
            continue;
        }
        ASSERT_FALSE(shown.filters.empty()) << c.kind;
        const std::vector<std::string> &have = shown.filters[0].extensions;
        for (const std::string &e : c.extensions)
            EXPECT_NE(std::find(have.begin(), have.end(), e), have.end()) << c.kind << " " << e;
    }
    EXPECT_TRUE(headless::Failures().empty());
}

} // namespace
} // namespace ormex
