// Minimal version until ligand matching lands: nothing is paired.
#include "measure/ligand_match.h"

namespace ormex {

void EvaluateHetSuperposition(i16, u16, i16, u16, void *, void *, u32 *count, f32 *rms,
                              u32 *sameElement, u32) {
    if (count) *count = 0;
    if (rms) *rms = 0;
    if (sameElement) *sameElement = 0;
}

} // namespace ormex
