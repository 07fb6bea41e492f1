// What the event dispatch hands to a text window: presses on its scroll bars, the click loop
// of its lines, the mouse wheel, the keys that step through result lists and scroll, and
// resizing.
#include <algorithm>

#include "app/text_windows.h"
#include "core/redraw.h"

namespace ormex {

namespace {

constexpr i32 kRowHeight = 10;

bool StepsThroughResults(u16 kind) {
    switch (kind) {
    case kTextLoopBuilt:
    case kTextLoopDB:
    case kTextFragments:
    case kTextMatch:
    case kTextDomain:
    case kTextSearch3D:
    case kTextMatchHet:
        return true;
    default:
        return false;
    }
}

// The bar's value of the first line shown, on the scale the thumb is read with (0 the first
// line, 10000 the last first line), so that the thumb does not jump when it is dragged after
// the keys moved it.
i32 BarValueOf(const TextFileRecord &t) {
    if (t.maxFirstLine == 0) return 0;
    const u32 line = std::min(t.firstLine, t.maxFirstLine);
    // Rounded up, so that reading the thumb back (truncating) gives the same line.
    return static_cast<i32>((static_cast<u64>(line) * 10000 + t.maxFirstLine - 1) / t.maxFirstLine);
}

Rect TextArea(u16 slot) {
    const WindowRecord &w = textWind[slot];
    Rect r = GetWindowContentRect(w.window);
    if (w.vScrollBar) r.right = static_cast<i16>(r.right - 15);
    if (w.hScrollBar)
        r.bottom = static_cast<i16>(r.bottom - 15);
    else
        r.bottom = static_cast<i16>(r.bottom + 2);
    return r;
}

// Scrolls the lines by step (up negative): one line moves the picture and draws the rows it
// uncovered, a larger step draws the window again.
void ScrollLines(u16 slot, i32 step) {
    TextFileRecord &t = textFile[slot];
    WindowRecord &w = textWind[slot];
    const i64 wanted = static_cast<i64>(t.firstLine) + step;
    const u32 before = t.firstLine;
    t.firstLine = wanted < 0 ? 0 : static_cast<u32>(std::min<i64>(wanted, t.maxFirstLine));
    SetControlValue(w.vScrollBar, BarValueOf(t));
    if (t.firstLine + w.visibleLines >= t.lineCount) {
        t.firstLine = t.maxFirstLine;
        SetControlValue(w.vScrollBar, 10000);
    }
    const i32 moved = static_cast<i32>(t.firstLine) - static_cast<i32>(before);
    if (moved == 0) return;
    const bool loopList = t.kind == kTextLoopBuilt || t.kind == kTextLoopDB;
    if ((moved == 1 || moved == -1) && !loopList) {
        if (Canvas *c = GetWindowCanvas(w.window)) {
            c->SetBackColor(RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
            c->ScrollRect(TextArea(slot), 0, static_cast<i16>(-kRowHeight * moved));
        }
        DisplayText(slot, -moved);
    } else {
        DisplayText(slot, 0);
    }
}

// Scrolls the columns by step (left negative), within the horizontal bar's range, so that
// the thumb always shows the column the text starts at (a page never runs past the end the
// thumb stops at).
void ScrollColumns(u16 slot, i32 step) {
    TextFileRecord &t = textFile[slot];
    const i64 wanted = static_cast<i64>(t.firstColumn) + step;
    const i64 most = std::max<i64>(GetControlMaximum(textWind[slot].hScrollBar), 0);
    t.firstColumn = wanted < 0 ? 0 : static_cast<u16>(std::min<i64>(wanted, most));
    SetControlValue(textWind[slot].hScrollBar, t.firstColumn);
    DisplayText(slot, 0);
}

// The action procedure of both bars while an arrow or a page part is held.
void TextScrollAction(ControlRef control, i16 part) {
    const u32 found = LookForTextWindControl(control);
    if (found == 9999) return;
    const u16 slot = static_cast<u16>(found);
    const WindowRecord &w = textWind[slot];
    const bool vertical = control == w.vScrollBar;
    i32 step = 0;
    switch (part) {
    case kControlUpButtonPart:
        step = -1;
        break;
    case kControlDownButtonPart:
        step = 1;
        break;
    case kControlPageUpPart:
        step = vertical ? -(w.visibleLines - 1) : -20;
        break;
    case kControlPageDownPart:
        step = vertical ? w.visibleLines - 1 : 20;
        break;
    default:
        return;
    }
    const i32 value = GetControlValue(control);
    if ((step == -1 && value <= GetControlMinimum(control)) ||
        (step == 1 && value >= GetControlMaximum(control)))
        return;
    if (vertical)
        ScrollLines(slot, step);
    else
        ScrollColumns(slot, step);
}

} // namespace

void TextWindowContentClick(u16 slot, Point where, u32 modifierCode) {
    if (slot >= kMaxTextWindows || !textWind[slot].window) return;
    WindowRecord &w = textWind[slot];
    TextFileRecord &t = textFile[slot];
    ControlRef control = nullptr;
    const i16 part = FindControl(where, w.window, &control);
    if (part != kControlNoPart && control) {
        if (part == kControlIndicatorPart) {
            TrackControl(control, where, nullptr);
            if (control == w.hScrollBar) {
                t.firstColumn = static_cast<u16>(std::max(GetControlValue(control), 0));
            } else {
                const i64 line =
                    static_cast<i64>(t.maxFirstLine) * GetControlValue(control) / 10000;
                t.firstLine = line < 0 ? 0 : static_cast<u32>(line);
            }
            DisplayText(slot, 0);
        } else {
            TrackControl(control, where, &TextScrollAction);
        }
        return;
    }
    // The click loop: a BLAST selection answers non-zero and follows the pointer while the
    // button is held.
    u32 more = DoTextWindClick(slot, where.h, where.v, modifierCode | kClickFirst);
    DisplayText(gMustRedrawWhichText, 0);
    i16 lastV = where.v;
    while (more && StillDown()) {
        const Point now = GetMouse(w.window);
        if (now.v == lastV) continue;
        lastV = now.v;
        more = DoTextWindClick(slot, where.h, now.v, modifierCode + more);
        DisplayText(gMustRedrawWhichText, 0);
    }
}

void TextWindowWheel(u16 slot, i32 notches) {
    if (slot >= kMaxTextWindows || !textWind[slot].window || !textWind[slot].vScrollBar) return;
    // Bounded before the product: a back end may report many notches at once.
    const i32 most = static_cast<i32>(std::min<u32>(textFile[slot].lineCount, 1u << 24));
    ScrollLines(slot, std::clamp(notches, -most, most) * kWheelLines);
}

void DoTextWindowKey(u16 slot, u8 key, u32 modifierCode) {
    if (slot >= kMaxTextWindows || !textWind[slot].window) return;
    TextFileRecord &t = textFile[slot];
    WindowRecord &w = textWind[slot];
    switch (key) {
    case kUpArrowCharCode:
    case kDownArrowCharCode:
        if (!StepsThroughResults(t.kind)) return;
        if (key == kUpArrowCharCode) {
            if (t.currentLine == 0) return;
            --t.currentLine;
        } else {
            if (t.currentLine >= t.lineCount - 1u) return;
            ++t.currentLine;
        }
        DoTextWindClick(slot, -1, static_cast<i32>(t.currentLine), modifierCode);
        gMustRedrawWhichText = slot;
        gMustRedrawWindow |= kRedrawTextWindow;
        return;
    case kHomeCharCode:
    case kEndCharCode:
    case kPageUpCharCode:
    case kPageDownCharCode:
        break;
    default:
        return;
    }
    if (!w.vScrollBar) return;
    if (key == kHomeCharCode) {
        t.firstLine = 0;
        SetControlValue(w.vScrollBar, 0);
    } else if (key == kEndCharCode) {
        t.firstLine = t.maxFirstLine;
        SetControlValue(w.vScrollBar, 10000);
    } else if (key == kPageUpCharCode) {
        if (t.firstLine < w.visibleLines) {
            t.firstLine = 0;
            SetControlValue(w.vScrollBar, 0);
        } else {
            t.firstLine -= w.visibleLines;
            SetControlValue(w.vScrollBar, BarValueOf(t));
        }
    } else {
        t.firstLine = std::min(t.firstLine + w.visibleLines, t.maxFirstLine);
        SetControlValue(w.vScrollBar, BarValueOf(t));
        if (t.lineCount <= t.firstLine + w.visibleLines) {
            t.firstLine = t.maxFirstLine;
            SetControlValue(w.vScrollBar, 10000);
        }
    }
    DisplayText(slot, 0);
}

void GrowTextWindow(u16 slot, i16 width, i16 height) {
    if (slot >= kMaxTextWindows || !textWind[slot].window || width <= 0 || height <= 0) return;
    WindowRecord &w = textWind[slot];
    const TextFileRecord &t = textFile[slot];
    const bool hBar = w.hScrollBar != nullptr;
    if (!hBar) width = w.content.right; // only the height of such a window can change
    const i16 h = static_cast<i16>(std::max(height - height % 10, 100));
    const Rect now = GetWindowContentRect(w.window);
    if (now.bottom != h || now.right != width) SizeWindow(w.window, width, h);
    w.content = Rect{0, 0, h, width};
    if (w.vScrollBar) {
        MoveControl(w.vScrollBar, static_cast<i16>(width - 15), 0);
        SizeControl(w.vScrollBar, 16, static_cast<i16>(h - 15));
    }
    if (hBar) {
        MoveControl(w.hScrollBar, 0, static_cast<i16>(h - 15));
        SizeControl(w.hScrollBar, static_cast<i16>(width - 15), 16);
        w.visibleColumns = static_cast<u16>((width - 15) / 8);
    }
    i32 lines = h / 10;
    if (t.kind == kTextLoopBuilt || t.kind == kTextLoopDB) lines -= 4;
    if (hBar) lines -= 2;
    w.visibleLines = static_cast<u16>(std::max(lines, 1));
    updateTextScrollbar(slot);
    DisplayText(slot, 0);
}

} // namespace ormex
