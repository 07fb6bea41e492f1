// The way to the program's own folders: a link is followed only when it is the running
// user's or root's, a folder held by another user is said, and what a run as root makes in a
// folder of another user becomes that user's; the program's own files take the same way and
// keep their aside name to what they may replace.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/own_folder.h"
#include "platform/regular_file.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;

// The other user of the cases that need root to make another user's link or folder.
constexpr uid_t kOtherUser = 65534;

class OwnFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ormex-ownfolder-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    static void GiveTo(const fs::path &p, uid_t user) {
        ASSERT_EQ(lchown(p.c_str(), user, user), 0) << p;
    }
    fs::path dir_;
};

TEST_F(OwnFolderTest, AWayIsWalkedAlongTheLinksOfTheRunningUserAndRootOnly) {
    const bool root = geteuid() == 0;
    fs::create_directories(dir_ / "real/inner");
    fs::create_directories(dir_ / "held");
    struct Case {
        const char *what;
        std::function<void()> make;
        std::string path;        // below dir_
        std::string refusedLink; // below dir_, "" for none
        std::vector<std::string> missing;
        bool othersHoldIt;
        bool needsRoot;
    } cases[] = {
        {"a folder", [] {}, "real/inner", "", {}, false, false},
        {"the running user's link on the way",
         [this] { fs::create_directory_symlink("real", dir_ / "mine"); },
         "mine/inner",
         "",
         {},
         false,
         false},
        {"missing folders below a link",
         [] {},
         "mine/new/deeper",
         "",
         {"new", "deeper"},
         false,
         false},
        {"another user's link on the way",
         [this] {
             fs::create_directory_symlink(dir_ / "real", dir_ / "theirs");
             GiveTo(dir_ / "theirs", kOtherUser);
         },
         "theirs/inner",
         "theirs",
         {},
         false,
         true},
        {"another user's link at the end", [] {}, "theirs", "theirs", {}, false, true},
        {"another user's link in a link's text",
         [this] { fs::create_directory_symlink("theirs/inner", dir_ / "chain"); },
         "chain",
         "theirs",
         {},
         false,
         true},
        {"a folder of another user that holds it",
         [this] {
             fs::create_directories(dir_ / "held/in");
             GiveTo(dir_ / "held", kOtherUser);
         },
         "held/in",
         "",
         {},
         true,
         true},
        {"a folder of another user itself", [] {}, "held", "", {}, false, true},
        {"a missing folder in a folder of another user",
         [] {},
         "held/new",
         "",
         {"new"},
         true,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) continue;
        c.make();
        const FolderWay way = WalkToOwnFolder((dir_ / c.path).string());
        EXPECT_EQ(way.error, 0) << std::strerror(way.error);
        EXPECT_EQ(way.refusedLink, c.refusedLink.empty() ? "" : (dir_ / c.refusedLink).string());
        EXPECT_EQ(way.missing, c.missing);
        EXPECT_EQ(way.othersHoldIt, c.othersHoldIt);
        EXPECT_EQ(way.reached.Get() >= 0, c.refusedLink.empty());
        std::string why;
        const OwnedFd opened(OpenOwnFolder((dir_ / c.path).string(), &why));
        EXPECT_EQ(opened.Get() >= 0, c.refusedLink.empty() && c.missing.empty()) << why;
        if (!c.refusedLink.empty()) {
            EXPECT_EQ(why, "it is reached through the link " + (dir_ / c.refusedLink).string() +
                               ", which is not the running user's own");
        }
    }
    // A file on the way is the system's reason.
    std::ofstream(dir_ / "file") << "x\n";
    EXPECT_EQ(WalkToOwnFolder((dir_ / "file/below").string()).error, ENOTDIR);
}

