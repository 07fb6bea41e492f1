// Checks of the shipped substitution matrices and codon weights of usrstuff/matrix: every
// file reads with the matrix-file rules of the alignment code (comment lines, a header whose
// letters begin ARNDCQEGHILKMFPSTWYV, 20 rows of a letter and 20 numbers), every matrix is
// complete and symmetric, default.txt holds the built-in values, and the BLOSUM and PAM files
// carry the published values.
#include <gtest/gtest.h>

#include "data_checks.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace ormex::test;

// This order is the index order of the rows and columns of Matrix::v. The header check, the row
// check and Idx all depend on it.
const char *kLetters = "ARNDCQEGHILKMFPSTWYV";

std::string MatrixPath(const std::string &name) {
    return std::string(ORMEX_BIN_DIR) + "/usrstuff/matrix/" + name;
}

// Result of one read. ok stays false until the whole file has passed, and error then says why; v
// may be partly filled after a failure, so callers check ok before they use the values.
struct Matrix {
    bool ok = false;
    std::string error;
    float v[20][20] = {};
};

// Reads a matrix as the program's loader does, but strictly: every row must start with its
// letter, hold exactly 20 numbers, and no row may be missing or extra.
Matrix ReadMatrixFile(const std::string &path) {
    Matrix m;
    std::ifstream in(path);
    if (!in) {
        m.error = "cannot open";
        return m;
    }
    std::string line;
    // The empty body is intended: the loop stops with the first line that is not a comment still
    // in line, and that line is taken as the header. A blank line stops it too and is then refused
    // as a bad header.
    while (std::getline(in, line) && !line.empty() && line[0] == '#') {
    }
    std::string letters;
    // Dropping blanks and carriage returns makes "A  R  N" compare as "ARN", whatever the column
    // spacing or line ending.
    for (char c : line)
        if (c != ' ' && c != '\r') letters += c;
    // Only the first 20 letters are compared, so a header that goes on with further letters
    // passes; the rows below must still hold exactly 20 numbers.
    if (letters.compare(0, 20, kLetters) != 0) {
        m.error = "bad header: " + line;
        return m;
    }
    for (int i = 0; i < 20; ++i) {
        // The order of the tests matters: the line must have been read and be non-empty before its
        // first character is looked at.
        if (!std::getline(in, line) || line.empty() || line[0] != kLetters[i]) {
            m.error = "row " + std::to_string(i) + " missing or out of order";
            return m;
        }
        const char *p = line.c_str() + 1;
        for (int j = 0; j < 20; ++j) {
            char *end = nullptr;
            m.v[i][j] = std::strtof(p, &end);
            // strtof leaves end at p when it finds no number. Testing this tells a missing value
            // from a real 0, which would both come back as 0.
            if (end == p) {
                m.error = "row " + std::string(1, kLetters[i]) + " has fewer than 20 numbers";
                return m;
            }
            p = end;
        }
        // After the 20th number only blanks and a carriage return may remain; anything else, such
        // as a 21st number, fails the row.
        while (*p == ' ' || *p == '\r')
            ++p;
        if (*p) {
            m.error = "row " + std::string(1, kLetters[i]) + " has more than 20 numbers";
            return m;
        }
    }
    // Blank lines at the end of the file are accepted, but any other text is an error.
    while (std::getline(in, line)) {
        if (!line.empty() && line != "\r") {
            m.error = "text after the 20 rows: " + line;
            return m;
        }
    }
    m.ok = true;
    return m;
}

Matrix ReadMatrix(const std::string &name) {
    return ReadMatrixFile(MatrixPath(name));
}

// Gives the row or column of a letter, for example 'C' is 4 and 'W' is 17. The letter must be one
// of kLetters, because the result is used as an array index without a check.
int Idx(char c) {
    return static_cast<int>(std::string(kLetters).find(c));
}

// Lists 1 + 14 + 8 = 23 matrices. codon_weight.txt is left out because it holds three weights, not
// a matrix, and has its own test.
std::vector<std::string> AllMatrixFiles() {
    std::vector<std::string> names = {"default.txt"};
    for (int n : {30, 35, 40, 45, 50, 55, 60, 62, 65, 70, 75, 80, 85, 90})
        names.push_back("BLOSUM" + std::to_string(n) + ".txt");
    for (int n : {40, 60, 80, 100, 120, 160, 200, 250})
        names.push_back("PAM" + std::to_string(n) + ".txt");
    return names;
}

