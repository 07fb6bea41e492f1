// Minimal version until the motif search lands: no constraint part is recognised.
#include "core/alerts.h"
#include "measure/motif_hits.h"

namespace ormex {

u16 ParseConstraintFile(std::FILE *, MotifResidue **motif, u16 *residueCount, u16 *) {
    if (motif) *motif = nullptr;
    if (residueCount) *residueCount = 0;
    ShowMessage("Sorry, motif search results cannot be used in this version.", 0);
    return 1;
}
void HighlightConstraints(i16, u16 *, u16 *, MotifResidue *, u16) {}

} // namespace ormex