// A run as root makes folders in a folder of another user as that user's (owner and group of
// the folder they are made in), each level; in its own folders they stay root's.
TEST_F(OwnFolderTest, WhatARunAsRootMakesInAnotherUsersFolderIsThatUsers) {
    if (geteuid() != 0) GTEST_SKIP() << "a folder of another user is made by root only";
    const fs::path home = dir_ / "home";
    fs::create_directory(home);
    GiveTo(home, kOtherUser);
    std::string why;
    ASSERT_TRUE(MakeOwnFolder((home / ".config/ormex").string(), 0700, &why)) << why;
    ASSERT_TRUE(MakeOwnFolder((dir_ / "roots").string(), 0755, &why)) << why;
    for (const auto &[path, owner] :
         std::vector<std::pair<fs::path, uid_t>>{{home / ".config", kOtherUser},
                                                 {home / ".config/ormex", kOtherUser},
                                                 {dir_ / "roots", 0}}) {
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_uid, owner) << path;
        EXPECT_EQ(st.st_gid, owner) << path;
    }
    // Through another user's link nothing is made.
    fs::create_directory(dir_ / "target");
    fs::create_directory_symlink(dir_ / "target", home / "link");
    GiveTo(home / "link", kOtherUser);
    EXPECT_FALSE(MakeOwnFolder((home / "link/new").string(), 0755, &why));
    EXPECT_EQ(why, "it is reached through the link " + (home / "link").string() +
                       ", which is not the running user's own");
    EXPECT_TRUE(fs::is_empty(dir_ / "target"));
    // A new file of the program's own there is the user's too; one that exists keeps its owner.
    ASSERT_TRUE(ReplaceOwnFile((home / "new.txt").string(), [](int fd, const std::string &) {
        return WriteAllToFd(fd, "new\n", 4);
    }));
    struct stat st {};
    ASSERT_EQ(stat((home / "new.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUser);
    // A file of the program's own behind that link is not used, and its text stays.
    std::ofstream(dir_ / "target/Default.prf") << "root's\n";
    const OwnFileCheck check = CheckOwnFile((home / "link/Default.prf").string());
    EXPECT_FALSE(check.usable);
    EXPECT_EQ(check.reason, "it is reached through the link " + (home / "link").string() +
                                ", which is not the running user's own");
    EXPECT_FALSE(
        ReplaceOwnFile((home / "link/Default.prf").string(),
                       [](int fd, const std::string &) { return WriteAllToFd(fd, "new\n", 4); }));
    std::ifstream in(dir_ / "target/Default.prf");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "root's");
}

// The name a damaged own file is set aside under replaces only a regular file of the running
// user: anything else there is left, and so is the file, with the reason naming that name.
TEST_F(OwnFolderTest, TheAsideNameReplacesOnlyTheRunningUsersRegularFile) {
    const bool root = geteuid() == 0;
    const fs::path file = dir_ / "Default.prf";
    const fs::path aside = dir_ / "Default.prf.bak";
    struct Case {
        const char *what;
        std::function<void()> make; // makes what stands at the aside name
        const char *kind;           // "" when it is replaced
        bool needsRoot;
    } cases[] = {
        {"nothing", [] {}, "", false},
        {"the running user's file", [&] { std::ofstream(aside) << "older\n"; }, "", false},
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(aside.c_str(), 0600), 0); }, "a named pipe", false},
        {"a folder", [&] { fs::create_directory(aside); }, "a folder", false},
        {"a link to a file outside",
         [&] {
             std::ofstream(dir_ / "outside") << "outside\n";
             fs::create_symlink(dir_ / "outside", aside);
         },
         "a link", false},
        {"a device node",
         [&] { ASSERT_EQ(mknod(aside.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0); }, "a device",
         true},
        {"another user's file of mode 600",
         [&] {
             std::ofstream(aside) << "theirs\n";
             fs::permissions(aside, fs::perms::owner_read | fs::perms::owner_write);
             GiveTo(aside, kOtherUser);
         },
         "not the running user's own file", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) continue;
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        std::ofstream(file) << "damaged\n";
        c.make();
        struct stat before {};
        const bool there = lstat(aside.c_str(), &before) == 0;
        std::string why;
        const bool setAside = SetOwnFileAside(file.string(), ".bak", &why);
        EXPECT_EQ(setAside, c.kind[0] == 0) << why;
        struct stat after {};
        ASSERT_EQ(lstat(aside.c_str(), &after), 0);
        if (setAside) {
            EXPECT_TRUE(S_ISREG(after.st_mode));
            std::ifstream in(aside);
            std::string line;
            std::getline(in, line);
            EXPECT_EQ(line, "damaged");
            EXPECT_EQ(fs::file_size(file), 0u) << "an empty file takes its name";
            continue;
        }
        EXPECT_EQ(why, "it cannot be kept as " + aside.string() + ", which is " + c.kind);
        ASSERT_TRUE(there);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "damaged") << "the file is left as it is";
        if (fs::exists(dir_ / "outside")) {
            std::ifstream out(dir_ / "outside");
            std::getline(out, line);
            EXPECT_EQ(line, "outside");
        }
    }
}