TEST(Matrix, EveryFileParsesCompleteAndSymmetric) {
    for (const auto &name : AllMatrixFiles()) {
        Matrix m = ReadMatrix(name);
        ASSERT_TRUE(m.ok) << name << ": " << m.error;
        for (int i = 0; i < 20; ++i) {
            // A positive diagonal also catches a matrix of zeros, which would pass the symmetry
            // check.
            EXPECT_GT(m.v[i][i], 0.0f) << name << " diagonal " << kLetters[i];
            for (int j = 0; j < 20; ++j)
                EXPECT_EQ(m.v[i][j], m.v[j][i]) << name << " " << kLetters[i] << kLetters[j];
        }
    }
}

TEST(Matrix, DefaultHoldsTheBuiltInValues) {
    // The built-in matrix of the alignment code (rows and columns A..V).
    const int builtin[20][20] = {
        {2, -2, 0, 0, -2, -1, 0, 1, -1, -1, -2, -1, -1, -3, 1, 1, 1, -5, -3, 0},
        {-2, 5, 0, -1, -3, 1, -1, -3, 1, -2, -2, 2, 0, -3, 0, 0, -1, 1, -4, -2},
        {0, 0, 2, 2, -3, 0, 1, 0, 1, -1, -2, 1, -2, -2, 0, 1, 0, -4, -1, -2},
        {0, -1, 2, 3, -4, 1, 3, 0, 0, -2, -3, 0, -2, -4, -1, 0, 0, -6, -3, -2},
        {-2, -3, -3, -4, 8, -4, -4, -3, -3, -2, -5, -4, -4, -4, -2, 0, -2, -6, 0, -2},
        {-1, 1, 0, 1, -4, 4, 2, -1, 2, -2, -1, 0, -1, -4, 0, -1, -1, -4, -3, -2},
        {0, -1, 1, 3, -4, 2, 3, 0, 0, -2, -3, 0, -2, -4, 0, 0, 0, -6, -3, -2},
        {1, -3, 0, 0, -3, -1, 0, 4, -2, -2, -3, -2, -3, -3, -1, 1, 0, -5, -4, -1},
        {-1, 1, 1, 0, -3, 2, 0, -2, 5, -2, -2, 0, -2, -1, 0, -1, -1, -3, 0, -2},
        {-1, -2, -1, -2, -2, -2, -2, -2, -2, 4, 2, -1, 2, 1, -2, -1, 0, -5, -1, 3},
        {-2, -2, -2, -3, -5, -1, -3, -3, -2, 2, 4, -2, 3, 1, -2, -2, -1, -4, -1, 1},
        {-1, 2, 1, 0, -4, 0, 0, -2, 0, -1, -2, 4, 1, -4, -1, 0, 0, -3, -4, -2},
        {-1, 0, -2, -2, -4, -1, -2, -3, -2, 2, 3, 1, 5, 0, -2, -1, 0, -4, -2, 1},
        {-3, -3, -2, -4, -4, -4, -4, -3, -1, 1, 1, -4, 0, 7, -4, -2, -2, 0, 5, -1},
        {1, 0, 0, -1, -2, 0, 0, -1, 0, -2, -2, -1, -2, -4, 5, 1, 0, -5, -4, -1},
        {1, 0, 1, 0, 0, -1, 0, 1, -1, -1, -2, 0, -1, -2, 1, 2, 1, -2, -2, -1},
        {1, -1, 0, 0, -2, -1, 0, 0, -1, 0, -1, 0, 0, -2, 0, 1, 3, -4, -2, 0},
        {-5, 1, -4, -6, -6, -4, -6, -5, -3, -5, -4, -3, -4, 0, -5, -2, -4, 12, 0, -6},
        {-3, -4, -1, -3, 0, -3, -3, -4, 0, -1, -1, -4, -2, 5, -4, -2, -2, 0, 7, -2},
        {0, -2, -2, -2, -2, -2, -2, -1, -2, 3, 1, -2, 1, -1, -1, -1, 0, -6, -2, 4}};
    Matrix m = ReadMatrix("default.txt");
    ASSERT_TRUE(m.ok) << m.error;
    // Exact comparison is right here, since small whole numbers have exact float values. All 400
    // cells are compared, and a mismatch is reported by its letter pair, such as WC.
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            EXPECT_EQ(m.v[i][j], builtin[i][j]) << kLetters[i] << kLetters[j];
}

