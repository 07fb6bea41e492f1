// Minimal version until the crystallographic records land: the lines are not applied.
#include "app/crystal_records.h"

namespace ormex {

void DoCrystalRecordClick(u16, u32) {}
u32 ProcessSym(char *, u16, u32, u8) {
    return 1;
}
void DoUnitCellWindowClick(u32) {}

} // namespace ormex
