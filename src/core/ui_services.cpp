// The forwarding of the user-interface services, with their defaults.
#include "core/ui_services.h"

namespace ormex {

u32 nbTextFiles = 0;

namespace {
// Every entry starts null, so each forwarder below tests its own pointer and answers a fixed value
// when nothing is installed.
UiServices gServices;
} // namespace

u32 OpenTextFile(u16 newCount) {
    // The 1 is the failure answer, which makes OpenNewTextWindow take its count back.
    return gServices.openTextFile ? gServices.openTextFile(newCount) : 1;
}

u32 OpenTextFileAt(const char *path, u16 newCount) {
    return gServices.openTextFileAt ? gServices.openTextFileAt(path, newCount) : 1;
}

void RebuildViewMenu(i16 layer) {
    if (gServices.rebuildViewMenu) gServices.rebuildViewMenu(layer);
}

i32 DoNMR2LoadDlog() {
    return gServices.askModelsToLoad ? gServices.askModelsToLoad() : 0;
}

u32 GetReal(u8 kind) {
    return gServices.askReal ? gServices.askReal(kind) : 0;
}

i32 AskString(char *buf, const char *title, const char *prompt) {
    return gServices.askString ? gServices.askString(buf, title, prompt) : 1;
}

void InstallUiServices(const UiServices &s) {
    // Entries are merged one by one, so separate calls can each supply a part of the table; only
    // ResetUiServices empties an entry again.
    if (s.openTextFile) gServices.openTextFile = s.openTextFile;
    if (s.openTextFileAt) gServices.openTextFileAt = s.openTextFileAt;
    if (s.rebuildViewMenu) gServices.rebuildViewMenu = s.rebuildViewMenu;
    if (s.askModelsToLoad) gServices.askModelsToLoad = s.askModelsToLoad;
    if (s.askReal) gServices.askReal = s.askReal;
    if (s.askString) gServices.askString = s.askString;
}

void ResetUiServices() {
    gServices = UiServices{};
}

u32 OpenNewTextWindow() {
    // Counted before the call because the opener is handed the new count: with 2 windows open it
    // receives 3, and a failure brings nbTextFiles back to 2.
    ++nbTextFiles;
    if (OpenTextFile(static_cast<u16>(nbTextFiles)) == 0) return 0;
    --nbTextFiles;
    return 1;
}

u32 OpenNewTextWindowAt(const char *path) {
    ++nbTextFiles;
    if (OpenTextFileAt(path, static_cast<u16>(nbTextFiles)) == 0) return 0;
    --nbTextFiles;
    return 1;
}

} // namespace ormex
