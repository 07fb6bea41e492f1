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

} // namespace ormex
