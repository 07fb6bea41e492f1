// The script menus of the Edit menu and their commands.
#include "script/menus.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/files.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/text_windows.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/redraw.h"
#include "core/ui_services.h"
#include "core/write_failures.h"
#include "dialogs/entry_dialogs.h"
#include "platform/own_folder.h"
#include "platform/platform.h"
#include "script/interp.h"

namespace ormex {

u16 gNbScriptsMenus = 0;

namespace {

std::string gMenuSource;

constexpr int kMaxListedScripts = 32;
constexpr i16 kFirstAppendedItem = 3;
constexpr i16 kMaxAppendedItems = 64;

// Runs a file with the interpreter, from the top, and closes it.
void RunFileFromTop(const char *path) {
    // Only a regular file: a named pipe or a device would block or never end.
    std::string why;
    std::FILE *f = OpenRegularFile(path, &why);
    if (!f) {
        const std::string text = errno == ENOENT
                                     ? std::string("file not found: ") + path
                                     : std::string("Cannot open file: ") + path + " (" + why + ")";
        ShowMessage(text.c_str(), 0);
        return;
    }
    DoRunScript(f, 1);
    std::fclose(f);
}

void ShowAndRunScript(const char *path) {
    const std::string file = path;
    ShowScriptInTextWindow(file.c_str());
    SetScriptMenuSource(file.c_str());
    RunFileFromTop(file.c_str());
}

void TypedCommand() {
    char buf[kLineMax] = "";
    if (DoGetStringDlog(buf, "Script", "Please type your script commands.") != 0) return;
    char *path = SetFilePath(gTempParID, "cmd.txt");
    if (!path || !*path) { // SetFilePath said why
        NoteFailedWrite();
        return;
    }
    std::FILE *f = std::fopen(path, "w+b");
    if (!f) {
        ReportFailedWrite(FileNote("Cannot create the file", path, errno).c_str());
        return;
    }
    std::fprintf(f, "%s\ninteractivcmdend.\n", buf);
    std::fflush(f);
    DoRunScript(f, 1);
    std::fclose(f);
}

// A menu entry a script appended: its label line "NAME:" in the script that appended it
// (the last script run from a menu or opened from outside).
void MenuEntry(u16 item) {
    MenuRef m = GetMenuHandle(kMenuScriptCommands);
    if (!m) return;
    const std::string name = GetMenuItemText(m, static_cast<i16>(item));
    const std::string &source = ScriptMenuSource();
    if (source.empty()) return;
    std::FILE *f = OpenRegularFile(source.c_str());
    if (!f) return;
    char line[kLineMax];
    i32 n = 0;
    bool found = false;
    while (myfgets(f, line) == 0) {
        ++n;
        if (std::strncmp(line, name.c_str(), name.size()) == 0 && line[name.size()] == ':') {
            found = true;
            break;
        }
    }
    if (!found) {
        std::fclose(f);
        ShowMessage("No such Menu Item in Script", 0);
        return;
    }
    // The line after the label, normally the "{" of the entry; the run goes on at the line
    // after it, and counts its lines from that line's number.
    if (myfgets(f, line) == 0) ++n;
    gScript_stop = ScriptPosition{static_cast<i64>(ftello(f)), n + 1};
    returnFromMenu = 1;
    DoRunScript(f, 0);
    std::fclose(f);
}

} // namespace

void ShowScriptInTextWindow(const char *path) {
    // A script run again is shown again in the window that shows it (its text read anew,
    // edited meanwhile or not), not in a second window of the same file. The window of a
    // running script stays: closing it would free the running script's variables.
    const std::string file = path ? path : ""; // path may be the shared path buffer
    const i32 shown = ScriptIsRunning() ? -1 : ScriptWindowShowing(file.c_str());
    if (shown >= 0)
        ReopenTextWindow(static_cast<u16>(shown), file.c_str());
    else
        OpenNewTextWindowAt(file.c_str());
}

const std::string &ScriptMenuSource() {
    return gMenuSource;
}
void SetScriptMenuSource(const char *path) {
    gMenuSource = path ? path : "";
}

void DoAppendScriptMenu(const char *text) {
    MenuRef m = GetMenuHandle(kMenuScriptCommands);
    if (!m || gNbScriptsMenus >= kMaxAppendedItems) return;
    AppendMenuItem(m, text);
    ++gNbScriptsMenus;
    DrawMenuBar();
}

void DeleteScriptMenus() {
    MenuRef m = GetMenuHandle(kMenuScriptCommands);
    for (; gNbScriptsMenus > 0; --gNbScriptsMenus)
        if (m && CountMenuItems(m) >= kFirstAppendedItem) DeleteMenuItem(m, kFirstAppendedItem);
    gNbScriptsMenus = 0;
    if (m) DrawMenuBar();
}

i32 DoCreateScriptListMenu() {
    MenuRef m = GetMenuHandle(kMenuScriptList);
    if (!m) return -1;
    while (CountMenuItems(m) > 2)
        DeleteMenuItem(m, 3);
    // The scripts folder is reached as the program's own folders are (never along a link of
    // another user) and listed through that descriptor.
    const char *folder = FolderPath(gScriptsParID);
    const OwnedFd reached(folder && *folder ? OpenOwnFolder(folder) : -1);
    const int listing =
        reached.Get() < 0 ? -1 : openat(reached.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listing < 0 ? nullptr : fdopendir(listing);
    if (!dir) {
        if (listing >= 0) close(listing);
        return -43;
    }
    std::vector<std::string> names;
    while (dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        names.emplace_back(e->d_name);
        if (static_cast<int>(names.size()) >= kMaxListedScripts) break;
    }
    closedir(dir);
    // The order of the folder listing is arbitrary here: the names are listed sorted.
    std::sort(names.begin(), names.end());
    for (const std::string &n : names)
        AppendMenuItem(m, n);
    DrawMenuBar();
    return 0;
}

void DoScriptListMenu(u16 item) {
    if (item <= 1) {
        DoCreateScriptListMenu();
        return;
    }
    MenuRef m = GetMenuHandle(kMenuScriptList);
    if (!m) return;
    const std::string name = GetMenuItemText(m, static_cast<i16>(item));
    char *path = SetFilePath(gScriptsParID, name.c_str());
    if (!path || !*path) return;
    // The script is read, shown and read again (its menu entries) by its path: each time in
    // the scripts folder reached as the program's own folders are, never along a link of
    // another user put on the way.
    if (name.find('/') == std::string::npos) KeepNameBound(FolderPath(gScriptsParID), name);
    ShowAndRunScript(path);
    gMustRedrawWindow |= 0x43F;
}

void DoRunScriptFile(u16) {
    u32 size = 0;
    if (Open_File(1, kOpenScriptKind, &size) != 0) return;
    ShowAndRunScript(gPathAndFilename);
}

void DoScriptMenu(u16 item) {
    if (item == 1)
        TypedCommand();
    else if (item >= kFirstAppendedItem)
        MenuEntry(item);
}

void RegisterScriptMenuCommands() {
    RegisterMenuCommand(kMenuFile, kFileRunScript, &DoRunScriptFile);
    RegisterMenuCommand(kMenuScriptCommands, 1, &DoScriptMenu);
    RegisterMenuCommandRange(kMenuScriptCommands, kFirstAppendedItem,
                             kFirstAppendedItem + kMaxAppendedItems, &DoScriptMenu);
    RegisterMenuCommandRange(kMenuScriptList, 1, 1, &DoScriptListMenu);
    RegisterMenuCommandRange(kMenuScriptList, 3, 3 + kMaxListedScripts, &DoScriptListMenu);
}

} // namespace ormex
