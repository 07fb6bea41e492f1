// What the side windows with a list share.
#include "app/side_window.h"

#include <algorithm>

#include "app/placement.h"

namespace ormex {

bool OpenListWindow(WindowRecord &record, const char *title, i16 width, i16 height, i16 minHeight,
                    i16 barTop) {
    const i16 fixedWidth = static_cast<i16>(width + 15);
    // Opened where it covers neither the tool window nor a title bar, inside the screen;
    // a window taller than the room there is cut (never below its least height).
    const Rect placed =
        PlaceAmongWindows(Rect{record.top, record.left, static_cast<i16>(record.top + height),
                               static_cast<i16>(record.left + fixedWidth)},
                          minHeight);
    record.top = placed.top;
    record.left = placed.left;
    height = static_cast<i16>(placed.bottom - placed.top);
    record.content = Rect{0, 0, height, width};
    WindowSpec spec;
    spec.title = title;
    spec.bounds = Rect{record.top, record.left, static_cast<i16>(record.top + height),
                       static_cast<i16>(record.left + fixedWidth)};
    spec.style = kDocumentWindow;
    spec.closeBox = true;
    spec.growBox = true;
    spec.visible = false;
    spec.inFront = true;
    record.window = NewWindow(spec);
    if (!record.window) return false;
    // Never a least height above the height it opens at (a screen with less room cut it):
    // the window manager would grow the window past the screen's bottom to it.
    SetWindowSizeLimits(record.window, fixedWidth, std::min(minHeight, height), fixedWidth, 9999);
    const i16 barBottom = static_cast<i16>(height - 14 > barTop + 15 ? height - 14 : barTop + 15);
    record.vScrollBar = NewControl(record.window, Rect{barTop, width, barBottom, fixedWidth}, "", 0,
                                   0, 100, kScrollBarControl);
    return true;
}

i32 StepScrollBar(ControlRef bar, i16 part, i32 line, i32 page) {
    i32 step = 0;
    switch (part) {
    case kControlUpButtonPart:
        step = -line;
        break;
    case kControlDownButtonPart:
        step = line;
        break;
    case kControlPageUpPart:
        step = -page;
        break;
    case kControlPageDownPart:
        step = page;
        break;
    default:
        return 0;
    }
    const i32 value = GetControlValue(bar);
    if ((step < 0 && value <= GetControlMinimum(bar)) ||
        (step > 0 && value >= GetControlMaximum(bar)))
        return 0;
    SetControlValue(bar, value + step);
    return step;
}

bool LaterResizeQueued(WindowRef window) {
    EventRecord next;
    return EventAvail(EventMask(kWindowResized), &next) && next.window == window;
}

std::string ShownName(const char *name, std::size_t chars) {
    std::string text = name ? name : "";
    if (text.size() > chars) {
        text.resize(chars);
        text += kEllipsisChar;
    }
    return text;
}

void DrawTextAt(Canvas *canvas, i16 h, i16 v, const char *text) {
    canvas->MoveTo(h, v);
    canvas->DrawString(text);
}

void DrawDottedSeparator(Canvas *canvas, i16 x, i16 top, i16 bottom) {
    for (i16 y = top; y < bottom; y = static_cast<i16>(y + 2))
        canvas->SetCPixel(x, y, RGBColor{40000, 40000, 40000});
}

void BeginListWindowDrawing(Canvas *c, i16 stripHeight, i16 width) {
    c->PenNormal();
    c->ClipAll();
    c->SetBackColor(RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    c->TextFont(kFixedFont);
    c->TextSize(9);
    c->TextFace(kPlainStyle);
    c->FillRect(Rect{0, 0, stripHeight, width}, RGBColor{49152, 49152, 49152});
    c->PlotIcon(Rect{0, 0, 16, 16}, 255);
    c->SetForeColor(RGBColor{0, 0, 0});
}

} // namespace ormex
