// Names resolved beneath a folder: links that stay below the folder are followed, every way
// out of it (a link out, a link with a full path, a ".." above it) is refused, by openat2 and
// by the component walk alike; a name bound beneath its folder is opened and saved there
// even when a folder on its way has become a link to a folder outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../name_swapper.h"
#include "platform/atomic_file.h"
#include "platform/beneath.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;

class BeneathTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ormex-beneath-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base_ = tmpl;
        root_ = base_ / "root";
        outside_ = base_ / "outside";
        fs::create_directories(root_ / "sub");
        fs::create_directories(root_ / "kept");
        fs::create_directories(outside_);
        std::ofstream(root_ / "sub" / "f.txt") << "f\n";
        std::ofstream(root_ / "kept" / "real.txt") << "real\n";
        std::ofstream(root_ / "file.txt") << "file\n";
        std::ofstream(outside_ / "secret.txt") << "secret\n";
        fs::create_directory_symlink("kept", root_ / "inside");
        fs::create_directory_symlink(root_ / "kept", root_ / "absin");
        fs::create_directory_symlink("../outside", root_ / "out");
        fs::create_directory_symlink("sub/../../outside", root_ / "upout");
        fs::create_symlink("inside/real.txt", root_ / "chain");
        fs::create_symlink("kept/new.txt", root_ / "dangling");
        fs::create_symlink("../outside/new.txt", root_ / "danglingout");
        fs::create_symlink("../kept/real.txt", root_ / "sub" / "up");
        fs::create_symlink("loop", root_ / "loop");
        rootFd_ = open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(rootFd_, 0);
        UseComponentWalkOnly(GetParam());
    }
    void TearDown() override {
        UseComponentWalkOnly(false);
        close(rootFd_);
        fs::remove_all(base_);
    }
    fs::path base_, root_, outside_;
    int rootFd_ = -1;
};

