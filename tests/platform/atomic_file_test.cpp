// Replacing a file through a temporary one beside it: the old file stays whole until the new
// content is complete, no temporary file is left, and the replaced file keeps its mode, owner,
// group and links; a file the user may not write is not replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "dead_pid.h"
#include "platform/atomic_file.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ormex-atomic-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    static std::string Read(const fs::path &p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::size_t Entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    fs::path dir_;
};

bool WriteNew(int fd, const std::string &) {
    return WriteAllToFd(fd, "new\n", 4);
}

// The ordinary user the checks below run as when the tests run as root.
constexpr uid_t kOrdinaryUser = 65534;

// Runs check as an ordinary user and answers what it answered ("" when everything held): in
// this process when the tests run as one, else in a child that gives up root for user and
// group 65534 (no other groups).
std::string AsOrdinaryUser(const std::function<std::string()> &check) {
    if (geteuid() != 0) return check();
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        std::string said = "cannot give up root";
        if (setgroups(0, nullptr) == 0 && setgid(kOrdinaryUser) == 0 && setuid(kOrdinaryUser) == 0)
            said = check();
        WriteAllToFd(out[1], said.data(), said.size());
        _exit(0);
    }
    close(out[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "the child did not end";
}

// An access list as the system keeps it (version 2, then tag, permissions, id per entry): the
// owner rw, user 65534 rw, the group r, the mask rw, others r.
std::string AccessListOfUser65534() {
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    const Entry entries[] = {{0x01, 6, 0xFFFFFFFFu},
                             {0x02, 6, kOrdinaryUser},
                             {0x04, 4, 0xFFFFFFFFu},
                             {0x10, 6, 0xFFFFFFFFu},
                             {0x20, 4, 0xFFFFFFFFu}};
    std::string acl(4, '\0');
    const std::uint32_t version = 2;
    std::memcpy(acl.data(), &version, 4);
    acl.append(reinterpret_cast<const char *>(entries), sizeof entries);
    return acl;
}

// A folder that the user AsOrdinaryUser runs as owns.
fs::path OrdinaryUsersFolder(const fs::path &dir) {
    const fs::path folder = dir / "mine";
    fs::create_directory(folder);
    if (geteuid() == 0) {
        fs::permissions(dir, fs::perms::owner_all | fs::perms::others_exec);
        EXPECT_EQ(chown(folder.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    }
    return folder;
}

std::size_t EntriesOf(const fs::path &folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST_F(AtomicFileTest, TheTemporaryFileIsANewFileBesideTheTarget) {
    const fs::path target = dir_ / "doc.txt";
    std::ofstream(target) << "old\n";
    std::string seen;
    ASSERT_TRUE(ReplaceFileAtomically(target.string(), [&](int fd, const std::string &temp) {
        seen = temp;
        struct stat byFd {
        }, byPath{};
        EXPECT_EQ(fstat(fd, &byFd), 0);
        EXPECT_EQ(stat(temp.c_str(), &byPath), 0);
        EXPECT_EQ(byFd.st_ino, byPath.st_ino);
        EXPECT_EQ(byFd.st_size, 0);
        EXPECT_EQ(Read(target), "old\n");
        return WriteNew(fd, temp);
    }));
    EXPECT_EQ(fs::path(seen).parent_path(), dir_);
    EXPECT_NE(seen, target.string());
    EXPECT_EQ(Read(target), "new\n");
    EXPECT_EQ(Entries(), 1u);
}

// A failed save removes its staging file only while it is a regular file, the kind the
// program stages: a link that stands at the staging name (as one does when an exchange with a
// link at the target cannot be taken back) is someone else's and stays.
TEST_F(AtomicFileTest, AFailedSaveLeavesALinkAtItsStagingName) {
    const fs::path target = dir_ / "doc.txt", kept = dir_ / "kept.txt";
    std::ofstream(target) << "old\n";
    std::ofstream(kept) << "kept\n";
    std::string staged;
    EXPECT_FALSE(ReplaceFileAtomically(target.string(), [&](int, const std::string &temp) {
        staged = temp;
        fs::remove(temp);
        fs::create_symlink(kept, temp);
        return false;
    }));
    EXPECT_TRUE(fs::is_symlink(staged));
    EXPECT_EQ(Read(target), "old\n");
    EXPECT_EQ(Read(kept), "kept\n");
}

TEST_F(AtomicFileTest, AFailingWriterLeavesTheOldFileAndNoTemporaryFile) {
    const fs::path target = dir_ / "doc.txt";
    std::ofstream(target) << "old\n";
    EXPECT_FALSE(ReplaceFileAtomically(target.string(), [](int fd, const std::string &) {
        WriteAllToFd(fd, "half", 4);
        return false;
    }));
    EXPECT_EQ(Read(target), "old\n");
    EXPECT_EQ(Entries(), 1u);

    AtomicFile abandoned;
    ASSERT_TRUE(abandoned.Open(target.string()));
    ASSERT_TRUE(WriteAllToFd(abandoned.Fd(), "x", 1));
    EXPECT_EQ(Entries(), 2u);
    abandoned.Abandon();
    EXPECT_EQ(Read(target), "old\n");
    EXPECT_EQ(Entries(), 1u);
}

// A writer that hands its temporary file to a second replacement (a saver that writes
// through one itself) gets it filled in place: one temporary file in all. A failing inner
// writer leaves it empty, and the outer one decides.
TEST_F(AtomicFileTest, AReplacementOfTheTemporaryFileOfAnotherFillsItInPlace) {
    const fs::path target = dir_ / "doc.txt";
    std::ofstream(target) << "old\n";
    for (const bool innerOk : {false, true}) {
        SCOPED_TRACE(innerOk);
        const bool outer =
            ReplaceFileAtomically(target.string(), [&](int fd, const std::string &temp) {
                EXPECT_EQ(StagingFileDescriptor(temp), fd);
                const bool inner =
                    ReplaceFileAtomically(temp, [&](int innerFd, const std::string &path) {
                        EXPECT_EQ(innerFd, fd);
                        EXPECT_EQ(path, temp);
                        EXPECT_EQ(Entries(), 2u); // the target and the one temporary file
                        WriteAllToFd(innerFd, "new\n", 4);
                        return innerOk;
                    });
                EXPECT_EQ(inner, innerOk);
                EXPECT_EQ(Read(temp), innerOk ? "new\n" : "");
                return inner;
            });
        EXPECT_EQ(outer, innerOk);
        EXPECT_EQ(Read(target), innerOk ? "new\n" : "old\n");
        EXPECT_EQ(Entries(), 1u);
    }
    EXPECT_EQ(StagingFileDescriptor(target.string()), -1);
}

// What a writer appends in place is cut back off again, whatever the file held before and
// wherever its descriptor stood; the file is then no longer written through it.
TEST_F(AtomicFileTest, AnAppendInPlaceIsCutBackToTheSizeItStartedAt) {
    const fs::path path = dir_ / "staged";
    std::ofstream(path) << "kept\n";
    const int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(lseek(fd, 1, SEEK_SET), 1);
    InPlaceAppend append;
    ASSERT_TRUE(append.Start(fd));
    EXPECT_EQ(append.StartSize(), 5);
    EXPECT_EQ(append.Fd(), fd);
    ASSERT_TRUE(WriteAllToFd(fd, "added\n", 6));
    EXPECT_EQ(Read(path), "kept\nadded\n") << "appended at the end, not where the descriptor stood";
    append.CutBack();
    EXPECT_EQ(Read(path), "kept\n");
    EXPECT_EQ(append.Fd(), -1);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 5);
    append.CutBack(); // a second cut back does nothing
    EXPECT_EQ(Read(path), "kept\n");
    close(fd);
    EXPECT_FALSE(InPlaceAppend().Start(-1));
}

TEST_F(AtomicFileTest, TheReplacedFileKeepsItsModeAndANewFileGetsTheUsualOne) {
    const fs::path script = dir_ / "script.sh";
    std::ofstream(script) << "old\n";
    fs::permissions(script, fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_TRUE(ReplaceFileAtomically(script.string(), WriteNew));
    EXPECT_EQ(fs::status(script).permissions() & fs::perms::all, fs::perms::owner_all);

    const mode_t mask = umask(022);
    const fs::path fresh = dir_ / "fresh.txt";
    const bool ok = ReplaceFileAtomically(fresh.string(), WriteNew);
    umask(mask);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Read(fresh), "new\n");
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

TEST_F(AtomicFileTest, AFolderThatDoesNotExistOrAnEmptyNameFails) {
    bool called = false;
    auto writer = [&](int, const std::string &) { return called = true; };
    EXPECT_FALSE(ReplaceFileAtomically((dir_ / "missing" / "doc.txt").string(), writer));
    EXPECT_FALSE(ReplaceFileAtomically("", writer));
    EXPECT_FALSE(ReplaceFileAtomically((dir_.string() + "/"), writer));
    EXPECT_FALSE(called);
    EXPECT_EQ(Entries(), 0u);
}

TEST_F(AtomicFileTest, ATemporaryFileThatCannotBeRenamedIsRemoved) {
    // A folder in the target's place: rename cannot put a file over it.
    const fs::path target = dir_ / "taken";
    fs::create_directory(target);
    EXPECT_FALSE(ReplaceFileAtomically(target.string(), WriteNew));
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(Entries(), 1u);
}

// What is not a regular file is never replaced: a named pipe, a device (a node of its own in
// the test's folder, made when the tests run as root), and a link to either; the writer is
// not called and the node stays what it was.
TEST_F(AtomicFileTest, APipeOrADeviceIsNotReplaced) {
    std::vector<fs::path> nodes;
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    nodes.push_back(dir_ / "pipe");
    if (geteuid() == 0 && mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        nodes.push_back(dir_ / "null");
    for (const fs::path &node : std::vector<fs::path>(nodes)) {
        fs::create_symlink(node, dir_ / (node.filename().string() + "-link"));
        nodes.push_back(dir_ / (node.filename().string() + "-link"));
    }
    for (const fs::path &node : nodes) {
        SCOPED_TRACE(node.string());
        bool called = false;
        EXPECT_FALSE(ReplaceFileAtomically(
            node.string(), [&](int, const std::string &) { return called = true; }));
        EXPECT_FALSE(called);
    }
    EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));
    if (fs::exists(dir_ / "null")) {
        EXPECT_TRUE(fs::is_character_file(dir_ / "null"));
    }
    EXPECT_EQ(Entries(), nodes.size());
}

// A save through a chain of links writes the file at its end and leaves every link a link,
// as long as the system resolves the chain (Linux follows 40 links in one path). A chain it
// cannot resolve (41 or 45 links, a link to itself, two links naming each other) is refused
// with the system's reason, ELOOP: nothing is written, no link becomes a file, no temporary
// file is left, and ReplaceFilesTogether refuses it as well.
TEST_F(AtomicFileTest, AChainOfLinksIsWrittenThroughOrRefusedAsTheSystemResolvesIt) {
    const struct {
        int links; // the chain lN -> ... -> l1 -> real.txt; 0: loop -> loop; -1: a <-> b
        bool written;
    } cases[] = {{1, true},   {39, true}, {40, true}, {41, false},
                 {45, false}, {0, false}, {-1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.links);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        std::ofstream(dir_ / "real.txt") << "old\n";
        std::string start;
        if (c.links > 0) {
            fs::create_symlink("real.txt", dir_ / "l1");
            for (int i = 2; i <= c.links; ++i)
                fs::create_symlink("l" + std::to_string(i - 1), dir_ / ("l" + std::to_string(i)));
            start = "l" + std::to_string(c.links);
        } else if (c.links == 0) {
            fs::create_symlink("loop", dir_ / "loop");
            start = "loop";
        } else {
            fs::create_symlink("b", dir_ / "a");
            fs::create_symlink("a", dir_ / "b");
            start = "a";
        }
        const std::size_t entries = Entries();
        const std::string path = (dir_ / start).string();
        errno = 0;
        EXPECT_EQ(ReplaceFileAtomically(path, WriteNew), c.written);
        if (!c.written) {
            EXPECT_EQ(errno, ELOOP) << std::strerror(errno);
            EXPECT_EQ(ResolveWriteTarget(path), path);
            errno = 0;
            EXPECT_FALSE(ReplaceFilesTogether({{path, WriteNew}}));
            EXPECT_EQ(errno, ELOOP);
        } else {
            EXPECT_EQ(ResolveWriteTarget(path), (dir_ / "real.txt").string());
        }
        EXPECT_EQ(Read(dir_ / "real.txt"), c.written ? "new\n" : "old\n");
        for (const auto &e : fs::directory_iterator(dir_)) {
            if (e.path().filename() != "real.txt") {
                EXPECT_TRUE(fs::is_symlink(e.path())) << e.path();
            }
        }
        EXPECT_EQ(Entries(), entries);
    }
}

// What stands at the target's name when the new text is put in place is what the save looked
// at, or a regular file: a link (to a file, or leading nowhere), a folder or a named pipe put
// at the name after the look (here by the writer, between the look and the rename) stays as
// it is, nothing is written through it, and the save fails with the reason the look would
// have given; no staging file is left. A regular file put there meanwhile is replaced, as the
// last of two saves replaces the first. The same holds for a name that was free at the look,
// and for the program's own files (ReplaceOwnFile). (The rename put the new file in the
// link's place.)
TEST_F(AtomicFileTest, WhatWasPutAtTheNameAfterTheLookIsReplacedOnlyWhenARegularFile) {
    const fs::path kept = dir_ / "kept.txt", target = dir_ / "target.txt";
    const std::function<void()> link = [&] { fs::create_symlink(kept, target); };
    const std::function<void()> dangling = [&] {
        fs::create_symlink(dir_ / "nowhere" / "made.txt", target);
    };
    const std::function<void()> folder = [&] { fs::create_directory(target); };
    const std::function<void()> pipe = [&] { mkfifo(target.c_str(), 0600); };
    const std::function<void()> regular = [&] { std::ofstream(target) << "theirs\n"; };
    using T = fs::file_type;
    const struct {
        const char *what;
        bool existed; // a regular file at the name when the save looks
        bool own;     // ReplaceOwnFile
        const std::function<void()> &put;
        int error; // 0: replaced
        T left;    // what stands at the name after the save
    } cases[] = {
        {"a link to a file", true, false, link, ELOOP, T::symlink},
        {"a link leading nowhere", true, false, dangling, ELOOP, T::symlink},
        {"a folder", true, false, folder, EISDIR, T::directory},
        {"a named pipe", true, false, pipe, EPERM, T::fifo},
        {"another regular file", true, false, regular, 0, T::regular},
        {"a link at a name free at the look", false, false, link, ELOOP, T::symlink},
        {"a regular file at a name free at the look", false, false, regular, 0, T::regular},
        {"a link at the program's own file", true, true, link, ELOOP, T::symlink},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        std::ofstream(kept) << "kept\n";
        if (c.existed) std::ofstream(target) << "old\n";
        const std::size_t entries = Entries() + (c.existed ? 0 : 1);
        const TempFileWriter writer = [&](int fd, const std::string &) {
            fs::remove(target);
            c.put();
            return WriteNew(fd, "");
        };
        errno = 0;
        const bool done = c.own ? ReplaceOwnFile(target.string(), writer)
                                : ReplaceFileAtomically(target.string(), writer);
        const int error = errno;
        EXPECT_EQ(done, c.error == 0);
        if (c.error != 0) {
            EXPECT_EQ(error, c.error) << std::strerror(error);
        }
        EXPECT_EQ(fs::symlink_status(target).type(), c.left);
        if (c.left == T::regular) {
            EXPECT_EQ(Read(target), "new\n");
        }
        EXPECT_EQ(Entries(), entries); // no staging file
        EXPECT_EQ(Read(kept), "kept\n");
        EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
    }
}

// Files replaced together: a second target that cannot be replaced (a pipe, a missing
// folder) fails before any writer is called, a second writer that fails leaves the first
// target as it was; only when all are written are all replaced.
TEST_F(AtomicFileTest, FilesReplacedTogetherAreAllReplacedOrNone) {
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    const fs::path first = dir_ / "scene.inc";
    const struct {
        const char *what;
        fs::path second;
        bool secondWrites;
        bool replaced;
    } cases[] = {
        {"a pipe", dir_ / "pipe", true, false},
        {"a missing folder", dir_ / "missing" / "scene.pov", true, false},
        {"a failing writer", dir_ / "scene.pov", false, false},
        {"both written", dir_ / "scene.pov", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(first) << "old\n";
        int called = 0;
        const bool done = ReplaceFilesTogether(
            {{first.string(),
              [&](int fd, const std::string &) { return ++called, WriteNew(fd, ""); }},
             {c.second.string(), [&](int fd, const std::string &) {
                  ++called;
                  return c.secondWrites && WriteNew(fd, "");
              }}});
        EXPECT_EQ(done, c.replaced);
        EXPECT_EQ(Read(first), c.replaced ? "new\n" : "old\n");
        EXPECT_EQ(called, c.second == dir_ / "scene.pov" ? 2 : 0);
        EXPECT_EQ(fs::exists(dir_ / "scene.pov"), c.replaced);
        EXPECT_EQ(Entries(), c.replaced ? 3u : 2u); // the pipe, the first and a new second
    }
}

// Files replaced together whose later rename fails (the scene's name became a folder after the
// look) take back only what the call itself put at a name that was free: the new include file
// goes, but a file or a link put at its name after its rename (here by the test, between the
// two renames) is someone else's and stays as it is. They were removed by name.
TEST_F(AtomicFileTest, AFailedLaterRenameRemovesOnlyTheNewFileTheCallPutInPlace) {
    const fs::path include = dir_ / "scene.inc", scene = dir_ / "scene.pov",
                   kept = dir_ / "kept.txt";
    using T = fs::file_type;
    const struct {
        const char *what;
        std::function<void()> put; // at the include file's name after its rename
        T left;                    // what stands at that name after the call
        const char *text;          // what reading the name gives ("" for none)
    } cases[] = {
        {"nothing put there: the new include file goes", [] {}, T::not_found, ""},
        {"another regular file",
         [&] {
             fs::remove(include);
             std::ofstream(include) << "theirs\n";
         },
         T::regular, "theirs\n"},
        {"a link to a file",
         [&] {
             fs::remove(include);
             fs::create_symlink(kept, include);
         },
         T::symlink, "kept\n"},
        {"a folder",
         [&] {
             fs::remove(include);
             fs::create_directory(include);
         },
         T::directory, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        std::ofstream(kept) << "kept\n";
        std::ofstream(scene) << "old scene\n";
        SetAfterEachFilePutInPlace([&](std::size_t i) {
            if (i == 0) c.put();
        });
        std::size_t failed = 99;
        const bool done = ReplaceFilesTogether({{include.string(), WriteNew, true},
                                                {scene.string(),
                                                 [&](int fd, const std::string &) {
                                                     // The scene's name becomes a folder after the
                                                     // look: its rename fails.
                                                     fs::rename(scene, dir_ / "scene.old");
                                                     fs::create_directory(scene);
                                                     return WriteNew(fd, "");
                                                 }}},
                                               &failed);
        SetAfterEachFilePutInPlace({});
        EXPECT_FALSE(done);
        EXPECT_EQ(failed, 1u);
        EXPECT_EQ(fs::symlink_status(include).type(), c.left);
        if (c.text[0]) {
            EXPECT_EQ(Read(include), c.text);
        }
        EXPECT_EQ(Read(kept), "kept\n");
        EXPECT_TRUE(fs::is_directory(scene));
        // No staging file is left: the kept file, the old scene, the folder and what was put.
        EXPECT_EQ(Entries(), c.left == T::not_found ? 3u : 4u);
    }
}

// Staging a target removes the staging files of that target that a dead process left beside
// it (a run killed while writing it): only those, whose name is exactly ".NAME.ormex-",
// the writer's id, "-" and six letters or digits, and only regular files. A live process's
// file (this one's), another target's, a name that only resembles one, a link and a folder
// stay.
TEST_F(AtomicFileTest, StagingATargetRemovesWhatDeadWritersOfItLeft) {
    const std::string dead = std::to_string(testing_util::DeadPid());
    const std::string live = std::to_string(static_cast<long>(getpid()));
    long limit = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> limit;
    const std::string pidMax = std::to_string(limit > 0 ? limit : 4194304L);
    fs::create_directory(dir_ / "outside");
    std::ofstream(dir_ / "outside" / "precious.txt") << "keep\n";
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {".doc.txt.ormex-" + dead + "-Ab12Cd", true},
        {".doc.txt.ormex-" + dead + "-zzzzzz", true},
        {".doc.txt.ormex-" + live + "-Ab12Cd", false},   // a live writer: this process
        {".doc.txt.ormex-1-Ab12Cd", false},              // the first process, alive
        {".other.txt.ormex-" + dead + "-Ab12Cd", false}, // another target
        {".xdoc.txt.ormex-" + dead + "-Ab12Cd", false},
        {".oc.txt.ormex-" + dead + "-Ab12Cd", false},
        {"doc.txt.ormex-" + dead + "-Ab12Cd", false},   // not hidden
        {".doc.txt.ormex-" + dead + "-Ab12C", false},   // five characters
        {".doc.txt.ormex-" + dead + "-Ab12Cd7", false}, // seven
        {".doc.txt.ormex-" + dead + "-Ab.2Cd", false},  // not a letter or digit
        {".doc.txt.ormex-" + dead + "x-Ab12Cd", false}, // not a process id
        {".doc.txt.ormex--Ab12Cd", false},              // none
        {".doc.txt.ormex-0-Ab12Cd", false},
        {".doc.txt.ormex-0" + dead + "-Ab12Cd", false}, // an id the program never writes
        {".doc.txt.ormex-+" + dead + "-Ab12Cd", false},
        {".doc.txt.ormex- " + dead + "-Ab12Cd", false},
        {".doc.txt.ormex-" + pidMax + "-Ab12Cd", false}, // ids stop below pid_max
        {".doc.txt.ormex-Ab12Cd", false},                // no process id: not a name made here
        {".doc.txt.ormex-" + dead + "-Ab12Cd.bak", false},
        {".doc.txt.ormex-" + dead + "-Ab12Cd.ormex-" + dead + "-Ab12Cd", false},
        {".doc.txt.bak.ormex-" + dead + "-Ab12Cd", false},
    };
    for (const auto &c : cases)
        std::ofstream(dir_ / c.name) << "half\n";
    // A link and a folder named as a dead writer's file.
    const std::string link = ".doc.txt.ormex-" + dead + "-Li12nk";
    const std::string folder = ".doc.txt.ormex-" + dead + "-Fo12ld";
    fs::create_symlink(dir_ / "outside" / "precious.txt", dir_ / link);
    fs::create_directory(dir_ / folder);
    std::ofstream(dir_ / "doc.txt") << "old\n";

    ASSERT_TRUE(ReplaceFileAtomically((dir_ / "doc.txt").string(), WriteNew));
    EXPECT_EQ(Read(dir_ / "doc.txt"), "new\n");
    for (const auto &c : cases)
        EXPECT_EQ(fs::exists(dir_ / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_symlink(dir_ / link));
    EXPECT_TRUE(fs::is_directory(dir_ / folder));
    EXPECT_EQ(Read(dir_ / "outside" / "precious.txt"), "keep\n");
    // The target reached through a link to it: the leftovers beside the file it names go.
    const std::string left = ".doc.txt.ormex-" + dead + "-Zz99Yy";
    std::ofstream(dir_ / left) << "half\n";
    fs::create_symlink(dir_ / "doc.txt", dir_ / "outside" / "alias.txt");
    ASSERT_TRUE(ReplaceFileAtomically((dir_ / "outside" / "alias.txt").string(), WriteNew));
    EXPECT_FALSE(fs::exists(dir_ / left));
}

// A file the user may not write is not replaced, though the folder would let a rename put
// another in its place: the save is refused with the system's reason ("Permission denied"),
// the writer is never called, nothing is left beside it, and files saved together with it
// are not written either. Root may write it, as the system lets root.
TEST_F(AtomicFileTest, AFileTheUserMayNotWriteIsRefusedWithTheSystemsReason) {
    const fs::path folder = OrdinaryUsersFolder(dir_);
    const fs::path locked = folder / "locked.pdb";
    std::ofstream(locked) << "old\n";
    if (geteuid() == 0) {
        ASSERT_EQ(chown(locked.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    }
    const fs::perms readOnly =
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(locked, readOnly, fs::perm_options::replace);
    const std::string failed = AsOrdinaryUser([&]() -> std::string {
        bool called = false;
        errno = 0;
        if (ReplaceFileAtomically(locked.string(), [&](int fd, const std::string &) {
                called = true;
                return WriteNew(fd, "");
            }))
            return "replaced";
        if (errno != EACCES) return std::string("refused for ") + std::strerror(errno);
        if (called) return "the writer was called";
        errno = 0;
        if (ReplaceFilesTogether(
                {{(folder / "scene.pov").string(), WriteNew}, {locked.string(), WriteNew}}))
            return "replaced together";
        if (errno != EACCES) return std::string("together refused for ") + std::strerror(errno);
        AtomicFile file;
        if (file.Open(locked.string())) return "opened";
        return "";
    });
    EXPECT_EQ(failed, "");
    EXPECT_EQ(Read(locked), "old\n");
    EXPECT_EQ(fs::status(locked).permissions() & fs::perms::all, readOnly);
    EXPECT_EQ(EntriesOf(folder), 1u) << "no staging file, no new file saved with it";
    if (geteuid() == 0) {
        ASSERT_TRUE(ReplaceFileAtomically(locked.string(), WriteNew));
        EXPECT_EQ(Read(locked), "new\n");
        EXPECT_EQ(fs::status(locked).permissions() & fs::perms::all, readOnly);
    }
}

// A file saved over keeps its owner and group (a run as root saving a user's file leaves it
// the user's, readable by them) and every bit of its mode, the set-group-id bit that a change
// of owner clears included.
TEST_F(AtomicFileTest, AReplacedFileKeepsItsOwnerGroupAndMode) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can save a file that another user owns";
    const fs::path folder = OrdinaryUsersFolder(dir_);
    const struct {
        const char *name;
        mode_t mode;
    } cases[] = {{"private.pdb", 0600}, {"shared.pdb", 0640}, {"setgid.sh", 02750}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = folder / c.name;
        std::ofstream(target) << "old\n";
        ASSERT_EQ(chown(target.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
        ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        ASSERT_TRUE(ReplaceFileAtomically(target.string(), WriteNew));
        struct stat st {};
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kOrdinaryUser);
        EXPECT_EQ(st.st_gid, kOrdinaryUser);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(AsOrdinaryUser([&]() -> std::string {
                      return Read(target) == "new\n" ? "" : "its owner cannot read it";
                  }),
                  "");
    }
    EXPECT_EQ(EntriesOf(folder), std::size(cases));
}

// A file saved by its owner keeps every bit of its mode, the set-user-id and set-group-id bits
// included: a write into a file clears them, so the mode goes on after the last write. So on
// the rename road, for files replaced together, and in place (a file with another link),
// where the mode is put back after the text.
TEST_F(AtomicFileTest, AFileSavedByItsOwnerKeepsItsSetIdBits) {
    const fs::path folder = OrdinaryUsersFolder(dir_);
    const struct {
        const char *name;
        mode_t mode;
        bool otherLink;
    } cases[] = {{"tool.sh", 06755, false},
                 {"list.loop", 06644, false},
                 {"setgid.sh", 02755, false},
                 {"linked.sh", 06755, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = folder / c.name;
        std::ofstream(target) << "old\n";
        if (geteuid() == 0) {
            ASSERT_EQ(chown(target.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
        }
        ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        if (c.otherLink) fs::create_hard_link(target, folder / (std::string(c.name) + ".alias"));
        const std::string failed = AsOrdinaryUser([&]() -> std::string {
            const auto modeOf = [&]() {
                struct stat st {};
                return stat(target.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
            };
            if (!ReplaceFileAtomically(target.string(), WriteNew))
                return std::string("refused for ") + std::strerror(errno);
            if (modeOf() != c.mode) return "alone: mode " + std::to_string(modeOf());
            if (!ReplaceFilesTogether(
                    {{(folder / "scene.pov").string(), WriteNew}, {target.string(), WriteNew}}))
                return std::string("together refused for ") + std::strerror(errno);
            if (modeOf() != c.mode) return "together: mode " + std::to_string(modeOf());
            return Read(target) == "new\n" ? "" : "not written";
        });
        EXPECT_EQ(failed, "");
        fs::remove(folder / "scene.pov");
    }
}

// A folder with a default access list gives every new file one: the file put in place of one
// that has none must have none either (a private file stays private), while a new file gets
// what the folder gives.
TEST_F(AtomicFileTest, AFolderWithADefaultAccessListGivesTheSavedFileNone) {
    const fs::path folder = dir_ / "shared";
    fs::create_directory(folder);
    const fs::path target = folder / "private.txt";
    std::ofstream(target) << "old\n";
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    const std::string acl = AccessListOfUser65534();
    if (setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no access lists here: " << std::strerror(errno);
    ASSERT_TRUE(ReplaceFileAtomically(target.string(), WriteNew));
    EXPECT_EQ(Read(target), "new\n");
    errno = 0;
    EXPECT_LT(getxattr(target.c_str(), "system.posix_acl_access", nullptr, 0), 0);
    EXPECT_EQ(errno, ENODATA);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // A new file takes the folder's list, as any file made there does.
    const fs::path fresh = folder / "fresh.txt";
    ASSERT_TRUE(ReplaceFileAtomically(fresh.string(), WriteNew));
    EXPECT_GE(getxattr(fresh.c_str(), "system.posix_acl_access", nullptr, 0), 0)
        << std::strerror(errno);
}

// A file with other links to it is written in place once the new text is complete: every
// name still shows the one file, with the new text (shorter or longer than the old one); a
// failing writer leaves it as it was. Nothing is left beside it.
TEST_F(AtomicFileTest, AFileWithOtherLinksIsWrittenInPlaceAndKeepsThem) {
    const fs::path target = dir_ / "doc.txt", alias = dir_ / "alias.txt";
    std::ofstream(target) << "the old text, longer\n";
    fs::create_hard_link(target, alias);
    struct stat before {};
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    EXPECT_FALSE(ReplaceFileAtomically(target.string(), [](int fd, const std::string &) {
        WriteAllToFd(fd, "half", 4);
        return false;
    }));
    EXPECT_EQ(Read(alias), "the old text, longer\n");
    for (const std::string &text : {std::string("new\n"), std::string(100000, 'x') + "\n"}) {
        SCOPED_TRACE(text.size());
        ASSERT_TRUE(ReplaceFileAtomically(target.string(), [&](int fd, const std::string &) {
            return WriteAllToFd(fd, text.data(), text.size());
        }));
        EXPECT_EQ(Read(target), text);
        EXPECT_EQ(Read(alias), text);
        struct stat after {};
        ASSERT_EQ(stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(Entries(), 2u);
    }
}

// A file with an access list (a POSIX ACL giving another user write access) keeps it: the
// text goes into the file in place, where a new file put in its place would have none.
TEST_F(AtomicFileTest, AFileWithAnAccessListKeepsIt) {
    const fs::path target = dir_ / "shared.txt";
    std::ofstream(target) << "old\n";
    const std::string acl = AccessListOfUser65534();
    if (setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no access lists here: " << std::strerror(errno);
    struct stat before {};
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    ASSERT_TRUE(ReplaceFileAtomically(target.string(), WriteNew));
    EXPECT_EQ(Read(target), "new\n");
    std::string kept(acl.size() + 64, '\0');
    const ssize_t n = getxattr(target.c_str(), "system.posix_acl_access", kept.data(), kept.size());
    ASSERT_GE(n, 0) << std::strerror(errno);
    kept.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(kept, acl);
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Entries(), 1u);
}

// A user who may write a file that another user owns (its mode lets them) cannot give the
// new file that owner: the text goes into the file in place, which keeps its owner, group and
// mode.
TEST_F(AtomicFileTest, AFileOfAnotherOwnerTheUserMayWriteIsWrittenInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "a file of another user is made by root only";
    const fs::path folder = OrdinaryUsersFolder(dir_);
    const fs::path target = folder / "shared.txt";
    std::ofstream(target) << "old\n";
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    struct stat before {};
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    EXPECT_EQ(AsOrdinaryUser([&]() -> std::string {
                  return ReplaceFileAtomically(target.string(), WriteNew)
                             ? ""
                             : std::string("refused for ") + std::strerror(errno);
              }),
              "");
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(Read(target), "new\n");
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(EntriesOf(folder), 1u);
}

// Written in place, the new text needs room beside the staging file: a disk too full for it
// refuses the save before the target is touched, with the system's reason.
TEST_F(AtomicFileTest, ADiskTooFullToWriteInPlaceLeavesTheTargetWhole) {
    if (geteuid() != 0) GTEST_SKIP() << "a small file system is mounted by root only";
    const fs::path small = dir_ / "small";
    fs::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    struct Unmount {
        fs::path at;
        ~Unmount() { umount(at.c_str()); }
    } unmount{small};
    const fs::path target = small / "doc.txt";
    const std::string old(8192, 'o');
    std::ofstream(target) << old;
    fs::create_hard_link(target, small / "alias.txt");
    const std::string text(40960, 'n');
    errno = 0;
    EXPECT_FALSE(ReplaceFileAtomically(target.string(), [&](int fd, const std::string &) {
        return WriteAllToFd(fd, text.data(), text.size());
    }));
    EXPECT_EQ(errno, ENOSPC) << std::strerror(errno);
    EXPECT_EQ(Read(target), old);
    EXPECT_EQ(EntriesOf(small), 2u);
}

// Whether text is whole UTF-8 (no character cut at its end).
bool WholeUtf8(const std::string &text) {
    for (std::size_t k = 0; k < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        if (k + length > text.size()) return false;
        for (std::size_t j = 1; j < length; ++j)
            if ((static_cast<unsigned char>(text[k + j]) & 0xC0) != 0x80) return false;
        k += length;
    }
    return true;
}

// Every name the system takes can be saved, the longest ones (up to 255 bytes) too: the
// staging name, which adds to the target's name, cuts it to fit (never inside a character
// of UTF-8 text). What a dead writer of such a target left beside it goes as for any other.
TEST_F(AtomicFileTest, EveryNameTheSystemTakesCanBeSaved) {
    const long longest = pathconf(dir_.c_str(), _PC_NAME_MAX);
    ASSERT_GE(longest, 255);
    std::string accented;
    for (int k = 0; k < 127; ++k)
        accented += "\xC3\xA9"; // e with an acute accent, two bytes
    const std::string names[] = {"a",
                                 std::string(200, 'a'),
                                 std::string(233, 'b'),
                                 std::string(234, 'c'),
                                 std::string(236, 'd'),
                                 std::string(255, 'e'),
                                 accented,
                                 accented + "x"};
    const std::string dead = std::to_string(testing_util::DeadPid());
    for (const std::string &name : names) {
        SCOPED_TRACE(name.size());
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        const fs::path target = dir_ / name;
        std::ofstream(target) << "old\n";
        std::string staging;
        ASSERT_TRUE(ReplaceFileAtomically(target.string(), [&](int fd, const std::string &temp) {
            staging = fs::path(temp).filename().string();
            return WriteNew(fd, temp);
        })) << std::strerror(errno);
        EXPECT_EQ(Read(target), "new\n");
        EXPECT_EQ(Entries(), 1u);
        EXPECT_LE(staging.size(), static_cast<std::size_t>(longest));
        const std::size_t mark = staging.rfind(".ormex-");
        ASSERT_NE(mark, std::string::npos) << staging;
        const std::string stem = staging.substr(1, mark - 1);
        EXPECT_EQ(name.compare(0, stem.size(), stem), 0) << staging;
        EXPECT_TRUE(WholeUtf8(stem)) << staging;
        if (name.size() <= 200) {
            EXPECT_EQ(stem, name);
        }
        // A dead writer's staging file of this target goes at the next save.
        const fs::path left = dir_ / ("." + stem + ".ormex-" + dead + "-Ab12Cd");
        std::ofstream(left) << "half\n";
        ASSERT_TRUE(ReplaceFileAtomically(target.string(), WriteNew));
        EXPECT_FALSE(fs::exists(left));
    }
}

} // namespace
} // namespace ormex
