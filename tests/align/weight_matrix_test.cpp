// The substitution matrix: the built-in values and default.txt, the file rules (header,
// comments, 20 rows of 20 numbers), files refused whole, and the similarity marks.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "align/matrix.h"
#include "align_fixture.h"
#include "core/folders.h"
#include "long_path.h"
#include "platform/headless/headless.h"

namespace ormex::align_test {
namespace {

class WeightMatrix : public AlignTest {
  protected:
    // A matrix file in the test's own folder; returns its path.
    static std::string Write(const std::string &name, const std::string &text) {
        const std::string path = ::testing::TempDir() + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    // 20 rows; row `shortRow` (0-based) holds only 17 numbers, none when -1.
    static std::string Rows(int value, int shortRow = -1, int rows = 20) {
        const char *letters = "ARNDCQEGHILKMFPSTWYV";
        std::string text;
        for (int i = 0; i < rows; ++i) {
            text += letters[i];
            for (int j = 0; j < (i == shortRow ? 17 : 20); ++j)
                text += " " + std::to_string(i == j ? value : -1);
            text += "\n";
        }
        return text;
    }
};

TEST_F(WeightMatrix, DefaultFileHoldsTheBuiltInValues) {
    f32 before[kNbMatrixLetters][kNbMatrixLetters];
    std::memcpy(before, wgts, sizeof before);
    EXPECT_EQ(LoadWeightMatrix("default.txt"), kMatrixLoaded);
    EXPECT_EQ(std::memcmp(before, wgts, sizeof before), 0);
    EXPECT_EQ(wgts[4][4], 8.0f);    // C/C
    EXPECT_EQ(wgts[17][17], 12.0f); // W/W
}

TEST_F(WeightMatrix, HeadersWithBlanksOrTheThreeExtraLettersAreAccepted) {
    EXPECT_EQ(LoadWeightMatrix(
                  Write("spaced.txt", "# c\n A R N D C Q E G H I L K M F P S T W Y V\n" + Rows(7))
                      .c_str()),
              kMatrixLoaded);
    EXPECT_EQ(wgts[0][0], 7.0f);
    EXPECT_EQ(wgts[20][20], 4.0f); // B keeps its built-in row
    EXPECT_EQ(LoadWeightMatrix(Write("wide.txt", "ARNDCQEGHILKMFPSTWYVBZX\n" + Rows(9)).c_str()),
              kMatrixLoaded);
    EXPECT_EQ(wgts[5][5], 9.0f);
}

// A matrix chosen anywhere is read by its whole path, whatever its length (here 1,030
// characters, the first 1,023 of which name another matrix): it is not taken for a name in
// the matrix folder, whose joined path would be refused as too long.
TEST_F(WeightMatrix, AMatrixChosenByALongAbsolutePathIsReadWithoutAWord) {
    const std::string text = "ARNDCQEGHILKMFPSTWYV\n" + Rows(5);
    const testing_util::LongPath p = testing_util::MakeLongPath(
        ::testing::TempDir() + "/long_matrix", text, "ARNDCQEGHILKMFPSTWYV\n" + Rows(3));
    EXPECT_EQ(LoadWeightMatrix(p.whole.c_str()), kMatrixLoaded);
    EXPECT_EQ(wgts[0][0], 5.0f);
    EXPECT_TRUE(headless::Messages().empty()) << headless::Messages()[0];
    std::filesystem::remove_all(::testing::TempDir() + "/long_matrix");
}

TEST_F(WeightMatrix, RefusedFilesLeaveTheMatrixAsItWas) {
    ASSERT_EQ(LoadWeightMatrix(Write("good.txt", "ARNDCQEGHILKMFPSTWYV\n" + Rows(6)).c_str()),
              kMatrixLoaded);
    EXPECT_EQ(LoadWeightMatrix("no_such_matrix.txt"), kMatrixCannotOpen);
    EXPECT_EQ(LoadWeightMatrix(Write("header.txt", "ARNDCQEGHILKMFPSTWV\n" + Rows(3)).c_str()),
              kMatrixWrongHeader);
    // A row that stops short would have left half the matrix replaced.
    EXPECT_EQ(
        LoadWeightMatrix(Write("short_row.txt", "ARNDCQEGHILKMFPSTWYV\n" + Rows(3, 12)).c_str()),
        kMatrixIncomplete);
    EXPECT_STREQ(WeightMatrixProblem(), "row 13 (M) holds 17 numbers of the 20");
    EXPECT_EQ(
        LoadWeightMatrix(Write("few_rows.txt", "ARNDCQEGHILKMFPSTWYV\n" + Rows(3, -1, 15)).c_str()),
        kMatrixIncomplete);
    EXPECT_STREQ(WeightMatrixProblem(), "the file holds 15 rows of the 20");
    EXPECT_EQ(wgts[0][0], 6.0f);
    EXPECT_EQ(wgts[19][19], 6.0f);
}

// A matrix named by a named pipe, a device or a folder is refused at once with the reason
// (opening a pipe would wait for a writer, a device would never end), by its whole path and
// as a name looked for in the matrix folder; the matrix stays as it was.
TEST_F(WeightMatrix, OnlyARegularFileIsReadAsAMatrix) {
    ASSERT_EQ(LoadWeightMatrix(Write("kept.txt", "ARNDCQEGHILKMFPSTWYV\n" + Rows(6)).c_str()),
              kMatrixLoaded);
    const std::string pipe = ::testing::TempDir() + "/matrix_pipe";
    std::filesystem::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string inFolder = std::string(FolderPath(gMatrixParID)) + "/pipe_matrix.txt";
    std::filesystem::remove(inFolder);
    ASSERT_EQ(mkfifo(inFolder.c_str(), 0600), 0);
    for (const std::string &name :
         {pipe, std::string("/dev/zero"), ::testing::TempDir(), std::string("pipe_matrix.txt")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoadWeightMatrix(name.c_str()), kMatrixCannotOpen);
        EXPECT_STREQ(WeightMatrixProblem(), "not a regular file");
    }
    std::filesystem::remove(pipe);
    std::filesystem::remove(inFolder);
    EXPECT_EQ(wgts[0][0], 6.0f);
}

TEST_F(WeightMatrix, SimilarityMarks) {
    const struct {
        char a, b, mark;
        i32 added;
    } cases[] = {{'L', 'I', ':', 2}, {'A', 'G', ':', 1}, {'A', 'S', ':', 1},  {'A', 'C', ' ', -1},
                 {'A', 'D', '.', 0}, {'A', 'Q', '.', 0}, {'W', 'C', ' ', -5}, {'A', 'X', ' ', 0},
                 {'K', 'K', '|', 4}, {'A', '-', ' ', 0}, {'J', 'A', ' ', 0}};
    for (const auto &c : cases) {
        u32 sum = 100;
        EXPECT_EQ(evalSimilarity(static_cast<u8>(c.a), static_cast<u8>(c.b), &sum),
                  static_cast<u8>(c.mark))
            << c.a << c.b;
        EXPECT_EQ(static_cast<i32>(sum) - 100, c.added) << c.a << c.b;
    }
}

} // namespace
} // namespace ormex::align_test
