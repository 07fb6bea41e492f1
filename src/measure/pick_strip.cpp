// The message strip of the tool window: the prompt and answer boxes and the arrow buttons of
// the mutation and bond-rotation tools.
#include <utility>

#include "core/frame_windows.h"
#include "core/redraw.h"
#include "measure/pick.h"
#include "model/mutation_state.h"
#include "modelling/tools_state.h"
#include "settings/colors.h"

namespace ormex {

namespace {

Canvas *StripCanvas() {
    WindowRef tool = FrameWindowRef(FrameWindow::Tool);
    return tool ? GetWindowCanvas(tool) : nullptr;
}

// A right arrow 11 pixels right of a left arrow.
void ArrowPair(i16 x, i16 y) {
    DrawRightArrow(static_cast<i16>(x + 11), y, 0);
    DrawLeftArrow(x, y, 0);
}

// Five vertical lines, each one pixel shorter at both ends than the one before; dir +1
// points right, -1 left.
void Arrow(i16 x, i16 y, i16 extra, int dir) {
    Canvas *c = StripCanvas();
    if (!c) return;
    const i16 spans[5][2] = {{0, 7}, {1, 6}, {2, 5}, {3, 4}, {3, 3}};
    for (int k = 0; k < 5; ++k) {
        const i16 col = static_cast<i16>(x + dir * k);
        c->MoveTo(col, static_cast<i16>(y + spans[k][0]));
        c->LineTo(col, static_cast<i16>(y + extra + spans[k][1]));
    }
}

} // namespace

void DrawRightArrow(i16 x, i16 y, i16 extra) {
    Arrow(x, y, extra, 1);
}
void DrawLeftArrow(i16 x, i16 y, i16 extra) {
    Arrow(x, y, extra, -1);
}

void DisplayCommunication() {
    Canvas *c = StripCanvas();
    if (!c) return;
    const RGBColor fore = c->GetForeColor();
    const Rect commRect{39, 43, 51, 195};
    const Rect answerRect{39, static_cast<i16>(commRect.right + 28), 51,
                          static_cast<i16>(commRect.right + 520)};
    c->TextFont(kSansFont);
    c->TextSize(10);
    c->TextFace(kPlainStyle);
    for (const auto &[box, text] :
         {std::pair{commRect, gCommunicationString}, std::pair{answerRect, gAnswerString}}) {
        c->FillRect(box, RGBColor{0xC000, 0xC000, 0xC000});
        c->ClipRect(box);
        c->SetForeColor(redRGBcolor);
        c->MoveTo(box.left, static_cast<i16>(box.bottom - 2));
        c->DrawString(text);
        c->ClipAll();
    }
    c->SetForeColor(RGBColor{0, 0, 0});
    if (gMutateInProgress) {
        ArrowPair(377, 39);
    } else if (gTorsionInProgress) {
        if (!gTorsion.heteroMode) {
            ArrowPair(409, 36);
            ArrowPair(409, 46);
        }
        const u16 pairs =
            gTorsion.heteroMode ? (gTorsion.nbTorsions > 0 ? 1 : 0) : gTorsion.nbTorsions;
        for (u16 i = 0; i < pairs; ++i)
            ArrowPair(473, static_cast<i16>(2 + 10 * i));
    }
    c->SetForeColor(fore);
    gMustRedrawWindow &= ~kRedrawCommunication;
}

} // namespace ormex
