// The program's own preferences file is read, written and set aside only where the program
// may replace it: another user's file that cannot be read is left as it is (a run as root
// with a user's folder), a link of another user's out of the folder is neither read nor
// written, while a link inside the folder to the running user's damaged file is followed and
// that file set aside.
#include "prefs/prefs.h"
#include "prefs_test_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace ormex {
namespace {

namespace fs = std::filesystem;

class PrefsOwnFile : public test::PrefsFixture {
  protected:
    static constexpr uid_t kOrdinaryUser = 65534;
};

TEST_F(PrefsOwnFile, AnotherUsersUnreadableFileIsLeftAndNothingIsWrittenThere) {
    if (geteuid() != 0) GTEST_SKIP() << "a file of another user is made by root only";
    const std::string path = PathOf("Default.prf");
    test::WriteAll(path, "not preferences\n");
    ASSERT_EQ(chown(path.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    std::string notice;
    EXPECT_EQ(ReadOrCreatePrefs(path.c_str(), &notice), 1u);
    EXPECT_EQ(notice, "The preferences file " + path +
                          " could not be read and is left as it is: it is not the running "
                          "user's own file. The factory settings are used, and nothing is "
                          "written there in this run.");
    errno = 0;
    EXPECT_EQ(DoSavePrefs(path.c_str()), 1u);
    EXPECT_EQ(CannotSavePrefsNote(path, errno),
              "Cannot save Prefs in " + path +
                  ": it was left as it is at start (it could not be read, and it is not the "
                  "running user's own file).");
    EXPECT_EQ(test::ReadAll(path), "not preferences\n");
    EXPECT_FALSE(fs::exists(path + ".bak"));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOrdinaryUser);
    // Another file is the user's choice: written as ever.
    EXPECT_EQ(DoSavePrefs(PathOf("other.prf").c_str()), 0u);
}

TEST_F(PrefsOwnFile, ALinkOfAnotherUserOutOfTheFolderIsNeitherReadNorWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user is made by root only";
    const std::string outside = PathOf("outside.prf");
    gRockStep = 4.25;
    ASSERT_EQ(DoSavePrefs(outside.c_str()), 0u);
    const std::string saved = test::ReadAll(outside);
    ResetAllGlobals();
    fs::create_directories(PathOf("usrstuff"));
    const std::string link = PathOf("usrstuff/Default.prf");
    fs::create_symlink("../outside.prf", link);
    ASSERT_EQ(lchown(link.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    std::string notice;
    EXPECT_EQ(ReadOrCreatePrefs(link.c_str(), &notice), 1u);
    EXPECT_NE(notice.find("The preferences file " + link +
                          " is left as it is: it leads out of "
                          "the folder " +
                          PathOf("usrstuff") + " through the link " + link +
                          ", which is not the running user's own."),
              std::string::npos)
        << notice;
    EXPECT_NE(gRockStep, 4.25) << "the file outside was not read";
    gRockStep = 2;
    EXPECT_EQ(DoSavePrefs(link.c_str()), 1u);
    EXPECT_EQ(test::ReadAll(outside), saved);
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(PrefsOwnFile, ALinkInsideTheFolderToADamagedFileHasThatFileSetAside) {
    fs::create_directories(PathOf("kept"));
    const std::string real = PathOf("kept/mine.prf");
    test::WriteAll(real, "not preferences\n");
    const std::string link = PathOf("Default.prf");
    fs::create_symlink("kept/mine.prf", link);
    std::string notice;
    EXPECT_EQ(ReadOrCreatePrefs(link.c_str(), &notice), 1u);
    EXPECT_NE(notice.find("it was kept as \"mine.prf.bak\""), std::string::npos) << notice;
    EXPECT_EQ(test::ReadAll(PathOf("kept/mine.prf.bak")), "not preferences\n");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadPrefs(real.c_str()), 0u) << "the new file holds the factory settings";
    EXPECT_EQ(DoSavePrefs(link.c_str()), 0u);
}

// A damaged file whose aside name is taken by what the program may not replace (a named
// pipe, a folder) is left as it is, and so is what stands at that name: the factory settings
// are used, the notice names the aside name and what it is, and nothing is written in this
// run.
TEST_F(PrefsOwnFile, ADamagedFileWhoseAsideNameIsTakenIsLeftAsItIs) {
    const struct {
        const char *what;
        bool fifo;
    } cases[] = {{"a named pipe", true}, {"a folder", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ResetAllGlobals();
        const std::string path = PathOf("Default.prf");
        const std::string aside = path + ".bak";
        fs::remove_all(aside);
        test::WriteAll(path, "not preferences\n");
        if (c.fifo) {
            ASSERT_EQ(mkfifo(aside.c_str(), 0600), 0);
        } else {
            fs::create_directory(aside);
        }
        std::string notice;
        EXPECT_EQ(ReadOrCreatePrefs(path.c_str(), &notice), 1u);
        EXPECT_EQ(notice, "The preferences file " + path +
                              " could not be read and is left as it is: it cannot be kept as " +
                              aside + ", which is " + c.what +
                              ". The factory settings are used, and nothing is written there "
                              "in this run.");
        EXPECT_EQ(DoSavePrefs(path.c_str()), 1u);
        EXPECT_EQ(test::ReadAll(path), "not preferences\n");
        EXPECT_EQ(c.fifo ? fs::is_fifo(aside) : fs::is_directory(aside), true);
        EXPECT_FALSE(PrefsChangedSinceSaved()) << "the run starts from the factory settings";
    }
}

} // namespace
} // namespace ormex
