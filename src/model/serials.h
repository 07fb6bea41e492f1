// Atom serial numbers and residue numbers of PDB records in the scheme the writer uses
// (FormatSerial, model/pdbwrite_output.h): decimal while the number fits its columns, then
// hybrid-36 in the same columns: for serials (five columns) "A0000" = 100000 ... "ZZZZZ",
// then "a0000" ... "zzzzz"; for residue numbers (four columns) "A000" = 10000 ... "zzzz".
#pragma once
#include <cstddef>

namespace ormex {

// The hybrid-36 text of value in width columns (4 or 5) written into text, which must hold
// width + 1 characters, and returned: decimal right-justified from -(10^(width-1) - 1) to
// 10^width - 1, then base 36 with a letter first. A value beyond either end (above the
// lower-case range, below the negative decimal numbers) is width '*'.
const char *EncodeHybrid36(long value, int width, char *text);

// The number held by the n characters at field, a hybrid-36 field of width columns (4 or
// 5). Blanks around the number are ignored. A decimal number is read as it stands (sign
// included); a hybrid-36 number of exactly width characters is decoded. false, and *value
// untouched, when the field holds neither.
bool DecodeHybrid36(const char *field, std::size_t n, int width, long *value);

// The residue number held by the n characters at field (columns 23-26 of an ATOM, HETATM or
// TER record, or the residue number text of a group): DecodeHybrid36 of width 4, else the
// leading integer of the text as strtol reads it (0 when there is none).
long ReadResidueNumber(const char *field, std::size_t n);

// The serial held by the n characters at field (an ATOM / HETATM serial field, columns
// 7-11, or one five-column field of a CONECT record): DecodeHybrid36 of width 5.
bool DecodeSerial(const char *field, std::size_t n, long *value);

// What a fixed-column number field of a PDB record (a serial, a residue number) holds.
enum class NumberField : unsigned char {
    kBlank,  // blanks only, or asterisks (the mark a writer, this one too, prints for a
             // number that does not fit its columns): no number
    kNumber, // a decimal number with blanks around it (a sign allowed), or a hybrid-36
             // number of hybridWidth characters
    kBad,    // anything else: a letter among digits, a '.', a NUL byte of the line
};
// Columns [first, first + width) of a line of len characters (counted from 0; past the end
// of the line they are blanks; a NUL byte inside the line is a character of its field);
// *value is set for kNumber.
NumberField ReadNumberField(const char *line, std::size_t len, std::size_t first, std::size_t width,
                            int hybridWidth, long *value);
// The same for a serial field (the serial of an ATOM or HETATM record, a field of a CONECT
// record; hybrid-36 of five columns): a serial has no sign, so a number written with one
// ("   +2", "   -2") is kBad.
NumberField ReadSerialField(const char *line, std::size_t len, std::size_t first, std::size_t width,
                            long *value);

} // namespace ormex
