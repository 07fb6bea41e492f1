// Minimal version until the full implementation lands: no pick is ever pending.
#include "measure/pick.h"

namespace ormex {

u16 gWait4AtomSelection = 999;
u16 gWait4AtomSelectionFunc = 999;
char gCommunicationString[64] = "";
char gAnswerString[64] = "";

void DoSelectAtom(u32, u16, u16, u32) {}
bool DescribeAtomAt(i32, i32, char* out) {
    if (out) out[0] = 0;
    return false;
}
void DisplayCommunication() {}
void KillSelectionMode() {
    gWait4AtomSelection = 999;
    gWait4AtomSelectionFunc = 999;
    gAnswerString[0] = 0;
}

} // namespace ormex
