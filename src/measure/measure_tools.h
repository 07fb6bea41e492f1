// The user labels of a layer and the one-line description of a picked atom, which the
// measuring tools, the pick protocol's hover and the motif display use.
#pragma once
#include "model/pick_record.h"
#include "platform/types.h"

namespace ormex {

// The ångström and degree signs of labels and of the message strip: a blank and the sign
// in the program's (Latin-1) fonts.
inline constexpr char kAngstromSign[] = " \xC5";
inline constexpr char kDegreeSign[] = " \xB0";

// Appends a label to the layer of `first`: group and atom of first and second, the line
// from point1 to point2 with its length, and as text what follows the first ':' of text
// (the whole text when it has none), at most 15 characters. Out of memory: a message and
// nothing is added. Requests no redraw.
void AddUserLabel(const PickRecord *first, const PickRecord *second, const char *text,
                  const f64 *point1, const f64 *point2);
// The description of a picked atom into out (64 bytes, replacing its content): layer name,
// "(chain)", ": ", residue name and number, then "H" for a hydrogen, else the atom name,
// its x, y, z and B-factor. Cut to 63 characters.
char *GetAtomInfos(const PickRecord &pick, char *out);

} // namespace ormex
