// Minimal version until the full implementation lands: the models dialog and the radius
// dialog accept the values they propose.
#include "settings/load_dialogs.h"

namespace ormex {

i32 DoNMR2LoadDlog() { return 0; }

u32 GetReal(u8) { return 0; }

} // namespace ormex
