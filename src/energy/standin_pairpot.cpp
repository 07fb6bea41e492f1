// Minimal version until the pair potential lands: no pair-potential table is ever loaded.
#include "energy/energy.h"
#include "model/layers.h"

namespace ormex {

void DisposePairPotentials() {}

namespace {
LayerNoticeSubscriber gPairPotentialNotices({nullptr, nullptr, &DisposePairPotentials}, 50);
} // namespace

} // namespace ormex
