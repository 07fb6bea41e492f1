// The surfaces and cavities window (see app/cavity_window.h).
#include "app/cavity_window.h"

#include <cstdio>

#include "app/events.h"
#include "app/placement.h"
#include "app/side_window.h"
#include "app/window_records.h"
#include "core/redraw.h"
#include "maps/surface.h"
#include "model/records.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kTitleGrey{0xC000, 0xC000, 0xC000};

// The current layer's piece table, or null.
const LayerRecord *CurrentPieces() {
    if (!LayerInStack(currentControlLayer)) return nullptr;
    const LayerRecord &L = PDB[currentControlLayer];
    return L.surfPieces ? &L : nullptr;
}

// The piece shown in display row r, or -1.
i32 PieceAtRow(const LayerRecord &L, i32 r) {
    for (u32 k = 0; k <= L.nbSurfacePieces; ++k)
        if (L.surfPieces[k].displayRow == r) return static_cast<i32>(k);
    return -1;
}

void DrawCheckMark(Canvas *c, i16 h, i16 v) {
    c->MoveTo(h, static_cast<i16>(v - 3));
    c->LineTo(static_cast<i16>(h + 2), v);
    c->LineTo(static_cast<i16>(h + 7), static_cast<i16>(v - 8));
}

} // namespace

void CreateCavityWindow(i16 layer) {
    if (!LayerInStack(layer) || !PDB[layer].surfPieces) return;
    const i16 height = CavityWindowHeight(PDB[layer].nbSurfacePieces);
    if (CavityWind.window) {
        SizeWindow(CavityWind.window, kCavityWindowWidth, height);
        CavityWind.content = Rect{0, 0, height, kCavityWindowWidth};
        SelectWindow(CavityWind.window);
        gMustRedrawWindow |= kRedrawCavities;
        return;
    }
    CavityWind.content = Rect{0, 0, height, kCavityWindowWidth};
    WindowSpec spec;
    spec.title = "Surface and Cavities";
    // Where it covers no other window when the screen has room (its size is its content's).
    spec.bounds = PlaceAmongWindows(Rect{CavityWind.top, CavityWind.left,
                                         static_cast<i16>(CavityWind.top + height),
                                         static_cast<i16>(CavityWind.left + kCavityWindowWidth)},
                                    height);
    CavityWind.top = spec.bounds.top;
    CavityWind.left = spec.bounds.left;
    spec.style = kDocumentWindow;
    spec.closeBox = true;
    spec.visible = false;
    spec.inFront = true;
    CavityWind.window = NewWindow(spec);
    if (!CavityWind.window) return;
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
    c->EraseRect(Rect{0, 0, c->Height(), c->Width()});
    c->FillRect(Rect{0, 0, 14, kCavityWindowWidth}, kTitleGrey);
    c->SetForeColor(kBlack);
    c->PlotIcon(Rect{0, 0, 16, 16}, 255);
    DrawTextAt(c, 20, 10, "vis");
    DrawTextAt(c, 85, 10, "area");
    DrawTextAt(c, 180, 10, "volume");
    DrawTextAt(c, 250, 10, "col");
    c->MoveTo(0, 14);
    c->LineTo(kCavityWindowWidth, 14);
    for (u32 k = 0; k <= L->nbSurfacePieces; ++k) {
        const SurfacePiece &P = L->surfPieces[k];
        const i16 r = static_cast<i16>(P.displayRow);
        const i16 top = static_cast<i16>(14 + 11 * r + 1),
                  bottom = static_cast<i16>(24 + 11 * r + 1);
        c->EraseRect(Rect{top, 0, bottom, kCavityWindowWidth});
        for (const i16 x : {i16{45}, i16{145}, i16{253}})
            DrawDottedSeparator(c, x, top, bottom);
        c->SetForeColor(kBlack);
        const i16 base = static_cast<i16>(23 + 11 * r);
        if (P.flags & 1) DrawCheckMark(c, 30, base);
        char text[32];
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
        return -1;
    }
    if (!LayerInStack(currentControlLayer) || !PDB[currentControlLayer].surfPieces) return -1;
    const i16 layer = currentControlLayer;
    LayerRecord &L = PDB[layer];
    const i32 r = (v - 16) / 11;
    if (r < 0 || r > L.nbSurfacePieces) return -1;
    const i32 piece = PieceAtRow(L, r);
    if (piece < 0) return -1;
    const bool shift = (gEvent.modifiers & kShiftKey) != 0;
    const bool control = (gEvent.modifiers & kControlKey) != 0;
    if (h >= 20 && h <= 49) {
        if (!shift) {
            L.surfPieces[piece].flags ^= 1;
        } else {
            const bool hideAll = (L.surfPieces[piece].flags & 1) != 0;
            for (u32 k = 0; k <= L.nbSurfacePieces; ++k)
                L.surfPieces[k].flags = static_cast<u16>(hideAll ? L.surfPieces[k].flags & ~1u
                                                                 : L.surfPieces[k].flags | 1u);
        }
        gMustRedrawWindow |= kRedrawGraphic | kRedrawCavities;
    } else if (h >= 258) {
        const SurfacePiece &P = L.surfPieces[piece];
        const RGBColor start{P.red, P.green, P.blue};
        const Point where = (gStereoDisplay && gStereoType == 1) ? Point{50, 40} : Point{-1, -1};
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
    if (control) {
        DoCenterOnCavity(layer, static_cast<u16>(piece), shift ? 1 : 0);
        gMustRedrawWindow |= 0x102F;
    }
    return 0;
}

} // namespace ormex
