// The map information window ("Map Infos"): two rows per loaded map, one for each contour
// level, with the map's name, the shown and dotted flags, the level in sigma units, the
// coarse flags along x, y and z, the unit-cell flag and the level's colour.
#include "app/map_window.h"

#include <algorithm>

#include "app/events.h"
#include "app/map_dialog.h"
#include "app/placement.h"
#include "app/side_window.h"
#include "app/window_records.h"
#include "core/fileutil.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "core/stereo.h"
#include "dialogs/entry_dialogs.h"
#include "maps/maps.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr i16 kMapWindowWidth = 390;
constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kRed{0xFFFF, 0, 0};
constexpr i16 kSeparators[] = {125, 155, 185, 245, 275, 305, 335, 365};

i16 MapWindowHeight() {
    return static_cast<i16>(15 + 22 * nbEmap);
}

void DrawTick(Canvas *c, i16 h, i16 v) {
    c->MoveTo(h, v);
    c->DrawChar(static_cast<char>(0xC3));
}

// Places the window at its saved position with the height of the loaded maps; a window
// whose bottom would pass the screen's moves up by 10 pixels, and further up when that
// leaves it, with its frame, past the screen's bottom (it grows by 22 pixels a map). A
// window that grows comes to the front: its new rows would otherwise lie under the window
// below it (the 3D view, which a user clicks between loads), unseen until it is clicked.
void FitXtalWindow() {
    const i16 height = MapWindowHeight();
    const bool grows = height > XtalWind.content.bottom;
    XtalWind.content = Rect{0, 0, height, kMapWindowWidth};
    if (XtalWind.top + height > screenHeight - 8)
        XtalWind.top = static_cast<i16>(XtalWind.top - 10);
    const i32 lowestTop = screenHeight - GetFrameMargins().bottom - height;
    if (XtalWind.top > lowestTop)
        XtalWind.top = static_cast<i16>(std::max<i32>(lowestTop, kFirstContentTop));
    SizeWindow(XtalWind.window, kMapWindowWidth, height);
    MoveWindow(XtalWind.window, XtalWind.left, XtalWind.top);
    if (grows && FrontWindow() != XtalWind.window) SelectWindow(XtalWind.window);
}

} // namespace

void CreateXtalWindow() {
    if (XtalWind.window) {
        SelectWindow(XtalWind.window);
        return;
    }
    const i16 height = MapWindowHeight();
    XtalWind.content = Rect{0, 0, height, kMapWindowWidth};
    WindowSpec spec;
    spec.title = "Map Infos";
    // Where it covers no other window when the screen has room (its size is its content's).
    spec.bounds =
        PlaceAmongWindows(Rect{XtalWind.top, XtalWind.left, static_cast<i16>(XtalWind.top + height),
                               static_cast<i16>(XtalWind.left + kMapWindowWidth)},
                          height);
    XtalWind.top = spec.bounds.top;
    XtalWind.left = spec.bounds.left;
    spec.style = kDocumentWindow;
    spec.closeBox = true;
    spec.visible = false;
    spec.inFront = true;
    XtalWind.window = NewWindow(spec);
    if (!XtalWind.window) return;
    ShowWindow(XtalWind.window);
    gMustRedrawWindow |= kRedrawMapInfo;
}

void ResizeXtalWindow() {
    if (!XtalWind.window) return;
    FitXtalWindow();
    DrawXtalWind();
}

