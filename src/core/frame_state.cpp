// Storage of the run-wide frame state, and its reset.
#include "core/frame_state.h"

#include <cstring>

#include "core/fileutil.h"
#include "core/folders.h"
#include "core/reset.h"

namespace ormex {

u8 gTheEnd = 0;
i16 CurTool = 3;
u16 SaveTool = 0;
char KeyBuffer[16] = {};
u16 KeyBufferIndex = 0;
u32 LaskKeyTime = 0;
constexpr char kIdlePrompt[] = "        Move All"; // the idle prompt of the pick protocol
char gCommunicationString[64] = "        Move All";
char gAnswerString[64] = "";
u16 gDrawWhichEnergy = 0;
u32 gNbPDBin = 0;

namespace {
// Back to the values above. Registered here, beside the state, so that a run of the lower
// modules without the frame (their tests) gets it back too: the number of the next load log
// (inputlogN.txt), the tool, the type-ahead buffer, the strip's texts.
void ResetFrameState() {
    gTheEnd = 0;
    CurTool = 3;
    SaveTool = 0;
    std::memset(KeyBuffer, 0, sizeof KeyBuffer);
    KeyBufferIndex = 0;
    LaskKeyTime = 0;
    std::memcpy(gCommunicationString, kIdlePrompt, sizeof kIdlePrompt);
    gAnswerString[0] = 0;
    gDrawWhichEnergy = 0;
    gNbPDBin = 0;
}
GlobalResetRegistrar gResetFrameState(&ResetFrameState, 5);
} // namespace

namespace {
void (*gLeavePickProtocol)() = nullptr;
} // namespace

void LeavePickProtocol() {
    if (gLeavePickProtocol) gLeavePickProtocol();
}

void InstallLeavePickProtocol(void (*leave)()) {
    gLeavePickProtocol = leave;
}

std::FILE *CreateNumberedResultFile(const char *stem, char *path) {
    ++gNbPDBin;
    char name[64];
    std::snprintf(name, sizeof name, "%s%u.txt", stem, static_cast<unsigned>(gNbPDBin));
    SetFilePathInLocal(path, gTempParID, name);
    return path[0] ? std::fopen(path, "wb") : nullptr;
}

} // namespace ormex
