// Names given inside one of the program's folders while the folder's owner swaps a folder on
// their way for a link to a folder outside, over and over: a script that saves there, writes
// a file there and exports a scene there in a loop lands every save, line and scene inside
// the folder or is refused; nothing, not even a staging file, ever appears outside. A refusal
// says it in the words for a way that leaves its folder, never in the system's words of a
// name looked at while it changed. By openat2 and by the component walk alike. The swapping
// goes on for as many tries as the script makes, but for a few that find the folder in place.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "../name_swapper.h"
#include "platform/beneath.h"
#include "script_fixture.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;

class FolderRaceTest : public ScriptTest, public ::testing::WithParamInterface<bool> {
  protected:
    void TearDown() override {
        UseComponentWalkOnly(false);
        std::error_code ec;
        fs::remove_all(outside_, ec);
        ScriptTest::TearDown();
    }
    fs::path outside_;
};

constexpr int kTries = 300;

TEST_P(FolderRaceTest, ASwappedFolderNeverLeadsASaveOrAWriteOutside) {
    ASSERT_EQ(RunBody("open \"" + (fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb").string() + "\";"), 0)
        << Alerts();
    outside_ = dir_.string() + "-outside";
    fs::create_directories(outside_);
    const fs::path sub = dir_ / "sub", swap = dir_ / "swap";
    fs::create_directories(sub);
    fs::create_directory_symlink(outside_, swap);
    UseComponentWalkOnly(GetParam());
    // sub and swap trade places: sub is the folder, then the link to the folder outside.
    testing_util::NameSwapper swapper(sub.string(), swap.string());
    // Every tenth try finds the folder in place all along, so that every statement lands
    // there whatever the machine's load (a scene's export, with its two files, seldom runs
    // through between two swaps); the others race the swaps.
    int ended = 0;
    for (int k = 0; k < kTries; ++k) {
        std::optional<testing_util::NameSwapper::HeldInPlace> still;
        if (k % 10 == 0) still.emplace(swapper);
        ended += RunBody("save 0 in temp as \"sub/leak.pdb\";\n"
                         "export pov in temp as \"sub/s.pov\";\n"
                         "$f = open file \"sub/x.txt\" in temp for writing;\n"
                         "print on $f \"a line\";\nclose file $f;") == 0;
    }
    swapper.Stop();
    EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 0)
        << fs::directory_iterator(outside_)->path();
    // Each refusal says that the way leaves the folder: that the real path leads outside it
    // (the check before the statement) or that a link on the way does (the resolution at the
    // open, the save or the export). The system's words were said for a way that changed
    // while it was looked at: "Invalid cross-device link" (a scene's export), "Invalid
    // argument" (a link read by its name after it became a folder), "No such file or
    // directory" (a new file's folder seen, then gone).
    int refused = 0;
    for (const std::string &m : headless::Messages()) {
        if (m.find("/sub/") == std::string::npos) continue;
        ++refused;
        EXPECT_TRUE(m.find(", outside the folder ") != std::string::npos ||
                    m.find(": a link on its way leads out of the folder or names a full path") !=
                        std::string::npos)
            << m;
    }
    std::printf("%d of %d statements refused\n", refused, 3 * kTries);
    // The tries that found the folder in place saved, wrote and exported into it.
    EXPECT_GT(ended, 0);
    const fs::path real = fs::is_symlink(sub) ? swap : sub;
    EXPECT_TRUE(fs::exists(real / "leak.pdb"));
    EXPECT_TRUE(fs::exists(real / "x.txt"));
    EXPECT_TRUE(fs::exists(real / "s.pov"));
    EXPECT_TRUE(fs::exists(real / "s.inc"));
}

INSTANTIATE_TEST_SUITE_P(Resolvers, FolderRaceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("ComponentWalk")
                                               : std::string("Openat2");
                         });

} // namespace
} // namespace ormex
