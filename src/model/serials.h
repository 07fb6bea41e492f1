// Atom serial numbers of PDB records read back in the scheme the writer uses
// (FormatSerial, model/pdbwrite_output.h): decimal up to 99999, then hybrid-36 in five
// columns ("A0000" = 100000 ... "ZZZZZ", then "a0000" ... "zzzzz").
#pragma once
#include <cstddef>

namespace ormex {

// The serial held by the n characters at field (an ATOM / HETATM serial field, columns
// 7-11, or one five-column field of a CONECT record). Blanks around the number are
// ignored. A decimal number is read as it stands (sign included); a five-character
// hybrid-36 number is decoded. false, and *value untouched, when the field holds neither.
bool DecodeSerial(const char *field, std::size_t n, long *value);

} // namespace ormex
