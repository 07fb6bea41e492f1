// The surfaces and cavities window (see app/cavity_window.h).
#include "app/cavity_window.h"

#include <algorithm>
#include <cstdio>

#include "app/events.h"
#include "app/placement.h"
#include "app/side_window.h"
#include "app/window_records.h"
#include "core/redraw.h"
#include "core/stereo.h"
#include "maps/surface.h"
#include "model/records.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Shows the surface pieces of the current layer as a scrolling list and turns clicks on its rows
// into changes of those pieces. CreateCavityWindow sizes the window for the layer it is given,
// while DrawCavityWind and DoCavityWindClick read the layer in currentControlLayer, so the two are
// meant to be the same. A piece's place in the list is its displayRow, not its index in
// surfPieces. The scroll bar exists only while the list is cut, and its value is the first row in
// view. Clicks mostly raise bits in gMustRedrawWindow; arrow and page scrolling draws at once.
constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kTitleGrey{0xC000, 0xC000, 0xC000};

// The current layer's piece table, or null.
const LayerRecord *CurrentPieces() {
    if (!LayerInStack(currentControlLayer)) return nullptr;
    const LayerRecord &L = PDB[currentControlLayer];
    return L.surfPieces ? &L : nullptr;
}

// The first row in view: 0 unless the window is shorter than its list.
i32 FirstRowShown() {
    return CavityWind.vScrollBar ? GetControlValue(CavityWind.vScrollBar) : 0;
}

// Gives the open window the height of its `rows` rows when `height` holds them all, else the
// whole rows that `height` holds and a scroll bar on the right over the others.
void FitCavityRows(i32 rows, i32 height) {
    // With 20 rows the full height is 15 + 11 * 20 = 235. A height of 100 cuts that to (100 - 15)
    // / 11 = 7 rows, so the window becomes 15 + 77 = 92 high and 293 wide, and the bar runs from 0
    // to 13.
    const i32 full = kCavityFirstRowTop + kCavityRowHeight * rows;
    const bool cut = height < full;
    // At least one row is kept, so a height smaller than the title strip still gives a usable
    // window.
    const i32 shown =
        cut ? std::max<i32>(1, (height - kCavityFirstRowTop) / kCavityRowHeight) : rows;
    const i16 h = static_cast<i16>(kCavityFirstRowTop + kCavityRowHeight * shown);
    const i16 w = cut ? kCavityWindowWidth + kCavityBarWidth : kCavityWindowWidth;
    CavityWind.content = Rect{0, 0, h, w};
    CavityWind.visibleLines = static_cast<u16>(shown);
    SizeWindow(CavityWind.window, w, h);
    ControlRef &bar = CavityWind.vScrollBar;
    if (!cut) {
        if (bar) DisposeControl(bar);
        bar = nullptr;
        return;
    }
    // A bar left from an earlier, also cut, list is kept and only moved, resized and given its new
    // maximum below.
    if (!bar)
        bar = NewControl(CavityWind.window, Rect{0, kCavityWindowWidth, h, w}, "", 0, 0,
                         rows - shown, kScrollBarControl);
    if (!bar) return;
    MoveControl(bar, kCavityWindowWidth, 0);
    SizeControl(bar, kCavityBarWidth, h);
    SetControlMaximum(bar, rows - shown);
}

// A page steps one row less than is visible, so one row stays in view as a landmark: 7 visible
// rows page by 6. The maximum with 1 keeps paging alive when a single row shows.
void CavityScrollAction(ControlRef bar, i16 part) {
    if (StepScrollBar(bar, part, 1, std::max<i32>(1, CavityWind.visibleLines - 1)) != 0)
        DrawCavityWind();
}

// The piece shown in display row r, or -1.
i32 PieceAtRow(const LayerRecord &L, i32 r) {
    // nbSurfacePieces is the index of the last piece, not a count, so the loop includes it; the
    // row count elsewhere is nbSurfacePieces + 1.
    for (u32 k = 0; k <= L.nbSurfacePieces; ++k)
        if (L.surfPieces[k].displayRow == r) return static_cast<i32>(k);
    return -1;
}

// The tick hangs from its lowest point, at h + 2 on the baseline v. For (30, 23) it runs from (30,
// 20) down to (32, 23) and up to (37, 15).
void DrawCheckMark(Canvas *c, i16 h, i16 v) {
    c->MoveTo(h, static_cast<i16>(v - 3));
    c->LineTo(static_cast<i16>(h + 2), v);
    c->LineTo(static_cast<i16>(h + 7), static_cast<i16>(v - 8));
}

} // namespace

