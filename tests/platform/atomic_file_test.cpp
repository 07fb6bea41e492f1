// Replacing a file through a temporary one beside it: the old file stays whole until the new
// content is complete, no temporary file is left, and the replaced file's mode is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// Staging a target removes the staging files of that target that a dead process left beside
// it (a run killed while writing it): only those, whose name is exactly ".NAME.ormex-",
// the writer's id, "-" and six letters or digits, and only regular files. A live process's
// file (this one's), another target's, a name that only resembles one, a link and a folder
// stay.
TEST_F(AtomicFileTest, StagingATargetRemovesWhatDeadWritersOfItLeft) {
    const std::string dead = std::to_string(testing_util::DeadPid());
    const std::string live = std::to_string(static_cast<long>(getpid()));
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
        {".doc.txt.ormex-Ab12Cd", false},               // the older form: at start only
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

} // namespace
} // namespace ormex
