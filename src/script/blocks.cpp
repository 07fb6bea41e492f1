// Blocks, loops, labels and subroutines: the block stack decides statement by statement
// whether execution is on; loops, jumps and calls move the reading point of the file.
#include <cstring>

#include "script/actions.h"
#include "script/args.h"
#include "script/interp.h"
#include "script/menus.h"
#include "script/scanner.h"

namespace ormex {

namespace {

bool Executes(i32 d) {
    return gBlock[d].owner == d && gBlock[d].taken == gBlock[d].part;
}

void Open(i32 part, i32 takenIfTrue, i32 takenIfFalse, i32 truth) {
    const i32 d = gCurBlock + 1;
    if (d > kScriptMaxBlockDepth) ScriptFail("too many nested blocks (if/else or do/while)");
    gCurBlock = d;
    ScriptBlock &b = gBlock[d];
    b.part = part;
    if (Executes(d - 1)) {
        b.owner = d;
        b.taken = truth ? takenIfTrue : takenIfFalse;
    } else {
        b.owner = -1;
        b.taken = -1;
    }
    gExecBlock = Executes(d) ? 1 : 0;
}

void PopLoop() {
    if (gScriptCurLoop > 0) --gScriptCurLoop;
}

[[noreturn]] void NoLabel() {
    ScriptFail("attempt to jump to an inexistent label");
}

// Moves the reading point to the label: a registered one, else the forward search.
void JumpTo(const ScriptLabel &label) {
    for (i32 k = 0; k < gNbScriptLabel; ++k) {
        if (std::strcmp(gScriptLabel[k].name, label.name) == 0) {
            ParseFromLabel(gScriptLabel[k]);
            return;
        }
    }
    if (JumpToDownstreamLabel(label.name) != 0) NoLabel();
}

} // namespace

void OpenIf(i32 truth) {
    Open(1, 1, 2, truth);
}

void OpenElse() {
    if (gCurBlock == 0) ScriptFail("closing a non-existent block");
    const i32 d = gCurBlock;
    // An else after a while loop's body would run it as a branch: refused.
    if (gBlock[d].part == 3) ScriptFail("'else' after a 'while' block");
    gBlock[d].part = 2;
    gExecBlock = Executes(d) ? 1 : 0;
}

void OpenWhile(i32 truth) {
    if (!gExecBlock) PopLoop(); // a loop that is only read never repeats
    Open(3, 3, 4, truth);
}

bool CloseBlock(bool lookaheadIsWhile) {
    if (gCurBlock == 0) ScriptFail("closing a non-existent block");
    // The token read after the "}" may be a "while" that has already pushed its loop; the
    // closed loop's own entry lies under it.
    ScriptPosition lookahead{};
    if (lookaheadIsWhile && gScriptCurLoop > 0) lookahead = gScriptLoop[gScriptCurLoop--];
    bool jumped = false;
    if (mustBreak) {
        --gCurBlock;
        gExecBlock = 0;
        if (gBlock[gCurBlock].part == 3) {
            gBlock[gCurBlock].taken = 4;
            mustBreak = 0;
        } else if (gCurBlock == 0 && gScriptCurLoop == 0) {
            // No loop can take the break (an open do-loop would, at its "} while").
            ScriptFail("break not in a 'if' or 'else' block");
        }
    } else {
        const ScriptBlock c = gBlock[gCurBlock];
        --gCurBlock;
        gExecBlock = Executes(gCurBlock) ? 1 : 0;
        if (c.taken == 3) {
            gExecBlock = 1;
            const i32 k = gScriptCurLoop;
            PopLoop();
            ParseFrom(k);
            jumped = true;
        } else if (c.taken == 4) {
            gExecBlock = 1;
            PopLoop();
        }
    }
    if (lookaheadIsWhile && !jumped) {
        ++gScriptCurLoop;
        gScriptLoop[gScriptCurLoop] = lookahead;
    }
    return jumped;
}

void DoStart() {
    if (!gExecBlock) PopLoop();
}

bool DoEnd(i32 truth) {
    if (mustBreak) {
        mustBreak = 0;
        gExecBlock = 1;
        PopLoop();
        return false;
    }
    if (!gExecBlock) return false;
    if (truth) {
        ParseFrom(gScriptCurLoop);
        return true;
    }
    PopLoop();
    return false;
}

void Break() {
    if (gCurBlock == 0) ScriptFail("break not in a 'if' or 'else' block");
    if (!gExecBlock) return;
    ScriptBlock &b = gBlock[gCurBlock];
    if (b.part == 3) {
        // Written directly in a while body: the loop ends at its own "}".
        b.taken = 4;
        gExecBlock = 0;
        return;
    }
    mustBreak = 1;
    b.taken = -1;
    gExecBlock = 0;
}

void RegisterLabel(const ScriptLabel &label) {
    for (i32 k = 0; k < gNbScriptLabel; ++k)
        if (std::strcmp(gScriptLabel[k].name, label.name) == 0) return;
    if (gNbScriptLabel >= kScriptMaxLabels) ScriptFail("too many labels");
    gScriptLabel[gNbScriptLabel++] = label;
}

bool Goto(const ScriptLabel &label) {
    if (!Exec()) return false;
    JumpTo(label);
    return true;
}

bool CallSub(const ScriptLabel &label) {
    if (!Exec()) {
        expect_left_curly = 0;
        return false;
    }
    if (gSubDepth >= kScriptMaxSubDepth)
        ScriptFailf("too many nested subroutine calls (at most %d)", kScriptMaxSubDepth);
    gSubroutine[gSubDepth++] = label;
    expect_left_curly = 1;
    JumpTo(label);
    return true;
}

int Return() {
    if (!Exec()) return 0;
    if (gSubDepth > 0) {
        ParseFromLabel(gSubroutine[--gSubDepth]);
        return 1;
    }
    if (returnFromMenu) return 2;
    ScriptFail("return found out of a subroutine");
}

void MenuStatement(const ParseValue &text) {
    if (!Exec()) return;
    DoAppendScriptMenu(ArgString(text.v).c_str());
}

} // namespace ormex
