// Storage of the one-level undo.
#include "core/undo.h"

namespace ormex {

u16 UndoCode = 0;
u16 RedoCode = 0;
u32 undoLayersConcerned = 0;
u32 UndoWhichFlag = 0;
f64 undoAutoCenter[4] = {0, 0, 0, 0};

void ClearUndo() {
    UndoCode = 0;
    RedoCode = 0;
}

} // namespace ormex
