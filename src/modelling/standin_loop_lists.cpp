// Minimal version until the loop tools land: no loop list is accepted, so no loop window
// opens and nothing is applied.
#include "core/alerts.h"
#include "modelling/loop_lists.h"

namespace ormex {

u16 ParseLoopFileHeader(std::FILE *, u8, u32 *loopCount) {
    if (loopCount) *loopCount = 0;
    ShowMessage("Sorry, loop lists cannot be used in this version.", 0);
    return 1;
}
void ShowLoop(char *, std::FILE *, u32) {}
void ShowLoopFromDB(char *, std::FILE *, u32, u8) {}
void ResetAABackbone(i16, u16) {}

} // namespace ormex
