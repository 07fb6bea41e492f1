// Minimal version until the raw-sequence fitting lands: nothing is fitted.
#include "align/raw_fit.h"

namespace ormex {

void DoFitRawSequence(i16) {}

} // namespace ormex
