// Closing a window and forgetting it in its record.
#include "core/window_record.h"

namespace ormex {

u32 KillWindow(WindowRecord *record) {
    if (!record || !record->window) return 0;
    DisposeWindow(record->window); // its scroll bars go with it
    record->window = nullptr;
    record->hScrollBar = nullptr;
    record->vScrollBar = nullptr;
    return 0;
}

} // namespace ormex
