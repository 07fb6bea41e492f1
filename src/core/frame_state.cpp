// Storage of the run-wide frame state (the frame's reset puts it back).
#include "core/frame_state.h"

#include "core/fileutil.h"
#include "core/folders.h"

namespace ormex {

u8 gTheEnd = 0;
i16 CurTool = 3;
u16 SaveTool = 0;
char KeyBuffer[16] = {};
u16 KeyBufferIndex = 0;
u32 LaskKeyTime = 0;
char gCommunicationString[64] = "        Move All"; // the idle prompt of the pick protocol
char gAnswerString[64] = "";
u16 gDrawWhichEnergy = 0;
u32 gNbPDBin = 0;

std::FILE *CreateNumberedResultFile(const char *stem, char *path) {
    ++gNbPDBin;
    char name[64];
    std::snprintf(name, sizeof name, "%s%u.txt", stem, static_cast<unsigned>(gNbPDBin));
    SetFilePathInLocal(path, gTempParID, name);
    return path[0] ? std::fopen(path, "wb") : nullptr;
}

} // namespace ormex
