// The 3D image in the graphic window: drawing it at once, copying the off-screen image into
// the window through its scroll bars, painting the window before dialogs in hardware
// stereo, and the off-screen image itself.
#include "render/view_window.h"

#include <cmath>

#include "core/alerts.h"
#include "model/layers.h"
#include "model/records.h"
#include "render/graphic_window.h"
#include "render/scene.h"
#include "settings/settings.h"

namespace ormex {

// Puts the 3D picture on screen along two paths. With OpenGL and a context, a repaint renders a
// fresh frame into the window; otherwise Refresh copies from the off-screen image the part that
// the scroll bars select. The copying path shows nothing until InitRenderer has created that
// image, and both paths do nothing without a window. The same scroll arithmetic serves the live
// window record and callers that pass bar values directly.
u32 PDBpreview() {
    if (!GraphicWind.window || !AnyLayerLoaded() || LastLayerIsEmpty()) return 1;
    SetCursorShape(kWatchCursor);
    if (RenderWithGL) GLRender();
    SetCursorShape(kArrowCursor);
    return 0;
}

Rect SourceRectFor(const Rect &content, i32 hValue, i32 vValue, i16 renderW, i16 renderH) {
    // Starts from the whole image; an axis whose bar value is negative keeps this full extent.
    Rect r{0, 0, renderH, renderW};
    const i16 ch = content.bottom - content.top;
    const i16 cw = content.right - content.left;
    if (vValue >= 0) {
        // The value is a percentage of the hidden height, not of the image height. With an image
        // 1000 high, a window 400 high and a value of 50, top is floor(0.5 * 600) = 300 and bottom
        // 700; at 100 the part is 600 to 1000, flush with the image's end.
        r.top = static_cast<i16>(std::floor(vValue / 100.0 * (renderH - ch)));
        r.bottom = static_cast<i16>(r.top + ch);
    }
    if (hValue >= 0) {
        r.left = static_cast<i16>(std::floor(hValue / 100.0 * (renderW - cw)));
        r.right = static_cast<i16>(r.left + cw);
    }
    return r;
}

void CalculateSourceRect(const WindowRecord *record, i16 renderW, i16 renderH, Rect *out) {
    if (!record || !out) return;
    const i32 h = record->hScrollBar ? GetControlValue(record->hScrollBar) : -1;
    const i32 v = record->vScrollBar ? GetControlValue(record->vScrollBar) : -1;
    *out = SourceRectFor(record->content, h, v, renderW, renderH);
}

void DrawSizeBox(u16 h, u16 v) {
    if (!GraphicWind.window) return;
    if (Canvas *c = GetWindowCanvas(GraphicWind.window))
        DrawSizeBoxIn(c, static_cast<i16>(h), static_cast<i16>(v));
}

void DrawSizeBoxIn(Canvas *c, i16 x, i16 y) {
    if (!c) return;
    c->PenNormal();
    c->SetForeColor(RGBColor{0xD000, 0xD000, 0xD000});
    c->PaintRect(Rect{y, x, static_cast<i16>(y + 15), static_cast<i16>(x + 15)});
    c->SetForeColor(RGBColor{0, 0, 0});
    // Only the left and top edges get a black line; offset 14 is the last pixel of the 15-pixel
    // square.
    c->MoveTo(x, static_cast<i16>(y + 14));
    c->LineTo(x, y);
    c->LineTo(static_cast<i16>(x + 14), y);
    c->FrameRect(Rect{static_cast<i16>(y + 3), static_cast<i16>(x + 3), static_cast<i16>(y + 8),
                      static_cast<i16>(x + 8)});
    // The larger square starts at the small one's right edge and ends at its bottom edge, so it
    // seems to lie behind it.
    c->MoveTo(static_cast<i16>(x + 8), static_cast<i16>(y + 5));
    c->LineTo(static_cast<i16>(x + 11), static_cast<i16>(y + 5));
    c->LineTo(static_cast<i16>(x + 11), static_cast<i16>(y + 11));
    c->LineTo(static_cast<i16>(x + 5), static_cast<i16>(y + 11));
    c->LineTo(static_cast<i16>(x + 5), static_cast<i16>(y + 8));
}

void Refresh() {
    if (!GraphicWind.window || !OffScreen) return;
    Rect src;
    CalculateSourceRect(&GraphicWind, RenderW, RenderH, &src);
    if (GraphicWind.hScrollBar) HiliteControl(GraphicWind.hScrollBar, 0);
    if (GraphicWind.vScrollBar) HiliteControl(GraphicWind.vScrollBar, 0);
    if (GraphicWind.vScrollBar || GraphicWind.hScrollBar) {
        const u16 h = static_cast<u16>(GraphicWind.content.right);
        const u16 v = static_cast<u16>(GraphicWind.content.bottom);
        // Without a horizontal bar there is no strip below the content, so the box moves up 15
        // pixels: with a content bottom of 400 it covers 385 to 400.
        DrawSizeBox(h, GraphicWind.hScrollBar ? v : static_cast<u16>(v - 15));
    }
    if (Canvas *c = GetWindowCanvas(GraphicWind.window))
        c->CopyBits(*OffScreen, src, GraphicWind.content);
}

void RedrawGraphicContent() {
    if (!GraphicWind.window) return;
    // Without a context there is nothing to render into, so the off-screen copy is used even when
    // OpenGL is selected.
    if (RenderWithGL && ctx)
        PDBpreview();
    else
        Refresh();
}

bool RedrawGraphicContentUnlessPressWaits() {
    if (!GraphicWind.window) return true;
    if (RenderWithGL && ctx) return DrawViewUnlessPressWaits();
    Refresh();
    return true;
}

void BlankGraphicWind() {
    if (!GraphicWind.window) return;
    if (Canvas *c = GetWindowCanvas(GraphicWind.window))
        c->FillRect(GraphicWind.content, Q3DbgColor);
}

u32 InitRenderer() {
    // An existing image is kept and reported as success, whatever RenderW and RenderH hold now.
    if (OffScreen) return 0;
    offscreenRect = Rect{0, 0, RenderH, RenderW};
    OffScreen = NewOffscreenImage(RenderW, RenderH);
    if (!OffScreen) {
        char text[256];
        MyGetIndString(text, 10);
        ShowMessageCode(text, -108, 0);
        return 1;
    }
    return 0;
}

i32 GetRowBytes(const Canvas *world) {
    // Clears the top bit, so the result is never negative.
    return world ? (world->RowBytes() & 0x7FFFFFFF) : 0;
}

u32 *GetBaseAddress(Canvas *world) {
    return world ? world->BaseAddress() : nullptr;
}

void UpdateShowRibbonFlag(i16 layer) {
    if (layer < 0 || layer >= kMaxLayers) return;
    LayerRecord &L = PDB[layer];
    bool ribbon = false;
    // Stops at the first group that shows a ribbon. Null entries are skipped, and a missing table
    // counts as no ribbon, which clears the flag.
    for (u16 g = 0; L.groups && g < L.nbGroups && !ribbon; ++g)
        ribbon = L.groups[g] && (L.groups[g]->flags & kGroupRibbon);
    // Render_Molec and CountNbGroups2Render test this layer flag before they consider ribbons, so
    // it has to be refreshed after group flags change.
    if (ribbon)
        L.flags |= kLayerRibbon;
    else
        L.flags &= ~static_cast<u32>(kLayerRibbon);
}

} // namespace ormex
