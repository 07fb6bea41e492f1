// The installation folders beside the program, found at start-up.
//
// The application folder is the folder of the executable, or ORMEX_HOME when set. Every
// other folder is known by a small folder id (the program's gParID family); FolderPath
// turns an id into its absolute path, which is how file paths are built
// (SetFilePath joins FolderPath(id), "/" and a file name).
#pragma once
#include "platform/types.h"

namespace ormex {

enum : u32 {
    kFolderUnknown = 0,
    kFolderApp = 1,
    kFolderUsrStuff = 2,
    kFolderMatrix = 3,
    kFolderStuff = 4,
    kFolderParams = 5,
    kFolderTopology = 6,
    kFolderDownload = 7,
    kFolderTemp = 8, // this run's private folder inside <app>/temp
    kFolderScripts = 9,
};

// Each holds its kFolder* id once the folder is found, 0 while unknown.
extern i16 gAppVRef;       // the volume: always 0 on Linux
extern u32 gParID;         // the application folder
extern u32 gUsrStuffParID; // usrstuff
extern u32 gMatrixParID;   // usrstuff/matrix
extern u32 gStuffParID;    // _stuff_
extern u32 gParamsParID;   // _stuff_/grmparam
extern u32 gTopologyParID; // _stuff_/grmtopol
extern u32 gDownloadParID; // download
extern u32 gTempParID;     // temp (this run's private folder in it)
extern u32 gScriptsParID;  // scripts

// Absolute path of a folder id without a trailing slash; "" when unknown.
const char *FolderPath(u32 folderId);
// Records the path of a folder id (start-up; tests).
void SetFolderPath(u32 folderId, const char *path);
// Points the data folders at one _stuff_ folder: the folder itself, its force-field parameters
// (grmparam) and its residue topologies (grmtopol), for programs that run without the
// start-up's search (tests, benchmarks, reference tools).
void UseStuffFolders(const char *stuff);
// Forgets every folder (tests).
void ResetFolders();

} // namespace ormex
