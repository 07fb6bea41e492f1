// The shortening of a path for a field that must stay short (a menu item): the beginning and
// the end around "...", the file's name kept whole where it leaves room.
#include <gtest/gtest.h>

#include <string>

#include "core/fileutil.h"

namespace ormex {
namespace {

TEST(ShortPathForField, KeepsTheBeginningAndTheFileName) {
    struct Case {
        std::string path;
        std::string shown;
    };
    const Case cases[] = {
        // short enough: the path itself
        {"/data/1abc.pdb", "/data/1abc.pdb"},
        {"/home/ann/projects/24/1abc.pdb", "/home/ann/projects/24/1abc.pdb"}, // 30 characters
        // a third of the beginning, the rest from the end
        {"/home/ann/projects/structures/2024/1abc.pdb", "/home/ann...ures/2024/1abc.pdb"},
        // a long file name whole, with what is left of the beginning
        {"/data/xxxxxxxxxx/a-long-model-name.pdb", "/data.../a-long-model-name.pdb"},
        // a file name too long to leave a beginning: thirds again
        {"/data/xxxxxxxxxx/a-much-longer-model-file-name.pdb", "/data/xxx...odel-file-name.pdb"},
        // the beginning ends before the two bytes of the e-acute rather than within them
        {"/abcdefg\xC3\xA9/projects/structures/r\xC3\xA9sultat.pdb",
         "/abcdefg...ures/r\xC3\xA9sultat.pdb"},
    };
    for (const Case &c : cases) {
        const std::string shown = ShortPathForField(c.path, 30);
        EXPECT_EQ(shown, c.shown) << c.path;
        EXPECT_LE(shown.size(), 30u) << c.path;
    }
}

} // namespace
} // namespace ormex