// A new file of the program's own is made only where nothing has its name: whatever stands
// there (a file, a link that leads nowhere yet, a folder, a pipe), or takes the name while the
// file is written, stays as it is and nothing is written through it (EEXIST), no staging file
// is left, and a run as root gives what it makes in another user's folder to that user.
TEST_F(OwnFolderTest, ANewOwnFileIsMadeOnlyWhereNothingHasItsName) {
    const fs::path folder = dir_ / "folder";
    const fs::path outside = dir_ / "outside.txt";
    const fs::path target = folder / "kept.pdb";
    const struct {
        const char *what;
        std::function<void()> make; // before the file is made
        bool whileWriting;          // made by the writer, after the first look
    } taken[] = {
        {"a file", [&] { std::ofstream(target) << "older\n"; }, false},
        {"a link that leads nowhere yet", [&] { fs::create_symlink(outside, target); }, false},
        {"a folder", [&] { fs::create_directory(target); }, false},
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(target.c_str(), 0600), 0); }, false},
        {"a link made while the file is written", [&] { fs::create_symlink(outside, target); },
         true},
        {"a file made while the file is written", [&] { std::ofstream(target) << "older\n"; },
         true},
    };
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        return names;
    };
    for (const auto &c : taken) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::remove(outside);
        fs::create_directory(folder);
        if (!c.whileWriting) c.make();
        struct stat before {};
        const OwnedFd fd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(fd.Get(), 0);
        std::string why;
        errno = 0;
        EXPECT_FALSE(MakeNewOwnFile(
            fd.Get(), "kept.pdb", target.string(),
            [&](int out, const std::string &) {
                if (c.whileWriting) c.make();
                return WriteAllToFd(out, "new\n", 4);
            },
            &why));
        EXPECT_EQ(errno, EEXIST) << why;
        EXPECT_FALSE(fs::exists(outside)) << "written through a link";
        ASSERT_EQ(lstat(target.c_str(), &before), 0);
        if (S_ISREG(before.st_mode)) {
            std::ifstream in(target);
            std::string line;
            std::getline(in, line);
            EXPECT_EQ(line, "older");
        }
        EXPECT_EQ(entries(), std::vector<std::string>{"kept.pdb"}) << "no staging file is left";
    }
    // A free name: the file is made, whole, with the usual mode.
    fs::remove_all(folder);
    fs::create_directory(folder);
    const OwnedFd fd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string why;
    ASSERT_TRUE(MakeNewOwnFile(
        fd.Get(), "kept.pdb", target.string(),
        [](int out, const std::string &) { return WriteAllToFd(out, "new\n", 4); }, &why))
        << why;
    EXPECT_EQ(fs::file_size(target), 4u);
    EXPECT_EQ(entries(), std::vector<std::string>{"kept.pdb"});
    if (geteuid() != 0) return;
    // Made by root in a folder of another user: that user's.
    GiveTo(folder, kOtherUser);
    ASSERT_TRUE(MakeNewOwnFile(
        fd.Get(), "theirs.pdb", (folder / "theirs.pdb").string(),
        [](int out, const std::string &) { return WriteAllToFd(out, "new\n", 4); }, &why))
        << why;
    struct stat st {};
    ASSERT_EQ(lstat((folder / "theirs.pdb").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUser);
    EXPECT_EQ(st.st_gid, kOtherUser);
}

// A file of the program's own that it only reads (the element radii, the custom colours of
// usrstuff) is read as the rule of its own files looks at it, by every reader that opens its
// path: as root in a folder of another user, that user's link out of the folder to a file of
// root's is not opened, and neither is the file behind a folder that is that user's link; a
// file inside the folder, and root's own link to root's own file, are read.
TEST_F(OwnFolderTest, AFileOfTheProgramsOwnIsReadOnlyAsTheRuleLooksAtIt) {
    if (geteuid() != 0) GTEST_SKIP() << "a folder of another user is made by root only";
    const fs::path usr = dir_ / "usrstuff", secret = dir_ / "secret.txt";
    fs::create_directory(usr);
    GiveTo(usr, kOtherUser);
    std::ofstream(secret) << "root's secret\n";
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    std::ofstream(usr / "inside.txt") << "the user's radii\n";
    fs::create_symlink(secret, usr / "theirs.txt");
    GiveTo(usr / "theirs.txt", kOtherUser);
    fs::create_symlink(secret, usr / "roots.txt");
    // A folder that is the other user's link to a folder of root's.
    fs::create_directory(dir_ / "rootfolder");
    std::ofstream(dir_ / "rootfolder" / "inside.txt") << "root's radii\n";
    fs::create_directory_symlink(dir_ / "rootfolder", dir_ / "linked");
    GiveTo(dir_ / "linked", kOtherUser);
    const struct {
        fs::path path;
        std::string text; // "" when it is not opened
    } cases[] = {
        {usr / "inside.txt", "the user's radii\n"},
        {usr / "theirs.txt", ""},
        {usr / "roots.txt", "root's secret\n"},
        {dir_ / "linked" / "inside.txt", ""},
    };
    for (const auto &c : cases) {
        KeepOwnFileBound(c.path.string());
        std::string text, why;
        const bool read = ReadRegularFile(c.path.string(), &text, 1 << 20, &why);
        EXPECT_EQ(read, !c.text.empty()) << c.path << ": " << why;
        EXPECT_EQ(text, c.text) << c.path;
        if (!c.text.empty()) continue;
        EXPECT_EQ(errno, EPERM) << c.path;
        // The reader that checks a file reads the one it checked, and says why not.
        OwnFileCheck check;
        EXPECT_FALSE(ReadOwnFile(c.path.string(), &text, 1 << 20, &check, &why)) << c.path;
        EXPECT_FALSE(check.usable) << c.path;
        EXPECT_NE(why.find("which is not the running user's own"), std::string::npos) << why;
    }
}

} // namespace
} // namespace ormex
