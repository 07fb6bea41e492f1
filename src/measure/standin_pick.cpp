// Minimal version until the pick protocol lands: no atom is ever picked.
#include "measure/pick.h"

namespace ormex {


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
