// Minimal version until the full implementation lands: the tool window shows the three
// mouse tools (the current one framed) and the message strip.
#include "app/motion.h"
#include "app/tool_palette.h"
#include "app/windows.h"
#include "measure/pick.h"

namespace ormex {

// Repaints the whole tool window on each call: it erases the content, draws a row of tool boxes
// with the one matching CurTool filled, then puts the two message strings below. Clicks in the
// tool area are ignored.
void DisplayTools() {
    if (!ToolWind.window) return;
    Canvas* c = GetWindowCanvas(ToolWind.window);
    if (!c) return;
    c->PenNormal();
    c->SetBackColor(RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    c->EraseRect(ToolWind.content);
    c->SetForeColor(RGBColor{0, 0, 0});
    c->TextFont(kSansFont);
    c->TextSize(10);
    const struct {
        i16 tool;
        const char* label;
    } tools[] = {{1, "Move"}, {2, "Zoom"}, {3, "Rotate"}};
    i16 h = 4;
    for (const auto& t : tools) {
        const Rect box{4, h, 37, static_cast<i16>(h + 60)};
        if (CurTool == t.tool) {
            c->SetForeColor(RGBColor{0x4000, 0x4000, 0xC000});
            c->PaintRect(box);
            c->SetForeColor(RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
        } else {
            c->SetForeColor(RGBColor{0, 0, 0});
            c->FrameRect(box);
        }
        c->MoveTo(static_cast<i16>(h + 8), 25);
        c->DrawString(t.label);
        // Puts black back after the white label of the filled box, since the strings after the
        // loop set no colour themselves.
        c->SetForeColor(RGBColor{0, 0, 0});
        // Box width 60 plus a gap of 4 places the boxes at 4, 68 and 132.
        h = static_cast<i16>(h + 64);
    }
    c->MoveTo(4, 51);
    c->DrawString(gCommunicationString);
    c->MoveTo(220, 51);
    c->DrawString(gAnswerString);
}

void DoClickInToolArea(i16) {}

} // namespace ormex
