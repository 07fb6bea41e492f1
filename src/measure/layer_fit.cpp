// The three-point layer fit tool (code 6): three atom pairs picked alternately in a static
// layer and in a layer to move. The moving layer follows a rigid motion that puts the first
// moving atom on the first static atom, the second on the ray from the first static atom
// through the second, and the third in the plane of the three static atoms, on the side of
// the third. It is not a least-squares fit: the first pair is matched exactly.
#include <cstdio>

#include "core/frame_state.h"
#include "core/redraw.h"
#include "measure/pick.h"
#include "measure/pick_tools.h"
#include "model/geometry.h"
#include "model/records.h"
#include "model/transform.h"
#include "platform/platform.h"

namespace ormex {

namespace {

constexpr u16 kFitCode = 6;

const char *const kPrompts[6] = {"Pick 1st atom (static model)", "Pick 1st atom (model to move)",
                                 "Pick 2nd atom (static model)", "Pick 2nd atom (model to move)",
                                 "Pick 3rd atom (static model)", "Pick 3rd atom (model to move)"};

// Whether the pick of a step lies in the layer the step asks for: the first moving atom in
// any layer but the static one, later atoms in the layer of their first pick.
bool PickInRightLayer(u16 step) {
    const i16 staticLayer = gPickAtom[0].layer;
    const i16 picked = gPickAtom[step].layer;
    if (step == 1) return picked != staticLayer;
    return picked == (step % 2 == 0 ? staticLayer : gPickAtom[1].layer);
}

void Angles(const PickRecord &a, const PickRecord &b, const PickRecord &c, f64 *x, f64 *y, f64 *z) {
    FindTransformation(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, x, y, z);
}

// Carries the moving layer from the frame of its three picks into the frame of the three
// static picks.
void PlaceMovingLayer() {
    const PickRecord &S1 = gPickAtom[0], &M1 = gPickAtom[1];
    const i16 L = M1.layer;
    XTranslate(L, -M1.x);
    YTranslate(L, -M1.y);
    ZTranslate(L, -M1.z);
    f64 as = 0, bs = 0, cs = 0, am = 0, bm = 0, cm = 0;
    Angles(S1, gPickAtom[2], gPickAtom[4], &as, &bs, &cs);
    Angles(M1, gPickAtom[3], gPickAtom[5], &am, &bm, &cm);
    ROTz(L, cm);
    ROTy(L, bm);
    ROTx(L, am - as);
    ROTy(L, -bs);
    ROTz(L, -cs);
    XTranslate(L, S1.x);
    YTranslate(L, S1.y);
    ZTranslate(L, S1.z);
    PDB[S1.layer].flags |= kLayerMoves;
    PDB[L].flags |= kLayerMoves;
}

} // namespace

u16 FitLayer() {
    const u16 step = gWait4AtomSelection;
    if (step == kNoPick) {
        EnterPickTool(kFitCode, kPrompts[0]);
        gWait4AtomSelectionControlKey = 1;
        return 0;
    }
    if (step >= kPickEntries) return 0;
    if (step > 0 && !PickInRightLayer(step)) {
        SysBeep(1);
        return 0;
    }
    if (step < kPickEntries - 1) return NextPick(static_cast<u16>(step + 1), kPrompts[step + 1]);
    PlaceMovingLayer();
    // The tool is done: the answer line keeps what it showed.
    LeaveKeepingAnswer(&LeavePickTool);
    gRedrawControlWhichLayer = currentControlLayer;
    gRedrawControlWhichGroup = 65535;
    gMustRedrawWindow |= 0xC2F;
    return 0;
}

} // namespace ormex