void DrawXtalWind() {
    if (!XtalWind.window) return;
    // Maps come and go from below the frame (removal, layers that go): the window follows
    // their count when it is drawn.
    if (XtalWind.content.bottom != MapWindowHeight()) FitXtalWindow();
    Canvas *c = GetWindowCanvas(XtalWind.window);
    if (!c) return;
    BeginListWindowDrawing(c, 14, kMapWindowWidth);
    const struct {
        i16 x;
        const char *title;
    } titles[] = {{10, "MAP"},   {130, "vis"},  {160, "dot"},  {200, "sigma"}, {250, "corX"},
                  {280, "corY"}, {310, "corZ"}, {340, "cell"}, {370, "col"}};
    for (const auto &t : titles)
        DrawTextAt(c, t.x, 10, t.title);
    c->MoveTo(0, 14);
    c->LineTo(kMapWindowWidth, 14);
    for (u16 m = 0; m < nbEmap && m < kMaxMaps; ++m) {
        const MapRecord &map = EMap[m];
        for (int r = 0; r < 2; ++r) {
            const i16 top = static_cast<i16>(14 + 22 * m + 11 * r);
            const i16 b = static_cast<i16>(25 + 22 * m + 11 * r);
            c->EraseRect(Rect{top, 0, static_cast<i16>(top + 11), kMapWindowWidth});
            if (r == 1) {
                c->SetForeColor(m == curEmap ? kRed : kBlack);
                DrawTextAt(c, 2, static_cast<i16>(b - 6), ShownName(map.name, 17).c_str());
            }
            for (i16 x : kSeparators)
                DrawDottedSeparator(c, x, top, static_cast<i16>(top + 11));
            c->SetForeColor(kBlack);
            if (r == 1) {
                c->MoveTo(0, static_cast<i16>(top + 11));
                c->LineTo(kMapWindowWidth, static_cast<i16>(top + 11));
            }
            if (map.showLevel[r]) DrawTick(c, 140, static_cast<i16>(b - 2));
            if (map.dottedLevel[r]) DrawTick(c, 170, static_cast<i16>(b - 2));
            char sigma[32];
            DBL2Str(map.level[r], sigma, 3);
            DrawTextAt(c, 200, static_cast<i16>(b - 2), sigma);
            if (r == 1) {
                for (int k = 0; k < 3; ++k)
                    if (map.coarse[k])
                        DrawTick(c, static_cast<i16>(260 + 30 * k), static_cast<i16>(b - 6));
                if (map.drawCell) DrawTick(c, 350, static_cast<i16>(b - 6));
            }
            const Rect box{static_cast<i16>(b - 10), 370, static_cast<i16>(b + 1), 382};
            c->FrameRect(box);
            c->FillRect(Rect{static_cast<i16>(box.top + 1), 371, b, 381}, map.levelColor[r]);
        }
    }
    c->SetForeColor(kBlack);
}

i32 DoXtalWindClick(i16 h, i16 v) {
    if (h > 0 && h < 15 && v > 0 && v < 15) {
        OpenHelpText("XtalInf.hlp");
        WaitForRelease();
        return -1;
    }
    const i32 m = (v - 16) / 22;
    if (m < 0 || m >= nbEmap) return -1;
    MapRecord &map = EMap[m];
    const int r = v <= 27 + 22 * m ? 0 : 1;
    if (h >= 0 && h <= 129) {
        curEmap = static_cast<u16>(m);
        DrawXtalWind();
        if ((gEvent.modifiers & kControlKey) && DoEmapDlog() == 0)
            gMustRedrawWindow |= kRedrawGraphic | kRedrawMapInfo;
        return 0;
    }
    if (h >= 130 && h <= 159) {
        map.showLevel[r] = !map.showLevel[r];
    } else if (h >= 160 && h <= 189) {
        map.dottedLevel[r] = !map.dottedLevel[r];
    } else if (h >= 190 && h <= 249) {
        f64 value = map.level[r];
        if (GetDBL_Dlog("EDM sigma contouring value", "sigma", &value,
                        r == 0 ? "Contour Level 1" : "Contour Level 2") == 0)
            map.level[r] = static_cast<f32>(value);
    } else if (h >= 250 && h <= 339) {
        const int k = (h - 250) / 30;
        map.coarse[k] = !map.coarse[k];
    } else if (h >= 340 && h <= 369) {
        map.drawCell = !map.drawCell;
    } else if (h >= 370 && h <= 399) {
        const Point where = ColorPickerPlace();
        RGBColor chosen = map.levelColor[r];
        if (GetColor(where, "Cancel = by atom default", map.levelColor[r], &chosen))
            map.levelColor[r] = chosen;
    } else {
        return -1;
    }
    gMustRedrawWindow |= kRedrawGraphic | kRedrawMapInfo;
    return 0;
}

} // namespace ormex
