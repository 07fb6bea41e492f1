// Minimal version until superposition and structural alignment land: nothing is fitted,
// aligned or selected.
#include "align/superposition.h"

namespace ormex {

i16 gRMSlayer1 = 0;
i16 gRMSlayer2 = 1;
u16 gRMS_method = 1;

i16 DoMatch(i16, i16) { return 1; }
f64 RMS(i16, i16) { return 0; }
void ResetAlignPos(i16) {}
void DeduceStructuralAlignment(i16, i16) {}
void DoSelectMatching(i16, i16) {}
void UpdateDrawOrder() {}

} // namespace ormex
