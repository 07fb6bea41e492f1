// The shortening of a path for a field that must stay short (a menu item): the beginning and
// the end around "...", the file's name kept whole where it leaves room; and the notes about
// a file, which name it (shortened so when it does not fit the path buffers) and say why.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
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

// A note about a file names it and says why: "WHAT PATH: REASON.", the reason the system's text
// of an error number or the caller's words; a path that does not fit the path buffers is
// shown shortened in its middle (its beginning and the file's name), and the note of such a
// path gives its length.
TEST(FileNote, NamesTheFileAndTheReason) {
    const std::string enoent = std::strerror(ENOENT);
    EXPECT_EQ(FileNote("Cannot create file", "/data/1abc.pdb", ENOENT),
              "Cannot create file /data/1abc.pdb: " + enoent + ".");
    EXPECT_EQ(FileNote("Cannot create file", "/data/map.pot", "there is no map to save"),
              "Cannot create file /data/map.pot: there is no map to save.");
    EXPECT_EQ(FileNote("Cannot read file", "/data/a.srf", "it ends early."),
              "Cannot read file /data/a.srf: it ends early.");
    EXPECT_EQ(FileNote("Cannot create file", "/data/1abc.pdb", 0),
              "Cannot create file /data/1abc.pdb: the system gave no reason.");
    EXPECT_EQ(FileNote("Cannot create file", "", ENOENT), "Cannot create file: no file was named.");

    // 1,023 characters fit and are shown whole; 1,024 do not.
    for (const std::size_t length : {1023u, 1024u, 1030u, 4000u}) {
        std::string path;
        char letter = 'a';
        while (path.size() + 1 + 200 + 9 < length) {
            path += "/" + std::string(200, letter++);
        }
        path += "/" + std::string(length - path.size() - 1 - 9, 'n') + "/1abc.pdb";
        ASSERT_EQ(path.size(), length);
        const std::string shown = PathForNote(path);
        if (length <= 1023) {
            EXPECT_EQ(shown, path);
            continue;
        }
        EXPECT_EQ(shown.size(), 200u) << length;
        EXPECT_EQ(shown.rfind("/aaaa", 0), 0u) << shown;
        EXPECT_NE(shown.find("..."), std::string::npos) << shown;
        EXPECT_EQ(shown.substr(shown.size() - 9), "/1abc.pdb") << shown;
        EXPECT_EQ(FileNameTooLongNote(path), std::string(kFileNameTooLong) + ": " + shown + " (" +
                                                 std::to_string(length) +
                                                 " characters; at most 1023 fit).");
        EXPECT_EQ(FileNote("Cannot save Prefs in", path, TooLongReason(path)),
                  "Cannot save Prefs in " + shown + ": the file name is too long (" +
                      std::to_string(length) + " characters; at most 1023 fit).");
    }
}

} // namespace
} // namespace ormex