void CreateCavityWindow(i16 layer) {
    if (!LayerInStack(layer) || !PDB[layer].surfPieces) return;
    const i32 rows = PDB[layer].nbSurfacePieces + 1;
    const i32 full = kCavityFirstRowTop + kCavityRowHeight * rows;
    // The least height is that of five rows, 15 + 55 = 70, or the full height of a shorter list:
    // three rows need only 48.
    const i32 least = std::min(full, kCavityFirstRowTop + kCavityRowHeight * kCavityLeastRows);
    if (CavityWind.window) {
        // Where it is, cut to end on the screen with its frame.
        const i32 top = GetWindowBounds(CavityWind.window).top;
        // The window keeps its top, so just the space below it counts. With a full height of 235
        // and room for 150, 12 rows show; with room for 30 the least height of 70 wins and the
        // window may pass the screen's edge.
        const i32 room = screenHeight - GetFrameMargins().bottom - top;
        FitCavityRows(rows, std::max(least, std::min(full, room)));
        SelectWindow(CavityWind.window);
        gMustRedrawWindow |= kRedrawCavities;
        return;
    }
    WindowSpec spec;
    spec.title = "Surface and Cavities";
    // Where it covers no other window when the screen has room; a list taller than the
    // screen is cut to it (never below a few rows), with the scroll bar beside it.
    const auto place = [&](i32 width) {
        // The bottom is held to 32767 because Rect stores 16-bit values: 3000 rows alone would
        // need 33015.
        return PlaceAmongWindows(Rect{CavityWind.top, CavityWind.left,
                                      static_cast<i16>(std::min(CavityWind.top + full, 32767)),
                                      static_cast<i16>(CavityWind.left + width)},
                                 static_cast<i16>(least));
    };
    // The first try assumes no bar. If the place found is too low for the whole list, a bar will
    // be needed, so the place is sought again for the wider window.
    Rect placed = place(kCavityWindowWidth);
    if (placed.bottom - placed.top < full) placed = place(kCavityWindowWidth + kCavityBarWidth);
    CavityWind.top = placed.top;
    CavityWind.left = placed.left;
    spec.bounds = placed;
    spec.style = kDocumentWindow;
    spec.closeBox = true;
    // The window stays hidden until FitCavityRows has rounded it to whole rows and made the bar,
    // so it is first seen at its final size.
    spec.visible = false;
    spec.inFront = true;
    CavityWind.window = NewWindow(spec);
    if (!CavityWind.window) return;
    FitCavityRows(rows, placed.bottom - placed.top);
    ShowWindow(CavityWind.window);
    gMustRedrawWindow |= kRedrawCavities;
}

void DrawCavityWind() {
    if (!CavityWind.window) return;
    const LayerRecord *L = CurrentPieces();
    Canvas *c = GetWindowCanvas(CavityWind.window);
    if (!c || !L) return;
    c->PenNormal();
    c->ClipAll();
    c->SetBackColor(kWhite);
    c->TextFont(kFixedFont);
    c->TextSize(9);
    c->TextFace(kPlainStyle);
    // Erasing stops at the list's width, which leaves the scroll bar beside it untouched.
    c->EraseRect(Rect{0, 0, c->Height(), kCavityWindowWidth});
    c->FillRect(Rect{0, 0, 14, kCavityWindowWidth}, kTitleGrey);
    c->SetForeColor(kBlack);
    c->PlotIcon(Rect{0, 0, 16, 16}, 255);
    DrawTextAt(c, 20, 10, "vis");
    DrawTextAt(c, 85, 10, "area");
    DrawTextAt(c, 180, 10, "volume");
    DrawTextAt(c, 250, 10, "col");
    c->MoveTo(0, 14);
    c->LineTo(kCavityWindowWidth, 14);
    // Row r of the list shows at r - first (the rows above and below the view are left out).
    const i32 first = FirstRowShown();
    // visibleLines limits the list only while there is a bar; otherwise every row counts as shown.
    const i32 shown = CavityWind.vScrollBar ? CavityWind.visibleLines : L->nbSurfacePieces + 1;
    for (u32 k = 0; k <= L->nbSurfacePieces; ++k) {
        const SurfacePiece &P = L->surfPieces[k];
        if (P.displayRow < first || P.displayRow >= first + shown) continue;
        const i16 r = static_cast<i16>(P.displayRow - first);
        // Row 0 covers 15 to 25 and row 3 covers 48 to 58. The one-pixel gap between rows is
        // bridged by the colour boxes, which are 11 high.
        const i16 top = static_cast<i16>(14 + 11 * r + 1),
                  bottom = static_cast<i16>(24 + 11 * r + 1);
        c->EraseRect(Rect{top, 0, bottom, kCavityWindowWidth});
        for (const i16 x : {i16{45}, i16{145}, i16{253}})
            DrawDottedSeparator(c, x, top, bottom);
        c->SetForeColor(kBlack);
        const i16 base = static_cast<i16>(23 + 11 * r);
        if (P.flags & 1) DrawCheckMark(c, 30, base);
        char text[32];
        // Adding 0.5 before the cast rounds values of zero or more to the nearest whole number:
        // 12.6 gives 13, 12.4 gives 12. The width of 10 lines the digits up on the right in the
        // fixed font.
        std::snprintf(text, sizeof text, "%10ld", static_cast<long>(P.area + 0.5f));
        DrawTextAt(c, 60, base, text);
        std::snprintf(text, sizeof text, "%10ld", static_cast<long>(P.volume + 0.5f));
        DrawTextAt(c, 160, base, text);
        const Rect box{static_cast<i16>(15 + 11 * r), 258, static_cast<i16>(26 + 11 * r), 270};
        c->FrameRect(box);
        c->FillRect(Rect{static_cast<i16>(box.top + 1), static_cast<i16>(box.left + 1),
                         static_cast<i16>(box.bottom - 1), static_cast<i16>(box.right - 1)},
                    RGBColor{P.red, P.green, P.blue});
    }
    c->SetForeColor(kBlack);
}

