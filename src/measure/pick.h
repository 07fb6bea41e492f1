// The atom-pick protocol: a tool enters pick mode with its tool code, each click in the
// graphic window that lands on a drawn atom is stored as the next pick and the tool's
// handler runs; the tool window's message strip shows the tool's prompt and answer.
#pragma once
#include "core/frame_state.h"
#include "model/pick_record.h"
#include "platform/types.h"

namespace ormex {

constexpr u16 kNoPick = 999;       // gWait4AtomSelection and gWait4AtomSelectionFunc: none
constexpr int kPickEntries = 6;    // entries of gPickAtom
constexpr u16 kPickToolCodes = 23; // tool codes 0 to 22 may have a handler

// Entry i holds the atom picked at step i of the current tool.
extern PickRecord gPickAtom[kPickEntries];
// The step: the entry the next pick fills (below kPickEntries); kNoPick when no pick is
// pending.
extern u16 gWait4AtomSelection;
// The tool code of the tool receiving the picks; kNoPick when none.
extern u16 gWait4AtomSelectionFunc;
// The palette tool (CurTool) kept while a pick tool runs.
extern u16 gWait4AtomSelectionPrevTool;
// Two tool-variant flags, cleared on entry and set only by the tools themselves.
extern u8 gWait4AtomSelectionControlKey;
extern u8 gWait4AtomSelectionShiftKey;
// The prompt and answer of the strip, gCommunicationString and gAnswerString, are in
// core/frame_state.h.

// ---- the tool table
// A tool's handler, called after each stored pick (it reads gPickAtom and the step).
using PickHandler = void (*)();
// Registers the handler of a tool code (0 to 22), replacing the one before (null: none).
// The tools of codes 0 to 14 and 20 to 22 are built in (RunPickTool); a layer above may register
// a handler of its own for any code (the frame does so for code 5, to scroll its lists).
void RegisterPickHandler(u16 code, PickHandler handler);
// Runs the built-in tool of a code (0 to 22; the palette's buttons are codes 0 to 8): the
// one function that starts the tool and takes each of its picks. control chooses the
// tool's variant where it has one (code 2: the dihedral of four atoms). A code without a
// built-in tool does nothing. The pick dispatch runs it for a code no handler was
// registered for, with the variant flag the tool set on entry.
void RunPickTool(u16 code, bool control);

// ---- entering and leaving
// Enters pick mode for a tool: clears both variant flags, keeps CurTool and sets it to 0,
// empties prompt and answer, step 0, arrow cursor, redraw bits 0x400 and 0x800. The caller
// then sets gWait4AtomSelectionFunc and writes its prompt.
void InitSelectionMode();
// Leaves pick mode: step and code kNoPick, the idle prompt, the answer emptied, CurTool
// back from gWait4AtomSelectionPrevTool when that is not 0; redraw bits 0x400 and 0x800.
void KillSelectionMode();
// Leaves pick mode as a tool does when it is done: step and code kNoPick, prompt and answer
// emptied, CurTool := gWait4AtomSelectionPrevTool.
void LeavePickTool();
// Leaves pick mode with one of the two above, but the answer the tool has just written (a
// result, or why a pick was refused) stays in the strip for the user to read; redraw bit
// 0x800.
void LeaveKeepingAnswer(void (*leave)());

// ---- the hit test
// Window pixel (h from the left, v from the top) of a model point, as the last frame drew
// it. The 3D view installs it; without it nothing can be picked.
using PickProjection = void (*)(i16 out[2], const f64 p[3]);
void SetPickProjection(PickProjection projection);
// The atom drawn within 3 pixels of the window point (h, v) in both axes: the first in the
// order control layer, then layers 0, 1, ...; groups; slots; hydrogens last. 0 when found
// (*out written), 1 when none (a beep when beep is set).
u32 PickAtom(i32 h, i32 v, PickRecord *out, bool beep);

// ---- what the frame calls
// A click at the window point (h, v) while a pick is pending: the atom found is stored at
// the current step and the tool's handler runs; no atom, a beep.
void DoSelectAtom(u32 modifiers, u16 h, u16 v, u32 shift);
// The description of the atom drawn near the window point (h, v) into `out` (64 bytes)
// when the pointer has come onto that atom; false when no atom is there, or when it is the
// atom the pointer was already on (last described or just picked), whose answer stays.
bool DescribeAtomAt(i32 h, i32 v, char *out);
// Draws the message strip of the tool window now.
void DisplayCommunication();
// Where the strip's prompt and answer boxes lie in the tool window, sized for the fonts in
// use so that the widest prompt and a full answer line show whole, and the tool window's
// width that holds them.
struct StripLayout {
    Rect commRect, answerRect;
    i16 windowWidth = 640;
};
StripLayout CommunicationStripLayout();
// The x of the left arrow of the strip's first arrow pair (the mutation's rotamer arrows,
// the bond rotation's phi and psi arrows): in the gap right of the prompt box. A pair is
// drawn from 4 pixels left of it to 15 right of it (its right arrow starts 11 right of it);
// a click from 7 left of it to 19 right of it takes the pair.
i16 StripArrowX();
// Two small filled triangles of the strip (5 pixels wide, 8 tall), tip right or left.
void DrawRightArrow(i16 x, i16 y, i16 extra);
void DrawLeftArrow(i16 x, i16 y, i16 extra);
// "sigma: " and the value with two decimals into the answer; redraw bit 0x800.
void DoShowSigma(f64 value);

} // namespace ormex
