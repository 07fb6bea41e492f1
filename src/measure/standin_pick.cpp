// Minimal version until the pick protocol lands: no atom is ever picked; the message
// strip shows the prompt and the answer in their two boxes (without the tools' arrows).
#include <utility>

#include "core/windows.h"
#include "measure/pick.h"
#include "settings/colors.h"

namespace ormex {


void DoSelectAtom(u32, u16, u16, u32) {}
bool DescribeAtomAt(i32, i32, char* out) {
    if (out) out[0] = 0;
    return false;
}
void DisplayCommunication() {
    if (!ToolWind.window) return;
    Canvas* c = GetWindowCanvas(ToolWind.window);
    if (!c) return;
    const RGBColor fore = c->GetForeColor();
    const Rect commRect{39, 43, 51, 195};
    const Rect answerRect{39, 223, 51, 715};
    c->TextFont(kSansFont);
    c->TextSize(10);
    c->TextFace(kPlainStyle);
    for (const auto& [box, text] : {std::pair{commRect, gCommunicationString}, std::pair{answerRect, gAnswerString}}) {
        c->FillRect(box, RGBColor{0xC000, 0xC000, 0xC000});
        c->ClipRect(box);
        c->SetForeColor(redRGBcolor);
        c->MoveTo(box.left, static_cast<i16>(box.bottom - 2));
        c->DrawString(text);
        c->ClipAll();
    }
    c->SetForeColor(fore);
}
void KillSelectionMode() {
    gWait4AtomSelection = 999;
    gWait4AtomSelectionFunc = 999;
    gAnswerString[0] = 0;
}

} // namespace ormex
