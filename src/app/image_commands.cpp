// The menu items that take pictures out of the 3D view: File > Save > Image and Image
// (Stereo), and Edit > Copy with the graphic window in front.
#include "app/events.h"
#include "app/files.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/racha_window.h"
#include "app/window_records.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "model/records.h"
#include "platform/platform.h"
#include "render/graphic_window.h"
#include "render/image_out.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr i16 kSaveImage = 15, kSaveImageStereo = 16;
constexpr i16 kEditCopy = 5;

void DoSaveImage(u16 item) {
    if (nbLayer < 0) return;
    const bool stereo = item == kSaveImageStereo || (gEvent.modifiers & kShiftKey);
    if (rachaWind.window && FrontWindow() == rachaWind.window) {
        SaveRachaPict();
        return;
    }
    if (stereo && gStereoDisplay) {
        ShowMessage(
            "Paradoxically, you must revert to mono display before saving a stereo image...", 0);
        return;
    }
    SavePict(stereo ? 1 : 0);
}

bool GraphicInFront(i16, i16) {
    return GraphicWind.window && FrontWindow() == GraphicWind.window;
}

void DoEditCopy(u16) {
    if (!GraphicInFront(0, 0)) return;
    if (!DoCopy()) ShowMessage("There is no 3D image to copy", 0);
}

} // namespace

void RegisterImageMenuCommands() {
    RegisterMenuCommands(kMenuSave, {kSaveImage, kSaveImageStereo}, &DoSaveImage, &WhenLayerLoaded);
    RegisterMenuCommand(kMenuEdit, kEditCopy, &DoEditCopy, &GraphicInFront);
}

} // namespace ormex
