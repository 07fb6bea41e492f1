// The message strip of the tool window: the prompt and answer boxes and the arrow buttons of
// the mutation and bond-rotation tools.
#include <algorithm>
#include <string>
#include <utility>

#include "core/frame_windows.h"
#include "core/redraw.h"
#include "measure/pick.h"
#include "model/mutation_state.h"
#include "modelling/tools_state.h"
#include "platform/text_measure.h"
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

// The widest prompt the pick tools write, and the answer line's length.
constexpr const char *kWidestPrompt = "Pick center atom (or hit 'esc')";
constexpr int kAnswerCharacters = 63;

} // namespace

StripLayout CommunicationStripLayout() {
    const Canvas measure = TextMeasure(kSansFont, 10);
    StripLayout s;
    // The prompt box holds the widest prompt, the answer box a full answer line, each with a
    // little room after the text; never narrower than the original boxes.
    const i16 prompt = measure.StringWidth(kWidestPrompt);
    const i16 answer = measure.StringWidth(std::string(kAnswerCharacters, 'W'));
    s.commRect = Rect{39, 43, 51, static_cast<i16>(std::max(195, 43 + prompt + 4))};
    const i16 answerLeft = static_cast<i16>(s.commRect.right + 28);
    s.answerRect = Rect{39, answerLeft, 51, static_cast<i16>(answerLeft + answer + 4)};
    s.windowWidth = static_cast<i16>(std::max<i32>(640, s.answerRect.right + 8));
    return s;
}

namespace {
// The strip's boxes, measured once.
const StripLayout &StripBoxes() {
    static const StripLayout layout = CommunicationStripLayout();
    return layout;
}
} // namespace

i16 StripArrowX() {
    return static_cast<i16>(StripBoxes().commRect.right + 8);
}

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
    const Rect commRect = StripBoxes().commRect, answerRect = StripBoxes().answerRect;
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
    // The arrows of the mutation and of the bond rotation sit in the gap between the two
    // boxes (a pair spans 4 pixels left of x to 15 right of it), never over the answer's
    // text, whose box moved right when the prompt box was made to fit its widest text.
    const i16 arrowX = StripArrowX();
    if (gMutateInProgress) {
        ArrowPair(arrowX, 39);
    } else if (gTorsionInProgress) {
        if (!gTorsion.heteroMode) {
            ArrowPair(arrowX, 36);
            ArrowPair(arrowX, 46);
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