TEST(Matrix, FamiliesCarryPublishedValues) {
    struct Case {
        const char *file;
        char a, b;
        int value;
    };
    // Henikoff & Henikoff (1992) BLOSUM62; Dayhoff et al. (1978) PAM250.
    const Case cases[] = {
        {"BLOSUM62.txt", 'A', 'A', 4},  {"BLOSUM62.txt", 'W', 'W', 11},
        {"BLOSUM62.txt", 'C', 'C', 9},  {"BLOSUM62.txt", 'W', 'C', -2},
        {"BLOSUM62.txt", 'I', 'V', 3},  {"BLOSUM62.txt", 'D', 'E', 2},
        {"PAM250.txt", 'W', 'W', 17},   {"PAM250.txt", 'C', 'C', 12},
        {"PAM250.txt", 'W', 'C', -8},   {"PAM250.txt", 'F', 'Y', 7},
        {"BLOSUM45.txt", 'W', 'W', 15},
    };
    // Each case reads one cell by letters: 'W' with 'C' is v[17][4]. The mirrored cell is not read
    // here, as symmetry is tested above.
    for (const auto &c : cases) {
        Matrix m = ReadMatrix(c.file);
        ASSERT_TRUE(m.ok) << c.file << ": " << m.error;
        EXPECT_EQ(m.v[Idx(c.a)][Idx(c.b)], c.value) << c.file << " " << c.a << c.b;
    }
}

// The process id in the file name keeps test processes that run at the same time from overwriting
// each other's file.
TEST(Matrix, StrictReaderRejectsShortRows) {
    // the checker itself: a row with 19 numbers is an error, not a silent zero
    std::string path = (std::filesystem::temp_directory_path() /
                        ("ormex_matrix_short_row_" + std::to_string(getpid()) + ".txt"))
                           .string();
    {
        // The enclosing block closes the stream, and so flushes it, before the file is read back.
        std::ofstream out(path);
        out << "# broken\n   A R N D C Q E G H I L K M F P S T W Y V\n";
        for (int i = 0; i < 20; ++i) {
            out << kLetters[i];
            // Row 5, letter Q, gets 19 numbers and the other rows 20. The reader accepts rows A to
            // C, then finds no number at j = 19 of row Q and stops there.
            for (int j = 0; j < (i == 5 ? 19 : 20); ++j)
                out << " 1";
            out << "\n";
        }
    }
    Matrix m = ReadMatrixFile(path);
    std::remove(path.c_str());
    EXPECT_FALSE(m.ok);
}

TEST(Matrix, CodonWeightsAreTwoTwoOne) {
    std::ifstream in(MatrixPath("codon_weight.txt"));
    ASSERT_TRUE(in.good());
    std::string line;
    while (std::getline(in, line) && !line.empty() && line[0] == '#') {
    }
    // Requiring three conversions makes a short line fail outright rather than leave a weight at
    // its initial 0.
    int w[3] = {0, 0, 0};
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d", &w[0], &w[1], &w[2]), 3) << line;
    EXPECT_EQ(w[0], 2);
    EXPECT_EQ(w[1], 2);
    EXPECT_EQ(w[2], 1);
}

// ---------------------------------------------------------------------------------------
// Regeneration: with the raw data at hand, the generator run again gives the committed bytes.

TEST(Matrix, GeneratorReproducesTheCommittedFiles) {
    // Without Python or the raw matrices the test is skipped, not failed, so the suite still runs
    // on a machine that lacks them.
    if (!HavePython() || !HaveShared("matrices/EBLOSUM62"))
        GTEST_SKIP() << "needs python3 and the shared matrices";
    std::string shared = ORMEX_SHARED_DATA;
    // The count is the 23 matrices plus one for codon_weight.txt, so a matrix added to the
    // directory must be added to AllMatrixFiles as well.
    EXPECT_EQ(RegenerateAndCompare("gen_matrices.py", "'" + shared + "/matrices'",
                                   "data/usrstuff/matrix", AllMatrixFiles().size() + 1),
              "");
}

} // namespace
