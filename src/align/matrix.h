// The substitution matrix every sequence comparison uses: 23 x 23 values over the letters
// of achars (the 20 amino acids, then B, Z and X), the built-in values, the matrix files
// of usrstuff/matrix, the rounded pair score of the sum-of-pairs scores and the similarity
// mark of the alignment window and the text exports.
#pragma once
#include "platform/types.h"

namespace ormex {

constexpr int kNbMatrixLetters = 23;
// "ARNDCQEGHILKMFPSTWYVBZX"
extern const char achars[kNbMatrixLetters + 1];
// Number of letters of the matrix (23).
extern const i16 alpha;
// The substitution matrix, rows and columns in the order of achars.
extern f32 wgts[kNbMatrixLetters][kNbMatrixLetters];

// Row of a letter in achars, or -1 for any other byte.
int MatrixLetterIndex(u8 letter);
// The built-in values back into wgts.
void LoadDefaultWeightMatrix();

// What LoadWeightMatrix answers.
enum : u32 {
    kMatrixLoaded = 0,
    kMatrixCannotOpen = 1,
    kMatrixWrongHeader = 2,
    kMatrixIncomplete = 3, // a row with fewer than 20 numbers, or fewer than 20 rows
};
// Reads a matrix file (in usrstuff/matrix, else the name as a path): comment lines '#',
// a header whose first 20 letters (blanks removed) are ARNDCQEGHILKMFPSTWYV, then 20 rows
// of a letter and 20 numbers, which replace rows and columns 0-19 of wgts (B, Z and X keep
// the built-in values). Any failure leaves wgts as it was.
u32 LoadWeightMatrix(const char *name);
// What was wrong with the last file answered kMatrixIncomplete ("row 7 holds 18 numbers").
const char *WeightMatrixProblem();

// The score of two letters as sums of pairs count it: trunc(w + 0.5) toward zero; 0 when
// either letter is not one of the 23.
i32 PairScore(u8 a, u8 b);
// The similarity mark of two letters: ' ' (sum unchanged) when either is 'X' or not one of
// the 23; otherwise the sum grows by PairScore and the mark is '|' for equal letters, ':'
// for w >= 1.0, '.' for w >= -1.0, else ' '.
u8 evalSimilarity(u8 a, u8 b, u32 *sum);

} // namespace ormex
