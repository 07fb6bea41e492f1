// The remote services' part of the frame: the import command behind the text windows'
// links and the script, and the menu items that start transfers or edit their settings.
#include <string>

#include "app/clients.h"
#include "app/events.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "net/import.h"
#include "net/jobs.h"
#include "net/net_dialogs.h"
#include "net/public_downloads.h"
#include "prefs/prefs.h"

namespace ormex {

namespace {

constexpr i16 kFileImport = 7;
constexpr i16 kEditBlastUniprot = 17;
constexpr i16 kEditBlastTemplates = 18;
constexpr i16 kPrefsNetwork = 23;

u8 ImportClient(const char *text, i16 kind) {
    return DoImport(text, kind);
}
u32 RcsbClient(const char *code) {
    return static_cast<u32>(ImportPdbFromRCSB(code));
}

void FileImport(u16) {
    DoImport("", -1);
}
void EditBlast(u16 item) {
    DoImport("", item == kEditBlastUniprot ? 13 : 14);
}
void PrefsNetwork(u16) {
    if (DoNetworkDlog() != 0) return;
    char path[kPathMax];
    SetFilePathInLocal(path, gUsrStuffParID, "Default.prf");
    if (path[0]) DoSavePrefs(path);
}

} // namespace

void InstallNetClients() {
    FrameClients c;
    c.pollRemoteJob = &DoKeldaModelJobMenu;
    c.doImport = &ImportClient;
    c.importPdbFromRCSB = &RcsbClient;
    InstallFrameClients(c);
    RegisterMenuCommand(kMenuFile, kFileImport, &FileImport);
    RegisterMenuCommands(kMenuEdit, {kEditBlastUniprot, kEditBlastTemplates}, &EditBlast,
                         &WhenLayerLoaded);
    RegisterMenuCommand(kMenuPrefs, kPrefsNetwork, &PrefsNetwork);
}

} // namespace ormex
