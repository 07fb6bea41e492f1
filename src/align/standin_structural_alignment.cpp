// Minimal version until the structural alignment lands: the columns stay as they are.
#include "align/structural.h"

namespace ormex {

i32 DeduceStructuralAlignment(i16, i16) { return 0; }

} // namespace ormex