i32 DoCavityWindClick(i16 h, i16 v) {
    if (h > 0 && h < 15 && v > 0 && v < 15) {
        OpenHelpText("CavitInf.hlp");
        WaitForRelease();
        return -1;
    }
    // The bar is tested before the columns, since its x positions also satisfy the colour box's
    // test (h >= 258) further down.
    if (CavityWind.vScrollBar && h >= kCavityWindowWidth) {
        ControlRef control = nullptr;
        const i16 part = FindControl(Point{h, v}, CavityWind.window, &control);
        if (part == kControlNoPart || control != CavityWind.vScrollBar) return -1;
        // Dragging the thumb has no action routine, so the list is redrawn once after release;
        // arrows and pages redraw through CavityScrollAction while the button is held.
        if (part == kControlIndicatorPart) {
            TrackControl(control, Point{h, v}, nullptr);
            gMustRedrawWindow |= kRedrawCavities;
        } else {
            TrackControl(control, Point{h, v}, CavityScrollAction);
        }
        return 0;
    }
    if (!LayerInStack(currentControlLayer) || !PDB[currentControlLayer].surfPieces) return -1;
    const i16 layer = currentControlLayer;
    LayerRecord &L = PDB[layer];
    // The row under the mouse is added to the first row in view: v = 40 gives (40 - 16) / 11 = 2,
    // which is display row 6 when the list is scrolled to 4. PieceAtRow then turns that row into a
    // piece index.
    const i32 r = FirstRowShown() + (v - 16) / 11;
    if (r < 0 || r > L.nbSurfacePieces) return -1;
    const i32 piece = PieceAtRow(L, r);
    if (piece < 0) return -1;
    const bool shift = (gEvent.modifiers & kShiftKey) != 0;
    const bool control = (gEvent.modifiers & kControlKey) != 0;
    if (h >= 20 && h <= 49) {
        if (!shift) {
            L.surfPieces[piece].flags ^= 1;
        } else {
            // The clicked piece decides for the whole list: if it was shown all are hidden,
            // otherwise all are shown, so a mixed list becomes uniform. Bits other than bit 0 are
            // kept.
            const bool hideAll = (L.surfPieces[piece].flags & 1) != 0;
            for (u32 k = 0; k <= L.nbSurfacePieces; ++k)
                L.surfPieces[k].flags = static_cast<u16>(hideAll ? L.surfPieces[k].flags & ~1u
                                                                 : L.surfPieces[k].flags | 1u);
        }
        gMustRedrawWindow |= kRedrawGraphic | kRedrawCavities;
    } else if (h >= 258) {
        const SurfacePiece &P = L.surfPieces[piece];
        const RGBColor start{P.red, P.green, P.blue};
        const Point where = ColorPickerPlace();
        RGBColor chosen;
        if (GetColor(where, "Cancel = by atom default", start, &chosen)) {
            if (shift) {
                for (u32 k = 0; k <= L.nbSurfacePieces; ++k)
                    ColorCavityBy(layer, static_cast<u16>(k), chosen);
            } else {
                ColorCavityBy(layer, static_cast<u16>(piece), chosen);
            }
        }
        gMustRedrawWindow |= 0x102F;
    }
    // Centring does not depend on the column. A Control-click on the tick both toggles the piece
    // and centres on it, and one on the area or volume just centres.
    if (control) {
        DoCenterOnCavity(layer, static_cast<u16>(piece), shift ? 1 : 0);
        gMustRedrawWindow |= 0x102F;
    }
    return 0;
}

} // namespace ormex
