// Minimal version until density fitting lands: a fragment line is not applied.
#include "maps/fragment_fit.h"

namespace ormex {

u32 gFragFitFrom = 0;
u32 gFragFitLength = 0;

void ShowFragmentFit(u16, char *) {}

} // namespace ormex
