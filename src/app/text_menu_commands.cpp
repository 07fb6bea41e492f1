// The menu items of the text windows and the sequence search: File > Open Text File and the
// Edit menu's Find Sequence, Find Next and Search For Prosite Patterns.
#include "app/events.h"
#include "app/files.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "core/redraw.h"
#include "core/ui_services.h"
#include "dialogs/find_dialog.h"
#include "model/find_sequence.h"
#include "model/records.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Registration at the end binds one handler to the File item and one to the three Edit items. The
// Edit handler settles on a layer, searches it and then flags that layer's views for redraw;
// gFindFrom carries over between finds until a new Find resets it.
constexpr i16 kFileOpenText = 5;
constexpr i16 kEditFind = 14;
constexpr i16 kEditFindNext = 15;
constexpr i16 kEditProsite = 16;

// Falls back to layer 0 when the current index is outside 0..nbLayer, so the caller must first
// rule out a negative nbLayer.
i16 SearchedLayer() {
    return currentControlLayer >= 0 && currentControlLayer <= nbLayer ? currentControlLayer : 0;
}

void ShowSearchedLayer(i16 layer) {
    gRedrawControlWhichLayer = layer;
    gRedrawControlWhichGroup = 65535;
    gMustRedrawWindow |= kRedrawSelectionViews;
}

void DoOpenTextFileItem(u16) {
    u32 size = 0;
    if (Open_File(1, 9, &size) != 0) return;
    OpenNewTextWindow();
}

void DoFindItems(u16 item) {
    if (nbLayer < 0) return;
    const i16 layer = SearchedLayer();
    switch (item) {
    case kEditFind:
        // With Shift held, Find skips the dialog and keeps gFindFrom, acting just like Find Next;
        // a non-zero dialog result also leaves gFindFrom untouched.
        if (!(gEvent.modifiers & kShiftKey)) {
            if (DoFindDlog() != 0) return;
            gFindFrom = 0;
        }
        DoFind(layer);
        ShowSearchedLayer(layer);
        break;
    case kEditFindNext:
        DoFind(layer);
        ShowSearchedLayer(layer);
        break;
    case kEditProsite:
        if (DoFindAllProsite(layer) == 0) ShowSearchedLayer(layer);
        break;
    default:
        break;
    }
}

} // namespace

void RegisterTextWindowMenuCommands() {
    RegisterMenuCommand(kMenuFile, kFileOpenText, &DoOpenTextFileItem);
    RegisterMenuCommands(kMenuEdit, {kEditFind, kEditFindNext, kEditProsite}, &DoFindItems);
}

} // namespace ormex
