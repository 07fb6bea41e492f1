// Notes about files name the file and the reason. A user whose home folder has about 1,010
// characters has every file of usrstuff beyond the path buffers: the whole program, started
// on a structure and quit, names each of those files (shortened in its middle) with the
// length that makes it too long, never an empty path or a bare "The file name is too long";
// a settings dialog's save says which file it could not write. A save that fails names the
// file and the system's reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/files.h"
#include "app_fixtures.h"
#include "core/fileutil.h"
#include "core/write_failures.h"
#include "platform/headless/headless.h"
#include "prefs/prefs.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;

// A folder of `length` characters under `base`, made of nested names of at most 200.
std::string LongFolder(const std::string &base, std::size_t length) {
    std::string at = base;
    char letter = 'a';
    while (at.size() < length) {
        const std::size_t part = std::min<std::size_t>(200, length - at.size() - 1);
        at += "/" + std::string(part, letter);
        letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
    }
    fs::create_directories(at);
    return at;
}

// The run with the user's folders under HOME (no ORMEX_HOME): the installation data is the
// build's, the temporary folder a private one. The environment is put back after.
class FileNotesTest : public InstallationTest {
  protected:
    FileNotesTest() : InstallationTest("filenotes") {}
    void SetUp() override {
        InstallationTest::SetUp();
        if (IsSkipped()) return;
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
            const char *v = std::getenv(name);
            saved_.push_back({name, v ? v : "", v != nullptr});
        }
        fs::create_directories(app_ / "runtime");
        home_ = LongFolder((app_ / "home").string(), 1010);
        setenv("HOME", home_.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        setenv("XDG_RUNTIME_DIR", (app_ / "runtime").c_str(), 1);
        unsetenv("ORMEX_HOME");
    }
    void TearDown() override {
        for (const Saved &s : saved_) {
            if (s.had)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
        InstallationTest::TearDown();
    }
    // The file of usrstuff as the run names it.
    std::string UserFile(const char *name) const {
        return home_ + "/.config/ormex/usrstuff/" + name;
    }
    struct Saved {
        const char *name;
        std::string value;
        bool had;
    };
    std::vector<Saved> saved_;
    std::string home_;
};

// The notes of `said` that name `file` (its last component) with the length of its path.
std::vector<std::string> NotesNaming(const std::vector<std::string> &said,
                                     const std::string &path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string length = "(" + std::to_string(path.size()) + " characters; at most 1023 fit)";
    std::vector<std::string> found;
    for (const std::string &s : said)
        if (s.find("/" + name) != std::string::npos && s.find(length) != std::string::npos)
            found.push_back(s);
    return found;
}

TEST_F(FileNotesTest, AVeryLongHomeGivesNotesThatNameEachFileAndWhy) {
    ASSERT_EQ(home_.size(), 1010u);
    const fs::path doc = app_ / "mini.pdb";
    fs::copy_file(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb", doc);
    // The recent-files list cannot be written: the run fails.
    EXPECT_EQ(Run({"--headless", doc.string()}), 1);
    const std::vector<std::string> said = headless::Messages();
    // Each note names its file from the beginning of the home folder to the file's name.
    const std::string homeStart = home_.substr(0, 40);
    for (const std::string &s : said) {
        EXPECT_NE(s, kFileNameTooLong);
        EXPECT_EQ(s.find(" in :"), std::string::npos) << s;
        EXPECT_NE(s, "Cannot save Prefs");
        if (s.find("too long") != std::string::npos) {
            EXPECT_NE(s.find(homeStart), std::string::npos) << s;
        }
    }
    const struct {
        const char *file;
        std::string begins; // the note's first words
        std::string ends;
    } notes[] = {
        {"Default.prf", "The preferences cannot be read or saved in ",
         ". The factory settings are used."},
        {"atm_radius.txt", std::string(kFileNameTooLong) + ": ", ")."},
        {"recfiles.ini", "The list of recent files could not be saved in ",
         "; the files opened in this run are not added to it."},
    };
    for (const auto &n : notes) {
        const std::vector<std::string> found = NotesNaming(said, UserFile(n.file));
        bool matched = false;
        for (const std::string &s : found)
            matched = matched || (s.rfind(n.begins, 0) == 0 && s.size() >= n.ends.size() &&
                                  s.compare(s.size() - n.ends.size(), n.ends.size(), n.ends) == 0);
        EXPECT_TRUE(matched) << n.file << ": " << ::testing::PrintToString(said);
        // Shortened in its middle: the note is far shorter than the path.
        for (const std::string &s : found)
            EXPECT_LT(s.size(), 400u) << s;
    }
}

// After a settings dialog the preferences are saved to usrstuff: when that cannot be done,
// the note names the file and why, and the failed write is noted.
TEST_F(FileNotesTest, ASettingsSaveThatCannotBeWrittenNamesTheFileAndWhy) {
    const std::string usr = LongFolder((app_ / "usr").string(), 1015);
    SetFolderPath(kFolderUsrStuff, usr.c_str());
    gUsrStuffParID = kFolderUsrStuff;
    ClearFailedWrites();
    SavePrefsToDefault();
    const std::string path = usr + "/Default.prf";
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(headless::Messages()[0].rfind("Cannot save Prefs in " + usr.substr(0, 40), 0), 0u)
        << headless::Messages()[0];
    EXPECT_EQ(NotesNaming(headless::Messages(), path).size(), 1u) << headless::Messages()[0];
    EXPECT_TRUE(AnyWriteFailed());
    // A folder that is not there: the system's reason.
    const fs::path missing = app_ / "gone";
    SetFolderPath(kFolderUsrStuff, missing.c_str());
    SavePrefsToDefault();
    ASSERT_EQ(headless::Messages().size(), 2u);
    EXPECT_EQ(headless::Messages()[1], "Cannot save Prefs in " +
                                           (missing / "Default.prf").string() + ": " +
                                           std::strerror(ENOENT) + ".");
}

} // namespace
} // namespace ormex