bool SameFile(int fd, const fs::path &path) {
    struct stat a {
    }, b{};
    return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

TEST_P(BeneathTest, LinksInsideAreFollowedAndEveryWayOutIsRefused) {
    const struct {
        const char *name;
        const char *folder; // below root ("" root itself); null: refused
        const char *last;
        int error;
    } cases[] = {
        {"sub/f.txt", "sub", "f.txt", 0},
        {"sub/new.txt", "sub", "new.txt", 0}, // a file to make
        {"inside/real.txt", "kept", "real.txt", 0},
        {"chain", "kept", "real.txt", 0},
        {"dangling", "kept", "new.txt", 0},
        {"sub/up", "kept", "real.txt", 0},
        {"sub/../file.txt", "", "file.txt", 0},
        {"./sub//f.txt", "sub", "f.txt", 0},
        {"out/secret.txt", nullptr, nullptr, EXDEV},
        {"upout/secret.txt", nullptr, nullptr, EXDEV},
        {"danglingout", nullptr, nullptr, EXDEV},
        {"absin/real.txt", nullptr, nullptr, EXDEV},
        {"../outside/secret.txt", nullptr, nullptr, EXDEV},
        {"sub/../../outside/secret.txt", nullptr, nullptr, EXDEV},
        {"loop", nullptr, nullptr, ELOOP},
        {"missing/x.txt", nullptr, nullptr, ENOENT},
        {"file.txt/x.txt", nullptr, nullptr, ENOTDIR},
        {"", nullptr, nullptr, EISDIR},
        {"sub/", nullptr, nullptr, EISDIR},
        {"sub/..", nullptr, nullptr, EISDIR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PlaceBeneath place;
        errno = 0;
        const bool found = ResolveBeneath(rootFd_, c.name, &place);
        if (!c.folder) {
            EXPECT_FALSE(found);
            EXPECT_EQ(errno, c.error) << std::strerror(errno);
            continue;
        }
        ASSERT_TRUE(found) << std::strerror(errno);
        EXPECT_TRUE(SameFile(place.folder.Get(), root_ / c.folder));
        EXPECT_EQ(place.name, c.last);
    }
    // Nothing was made anywhere by looking.
    EXPECT_FALSE(fs::exists(root_ / "kept" / "new.txt"));
    EXPECT_FALSE(fs::exists(outside_ / "new.txt"));
}

TEST_P(BeneathTest, OpenBeneathMakesAFileInsideOnlyAndRefusesALinkPutLast) {
    const int made = OpenBeneath(rootFd_, "dangling", O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(made, 0) << std::strerror(errno);
    close(made);
    EXPECT_TRUE(fs::is_regular_file(root_ / "kept" / "new.txt"));
    errno = 0;
    EXPECT_LT(OpenBeneath(rootFd_, "danglingout", O_WRONLY | O_CREAT, 0600), 0);
    EXPECT_EQ(errno, EXDEV);
    EXPECT_FALSE(fs::exists(outside_ / "new.txt"));
    const int read = OpenBeneath(rootFd_, "chain", O_RDONLY);
    ASSERT_GE(read, 0) << std::strerror(errno);
    char text[8] = {};
    EXPECT_EQ(::read(read, text, sizeof text - 1), 5);
    EXPECT_STREQ(text, "real\n");
    close(read);
}

// A name bound beneath its folder is opened and saved there: once a folder on its way has
// become a link to a folder outside, every open and every save of it is refused and nothing
// is made or changed outside; any spelling of the path is the bound name.
TEST_P(BeneathTest, ABoundNameNeverLeavesItsFolder) {
    const std::string path = root_.string() + "/sub/x.txt";
    FolderBoundName bound(root_.string(), "sub/x.txt");
    EXPECT_EQ(bound.Path(), path);
    const int fd = OpenNamedFile(root_.string() + "//sub/./x.txt", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    close(fd);
    EXPECT_TRUE(ReplaceFileAtomically(
        path, [](int out, const std::string &) { return WriteAllToFd(out, "saved\n", 6); }));
    std::ifstream in(root_ / "sub" / "x.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "saved");
    // sub becomes a link to the folder outside.
    fs::rename(root_ / "sub", root_ / "sub.real");
    fs::create_directory_symlink(outside_, root_ / "sub");
    EXPECT_EQ(ResolveWriteTarget(path), path) << "a bound name is not followed by its path";
    errno = 0;
    EXPECT_LT(OpenNamedFile(path, O_WRONLY | O_CREAT, 0644), 0);
    EXPECT_EQ(errno, EXDEV);
    errno = 0;
    EXPECT_FALSE(ReplaceFileAtomically(
        path, [](int out, const std::string &) { return WriteAllToFd(out, "leak\n", 5); }));
    EXPECT_EQ(errno, EXDEV);
    AtomicFile file;
    EXPECT_FALSE(file.Open(path));
    EXPECT_EQ(fs::directory_iterator(outside_)->path().filename(), "secret.txt");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 1);
}

// A name kept bound for the run is opened in the folder it was bound in: another folder put
// at the folder's path since (the folder renamed away and one made in its place, no link on
// the way) is not used, and the folder put back is.
TEST_P(BeneathTest, AKeptNameIsOpenedOnlyInTheFolderItWasKeptIn) {
    const std::string path = (root_ / "kept" / "real.txt").string();
    KeepNameBound((root_ / "kept").string(), "real.txt");
    const auto read = [&path]() -> std::string {
        const int fd = OpenNamedFile(path, O_RDONLY);
        if (fd < 0) return std::strerror(errno);
        char text[64] = {};
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        close(fd);
        return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : "";
    };
    EXPECT_EQ(read(), "real\n");
    fs::rename(root_ / "kept", root_ / "kept.stored");
    fs::create_directory(root_ / "kept");
    std::ofstream(root_ / "kept" / "real.txt") << "planted\n";
    EXPECT_EQ(read(), std::strerror(ESTALE));
    fs::remove_all(root_ / "kept");
    fs::rename(root_ / "kept.stored", root_ / "kept");
    EXPECT_EQ(read(), "real\n");
}

// While another process swaps a folder and a link that leads out of the root, over and
// over, each answer is one of the two states: found (the folder) or EXDEV (the link), for
// the swapped name on the way and as the last component. A link is read by its descriptor,
// so one that became a folder between the look and the read is not answered EINVAL.
TEST_P(BeneathTest, ANameSwappedWhileItIsResolvedGivesTheAnswerOfOneState) {
    fs::create_directory_symlink("../outside", root_ / "swap");
    std::ofstream(outside_ / "f.txt") << "outside\n";
    testing_util::NameSwapper swapper((root_ / "sub").string(), (root_ / "swap").string());
    std::map<std::string, int> answers; // "name: errno" -> how often
    for (int k = 0; k < 20000; ++k)
        for (const char *name : {"sub/f.txt", "sub"}) {
            PlaceBeneath place;
            errno = 0;
            const bool found = ResolveBeneath(rootFd_, name, &place);
            ++answers[std::string(name) + ": " + (found ? "found" : std::strerror(errno))];
        }
    swapper.Stop();
    for (const auto &[answer, times] : answers)
        EXPECT_TRUE(answer.ends_with(": found") ||
                    answer.ends_with(std::string(": ") + std::strerror(EXDEV)))
            << answer << " (" << times << " times)";
}

// A bound name whose folder cannot be opened fails every open with that reason; a name that
// is not bound is opened by its path as ever.
TEST_P(BeneathTest, ABoundNameOfAMissingFolderFailsWithItsReason) {
    FolderBoundName bound((base_ / "nowhere").string(), "x.txt");
    errno = 0;
    EXPECT_LT(OpenNamedFile(bound.Path(), O_WRONLY | O_CREAT, 0644), 0);
    EXPECT_EQ(errno, ENOENT);
    const int fd = OpenNamedFile((outside_ / "secret.txt").string(), O_RDONLY);
    EXPECT_GE(fd, 0);
    close(fd);
}

INSTANTIATE_TEST_SUITE_P(Resolvers, BeneathTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("ComponentWalk")
                                               : std::string("Openat2");
                         });

} // namespace
} // namespace ormex
