// A script's save through a chain of symbolic links, in a headless run of the whole program:
// written through to the file at the end of the chain when the system resolves it (40 links,
// the kernel's limit), refused with the system's reason when it cannot (45 links, a link to
// itself). A refused save changes nothing on disk (no link becomes a file) and the run ends
// with status 1.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "headless_child_run.h"
#include "read_file.h"

namespace {

namespace fs = std::filesystem;
using ormex::testing::HeadlessChildRun;

class SaveThroughLinksRun : public HeadlessChildRun {};

TEST_F(SaveThroughLinksRun, AChainTheSystemCannotResolveIsRefusedAndTheRunFails) {
    const fs::path structure = fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb";
    const struct {
        int links; // lN -> ... -> l1 -> real.txt; 0: loop -> loop
        int status;
    } cases[] = {{40, 0}, {45, 1}, {0, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.links);
        const fs::path folder = home_ / ("chain" + std::to_string(c.links));
        fs::create_directory(folder);
        std::ofstream(folder / "real.txt") << "old\n";
        std::string start = "loop";
        if (c.links == 0) {
            fs::create_symlink("loop", folder / "loop");
        } else {
            fs::create_symlink("real.txt", folder / "l1");
            for (int i = 2; i <= c.links; ++i)
                fs::create_symlink("l" + std::to_string(i - 1), folder / ("l" + std::to_string(i)));
            start = "l" + std::to_string(c.links);
        }
        const fs::path script = home_ / ("save" + std::to_string(c.links) + ".txt");
        std::ofstream(script) << "please do\nopen \"" << structure.string() << "\";\nsave 0 as \""
                              << (folder / start).string() << "\";\nthank you\n";
        StartHeadless({script.string()});
        EXPECT_EQ(WaitForEnd(), c.status) << Output();
        const std::string real = ormex::testing_util::ReadFile(folder / "real.txt");
        if (c.status == 0) {
            EXPECT_NE(real.find("ATOM      2  CA  SER A   1"), std::string::npos) << real;
        } else {
            EXPECT_EQ(real, "old\n");
            const std::string note = "Cannot create file " + (folder / start).string() + ": " +
                                     std::strerror(ELOOP) + ".";
            EXPECT_NE(Output().find(note), std::string::npos) << Output();
        }
        // Every link is still a link, and nothing was left beside them.
        int entries = 0;
        for (const auto &e : fs::directory_iterator(folder)) {
            ++entries;
            if (e.path().filename() != "real.txt") {
                EXPECT_TRUE(fs::is_symlink(e.path())) << e.path();
            }
        }
        EXPECT_EQ(entries, c.links == 0 ? 2 : c.links + 1);
    }
}

} // namespace
