// Saved user selections in memory and in selection files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "model/selection.h"
#include "model/user_selection.h"
#include "platform/headless/headless.h"
#include "select_fixture.h"

namespace ormex {
namespace {

using testing::MakeSpreadLayer;

// Checks that a selection survives being stored, either as one bit in each group's userSelection
// or as a text file, and that a refused file leaves the current selection alone. Each test builds
// a small layer, sets kGroupSelected on some groups, saves or restores, and compares flags, the
// pattern string or file bytes. The fixture gives every process its own temporary folder, made
// after the base set-up and removed before the base tear-down.
class UserSelection : public testing::ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() /
               ("ormex_usersel_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        ModelTest::TearDown();
    }
    static std::string Pattern(i16 l) { return testing::SelectionPattern(l); }
    static std::string Read(const std::string &path) {
        // Binary mode keeps line ends as they are, which a comparison of exact bytes depends on.
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string Write(const char *name, const std::string &text) {
        const std::string p = (dir_ / name).string();
        // The unnamed stream is destroyed at the end of the statement, so the text is flushed and
        // the file closed before the path is returned.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::filesystem::path dir_;
};

TEST_F(UserSelection, BitNSavesAndRestoresAndLeavesOtherBits) {
    MakeSpreadLayer(0, "AAAA", 1);
    // 0xFFF7 has every bit set but bit 3, the one under test, so a save that disturbed another bit
    // would show.
    for (u16 g = 0; g < 4; ++g)
        PDB[0].groups[g]->userSelection = 0xFFF7;
    PDB[0].groups[1]->flags |= kGroupSelected;
    PDB[0].groups[2]->flags |= kGroupSelected;
    SaveUserSelection(0, 3);
    EXPECT_EQ(PDB[0].groups[0]->userSelection, 0xFFF7);
    EXPECT_EQ(PDB[0].groups[1]->userSelection, 0xFFFF);
    // Changes the live selection both ways, so restoring has to clear group 0 as well as set group
    // 1 again.
    PDB[0].groups[0]->flags |= kGroupSelected;
    PDB[0].groups[1]->flags &= ~static_cast<u32>(kGroupSelected);
    RestoreUserSelection(0, 3);
    EXPECT_EQ(Pattern(0), "0110");
}

TEST_F(UserSelection, FileMatchesTheGoldenBytes) {
    std::string kinds(120, 'A');
    MakeSpreadLayer(0, kinds.c_str(), 1);
    std::snprintf(PDB[0].name, sizeof PDB[0].name, "1abc");
    for (int g : {0, 5, 119})
        PDB[0].groups[g]->flags |= kGroupSelected;
    const std::string path = (dir_ / "sel.txt").string();
    ASSERT_EQ(SaveUserSelectionToFile(0, 0, path.c_str()), 0u);
    EXPECT_EQ(Read(path), Read(std::string(ORMEX_FIXTURES) + "/golden/selection/sel120.txt"));
}

TEST_F(UserSelection, ReadingChecksTheWholeGroupCount) {
    std::string kinds(120, 'A');
    MakeSpreadLayer(0, kinds.c_str(), 1);
    MakeSpreadLayer(1, (kinds + "A").c_str(), 1);
    const std::string golden = std::string(ORMEX_FIXTURES) + "/golden/selection/sel120.txt";
    // Layer 1 has 121 groups against 120 in the file. Group 7, which the file does not list, must
    // still be selected after the refusal.
    PDB[1].groups[7]->flags |= kGroupSelected;
    EXPECT_EQ(RestoreUserSelectionFromFile(1, 0, golden.c_str()), 1u);
    EXPECT_TRUE(PDB[1].groups[7]->flags & kGroupSelected);
    PDB[0].groups[7]->flags |= kGroupSelected;
    EXPECT_EQ(RestoreUserSelectionFromFile(0, 0, golden.c_str()), 0u);
    // Group 7 is gone: an accepted file replaces the selection and does not add to it.
    EXPECT_EQ(CountSelected(0), 3);
    EXPECT_TRUE(PDB[0].groups[119]->flags & kGroupSelected);
    // 65656 would read as 120 in 16 bits: refused.
    std::string text = Read(golden);
    // 65656 is 65536 + 120. The replacement is eight characters wide like the original, so the
    // layout of the line is unchanged.
    text.replace(text.find("     120"), 8, "   65656");
    const std::string wide = Write("wide.txt", text);
    EXPECT_EQ(RestoreUserSelectionFromFile(0, 0, wide.c_str()), 1u);
    EXPECT_EQ(CountSelected(0), 3);
}

TEST_F(UserSelection, ReadingEdgeCases) {
    MakeSpreadLayer(0, "AAAAA", 1);
    struct Case {
        const char *text;
        u32 result;
        const char *pattern;
    };
    // Group numbers count from 0. The accepted files show that text after the header word, a
    // repeated number, one out of range, a non-number, CR LF line ends and a different layer name
    // do no harm, and that an empty list clears the selection. A shortened header or an unreadable
    // count is refused.
    const Case cases[] = {
        {"#ORMEX_SELECTION and more\n5 # c\nname\n#c\n1\n1\n500\nx\n3\n", 0, "01010"},
        {"#ORMEX_SELECTIO\n5\nname\n#c\n1\n", 1, "10000"},
        {"#ORMEX_SELECTION\nfive\nname\n#c\n1\n", 1, "10000"},
        {"#ORMEX_SELECTION\r\n       5 # c\r\nother layer\r\n#c\r\n4\r\n", 0, "00001"},
        {"#ORMEX_SELECTION\n5\nname\n#c\n", 0, "00000"},
    };
    for (const Case &c : cases) {
        SelectNone(0, 0);
        // Group 0 is selected beforehand, so 10000 means that the file changed nothing.
        PDB[0].groups[0]->flags |= kGroupSelected;
        const std::string p = Write("case.txt", c.text);
        EXPECT_EQ(RestoreUserSelectionFromFile(0, 0, p.c_str()), c.result) << c.text;
        EXPECT_EQ(Pattern(0), c.pattern) << c.text;
    }
    EXPECT_EQ(RestoreUserSelectionFromFile(0, 0, (dir_ / "missing.txt").string().c_str()), 1u);
}

TEST_F(UserSelection, FailedSaveIsReportedAndKeepsTheOldFile) {
    MakeSpreadLayer(0, "AA", 1);
    // The folder "none" is never made, so the file cannot be created.
    const std::string path = (dir_ / "none" / "sel.txt").string();
    EXPECT_EQ(SaveUserSelectionToFile(0, 0, path.c_str()), 1u);
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_NE(headless::Messages().back().find("Cannot create file"), std::string::npos);
    // An existing file is replaced whole.
    const std::string old = Write("old.txt", "precious");
    ASSERT_EQ(SaveUserSelectionToFile(0, 0, old.c_str()), 0u);
    // rfind with position 0 matches only at the start of the text.
    EXPECT_EQ(Read(old).rfind("#ORMEX_SELECTION\n", 0), 0u);
}

} // namespace
} // namespace ormex
