// Storage of the run-wide frame state (the frame's reset puts it back).
#include "core/frame_state.h"

namespace ormex {

u8 gTheEnd = 0;
i16 CurTool = 3;
u16 SaveTool = 0;
char KeyBuffer[16] = {};
u16 KeyBufferIndex = 0;
u32 LaskKeyTime = 0;
char gCommunicationString[64] = "";
char gAnswerString[64] = "";
u32 gNbPDBin = 0;

} // namespace ormex
