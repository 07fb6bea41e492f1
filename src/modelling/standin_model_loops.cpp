// Minimal version until loop completion lands: breaks and gaps stay as they are.
#include "modelling/model_loops.h"

namespace ormex {

void CompleteModelLoops(i16, u8, u8) {}

} // namespace ormex
