// Blocks, loops, labels and subroutines: the block stack decides statement by statement
// whether execution is on; loops, jumps and calls move the reading point of the file.
#include <cctype>
#include <cstring>
#include <string>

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
    b.at = ScannerReadingPoint().pos;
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

constexpr const char *kIntoBlock = "a goto cannot jump into a block or loop";

// Where each registered label lies: the reading point of the block that holds it, or -1
// when it lies outside every block of its run or subroutine call.
i64 gLabelBlock[kScriptMaxLabels];

// The block depth of the run or the subroutine call in progress: a jump never leaves it.
i32 FrameBase() {
    return gSubDepth > 0 ? gSubBlockBase[gSubDepth - 1] : 0;
}

// Leaves the innermost `blocks` blocks and then the innermost loops: one for each while
// block left, plus `doLoops`.
void LeaveBlocks(i32 blocks, i32 doLoops) {
    if (blocks > gCurBlock - FrameBase()) ScriptFail("closing a non-existent block");
    i32 loops = doLoops;
    for (; blocks > 0; --blocks, --gCurBlock)
        if (gBlock[gCurBlock].part == 3) ++loops;
    gScriptCurLoop = loops < gScriptCurLoop ? gScriptCurLoop - loops : 0;
    gExecBlock = Executes(gCurBlock) ? 1 : 0;
}

// A goto to registered label k leaves the blocks opened since the block that holds the
// label, and the do-loops begun after the label.
void LeaveBlocksFor(i32 k) {
    const ScriptLabel &label = gScriptLabel[k];
    const i32 base = FrameBase();
    i32 d = gCurBlock;
    i32 whiles = 0;
    while (d > base && gBlock[d].at != gLabelBlock[k]) {
        if (gBlock[d].part == 3) ++whiles;
        --d;
    }
    if (gLabelBlock[k] >= 0 && d == base) ScriptFail(kIntoBlock);
    gCurBlock = d;
    while (gScriptCurLoop > 0) {
        if (gScriptLoopIsDo[gScriptCurLoop] && gScriptLoop[gScriptCurLoop].pos >= label.offset) {
            --gScriptCurLoop;
        } else if (!gScriptLoopIsDo[gScriptCurLoop] && whiles > 0) {
            --whiles;
            --gScriptCurLoop;
        } else {
            break;
        }
    }
    gExecBlock = Executes(gCurBlock) ? 1 : 0;
}

// Blanks, tabs and line ends from i on.
std::size_t SkipSpace(const std::string &t, std::size_t i) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r'))
        ++i;
    return i;
}

// A forward goto passes over text: the blocks and loops it closes there without opening
// them are left. A label inside a block or loop opened in that text is refused.
void LeaveBlocksByText(const std::string &t) {
    i32 opened = 0, openedDo = 0, closed = 0, closedDo = 0;
    std::size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '"') {
            const std::size_t end = t.find('"', i + 1);
            i = end == std::string::npos ? t.size() : end + 1;
        } else if (c == '#') {
            const std::size_t end = t.find('\n', i);
            i = end == std::string::npos ? t.size() : end + 1;
        } else if (c == '$' || std::isalpha(static_cast<unsigned char>(c))) {
            std::size_t e = i + 1;
            while (e < t.size() && IsWordChar(static_cast<unsigned char>(t[e])))
                ++e;
            const std::string word = t.substr(i, e - i);
            const std::size_t next = SkipSpace(t, e);
            if ((word == "do" || word == "DO") && next > e && next < t.size() && t[next] == '{') {
                ++openedDo;
                e = next + 1;
            } else if ((word == "inline" || word == "INLINE") && e < t.size() && t[e] == '>') {
                // Inline data runs to a line beginning with "<inline".
                std::size_t line = t.find('\n', e);
                while (line != std::string::npos && t.compare(line + 1, 7, "<inline") != 0 &&
                       t.compare(line + 1, 7, "<INLINE") != 0)
                    line = t.find('\n', line + 1);
                e = line == std::string::npos ? t.size() : line + 1;
            }
            i = e;
        } else if (c == '{') {
            ++opened;
            ++i;
        } else if (c == '}') {
            const std::size_t next = SkipSpace(t, i + 1);
            const bool doEnd =
                next > i + 1 &&
                (t.compare(next, 5, "while") == 0 || t.compare(next, 5, "WHILE") == 0) &&
                (next + 5 >= t.size() || !IsWordChar(static_cast<unsigned char>(t[next + 5])));
            if (doEnd) {
                if (openedDo > 0)
                    --openedDo;
                else
                    ++closedDo;
                i = next + 5;
            } else {
                if (opened > 0)
                    --opened;
                else
                    ++closed;
                ++i;
            }
        } else {
            ++i;
        }
    }
    if (opened > 0 || openedDo > 0) ScriptFail(kIntoBlock);
    LeaveBlocks(closed, closedDo);
}

// Moves the reading point to the label: a registered one, else the forward search. A goto
// (leave true) also leaves the blocks and loops the jump goes out of; a subroutine call
// keeps them for its return.
void JumpTo(const ScriptLabel &label, bool leave) {
    for (i32 k = 0; k < gNbScriptLabel; ++k) {
        if (std::strcmp(gScriptLabel[k].name, label.name) == 0) {
            if (leave) LeaveBlocksFor(k);
            ParseFromLabel(gScriptLabel[k]);
            return;
        }
    }
    std::string passed = leave ? ScannerRestOfLine() : std::string();
    if (JumpToDownstreamLabel(label.name, leave ? &passed : nullptr) != 0) NoLabel();
    if (leave) LeaveBlocksByText(passed);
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

bool CloseBlock(bool lookaheadIsWhile, bool lookaheadIsDo) {
    if (gCurBlock == 0) ScriptFail("closing a non-existent block");
    // The token read after the "}" may be a "while" or a "do {" that has already pushed its
    // loop; the closed loop's own entry lies under it.
    ScriptPosition lookahead{};
    u8 lookaheadDo = 0;
    lookaheadIsWhile = lookaheadIsWhile || lookaheadIsDo;
    if (lookaheadIsWhile && gScriptCurLoop > 0) {
        lookaheadDo = gScriptLoopIsDo[gScriptCurLoop];
        lookahead = gScriptLoop[gScriptCurLoop--];
    }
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
        gScriptLoopIsDo[gScriptCurLoop] = lookaheadDo;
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
    gLabelBlock[gNbScriptLabel] = gCurBlock > FrameBase() ? gBlock[gCurBlock].at : -1;
    gScriptLabel[gNbScriptLabel++] = label;
}

bool Goto(const ScriptLabel &label) {
    if (!Exec()) return false;
    JumpTo(label, true);
    return true;
}

bool CallSub(const ScriptLabel &label) {
    if (!Exec()) {
        expect_left_curly = 0;
        return false;
    }
    if (gSubDepth >= kScriptMaxSubDepth)
        ScriptFailf("too many nested subroutine calls (at most %d)", kScriptMaxSubDepth);
    gSubBlockBase[gSubDepth] = gCurBlock;
    gSubroutine[gSubDepth++] = label;
    expect_left_curly = 1;
    JumpTo(label, false);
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
