// The installation folders: ids and their paths.
#include "core/folders.h"

#include <string>

namespace ormex {

// Keeps one path string per folder id in a private table, beside globals that hold the ids of the
// folders found. SetFolderPath changes only the table, so its caller must set the matching global
// itself; UseStuffFolders does both.
i16 gAppVRef = 0;
u32 gParID = 0;
u32 gUsrStuffParID = 0;
u32 gMatrixParID = 0;
u32 gStuffParID = 0;
u32 gParamsParID = 0;
u32 gTopologyParID = 0;
u32 gDownloadParID = 0;
u32 gTempParID = 0;
u32 gScriptsParID = 0;

namespace {
// One more than the highest id, kFolderScripts (9); a new folder id must raise it, or its path is
// silently dropped.
constexpr u32 kFolderCount = 10;
std::string &PathSlot(u32 id) {
    static std::string paths[kFolderCount];
    return paths[id < kFolderCount ? id : 0];
}
} // namespace

const char *FolderPath(u32 folderId) {
    if (folderId == kFolderUnknown || folderId >= kFolderCount) return "";
    // The pointer refers to the stored string, so changing or resetting this folder's path can
    // invalidate it.
    return PathSlot(folderId).c_str();
}

void SetFolderPath(u32 folderId, const char *path) {
    if (folderId == kFolderUnknown || folderId >= kFolderCount) return;
    PathSlot(folderId) = path ? path : "";
}

void UseStuffFolders(const char *stuff) {
    // Copied first, since stuff may point into the very slot overwritten below.
    const std::string base = stuff ? stuff : "";
    gStuffParID = kFolderStuff;
    SetFolderPath(kFolderStuff, base.c_str());
    gParamsParID = kFolderParams;
    SetFolderPath(kFolderParams, (base + "/grmparam").c_str());
    gTopologyParID = kFolderTopology;
    SetFolderPath(kFolderTopology, (base + "/grmtopol").c_str());
}

void ResetFolders() {
    for (u32 i = 0; i < kFolderCount; ++i)
        PathSlot(i).clear();
    gParID = gUsrStuffParID = gMatrixParID = gStuffParID = gParamsParID = 0;
    gTopologyParID = gDownloadParID = gTempParID = gScriptsParID = 0;
}

} // namespace ormex
