// The pick tools that centre the view on an atom and that show or select the groups within
// a radius of an atom.
#include <cstdio>

#include "core/redraw.h"
#include "core/ui_services.h"
#include "core/undo.h"
#include "measure/pick.h"
#include "measure/pick_tools.h"
#include "model/records.h"
#include "model/view.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr u16 kRadiusCode = 4, kCentreCode = 5;

// Checks the layer and the group index only; the group pointer itself may still be null, so
// callers test it.
bool ValidPick(const PickRecord &p) {
    return p.layer >= 0 && p.layer <= nbLayer && p.layer < kMaxLayers && PDB[p.layer].groups &&
           p.group < PDB[p.layer].nbGroups;
}

// Whether any atom slot of the group lies within r of p (undefined atoms never do).
bool GroupWithin(const GroupRecord &G, const f64 p[3], f64 r) {
    // The distance test takes the squared radius, and the first slot within it settles the answer.
    for (u32 s = 0; s < G.atomCount; ++s)
        if (DefinedWithin2(G.coords()[s], p, r * r)) return true;
    return false;
}

} // namespace

// Called twice for one use: with no pick under way it starts the tool, and with a pick made it
// moves the view.
u16 CenterOnAtom() {
    if (gWait4AtomSelection == kNoPick)
        return EnterPickTool(kCentreCode, "Pick atom (or hit 'esc')");
    const PickRecord p = gPickAtom[gWait4AtomSelection < kPickEntries ? gWait4AtomSelection : 0];
    // The old view must be kept before the next lines overwrite the matrix.
    CopyMatrix53(gPrevViewMatrix, gViewMatrix);
    gViewMatrix[3][0] = p.x;
    gViewMatrix[3][1] = p.y;
    gViewMatrix[3][2] = p.z;
    for (int k = 0; k < 3; ++k)
        gViewMatrix[4][k] = 0;
    // Only the selection depends on a valid group; the view moves to the picked coordinates in any
    // case.
    if (ValidPick(p)) {
        LayerRecord &L = PDB[p.layer];
        for (u32 g = 0; g < L.nbGroups; ++g)
            if (L.groups[g]) L.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
        if (L.groups[p.group]) L.groups[p.group]->flags |= kGroupSelected;
    }
    slabPos = 0;
    slabMin = -slabRangeDiv2;
    slabMax = slabRangeDiv2;
    curCenterLayer = p.layer;
    curCenterGroup = p.group;
    // A picked hydrogen is not an atom slot: the centre is the atom it is attached to.
    curCenterAtom = PickedHeavyAtom(p);
    UndoCode = 7;
    RedoCode = 0;
    // The palette is redrawn only when the setting really changes.
    if (gWorldCoord != 1) {
        gWorldCoord = 1;
        gMustRedrawWindow |= kRedrawToolPalette;
    }
    LeavePickTool();
    return 0;
}

// Returns 0 when at least one group was shown or selected, and 1 when nothing was, the dialog was
// not accepted or the pick was not usable.
i32 DisplayRadius() {
    if (gWait4AtomSelection == kNoPick)
        return EnterPickTool(kRadiusCode, "Pick one atom (or hit 'esc')");
    if (gWait4AtomSelection != 0) return 1;
    const PickRecord p = gPickAtom[0];
    bool hit = false;
    // GetReal comes first because it sets the button, the all-layers choice and the radius read
    // below.
    if (GetReal(0) == 0 && ValidPick(p)) {
        const f64 at[3] = {p.x, p.y, p.z};
        const i16 choice = gLastGetRealButtonState;
        const i16 first = gLastGetRealActForAllLayers ? 0 : p.layer;
        const i16 last = gLastGetRealActForAllLayers ? nbLayer : p.layer;
        for (i16 l = first; l <= last && l < kMaxLayers; ++l) {
            LayerRecord &L = PDB[l];
            for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
                GroupRecord *G = L.groups[g];
                if (!G) continue;
                // Choices 1 and 2 clear the flag on each group before its distance test, so groups
                // outside the radius end up hidden or deselected. Choice 3 clears nothing and adds
                // to the selection.
                if (choice == 1) G->flags &= ~static_cast<u32>(kGroupShown);
                if (choice == 2) G->flags &= ~static_cast<u32>(kGroupSelected);
                const bool selecting = choice == 2 || choice == 3;
                // A group already fully shown needs no test and doesn't count as a hit. Under
                // choice 1 the shown flag has just been cleared, so no group is skipped here.
                if (!selecting && (G->flags & kGroupShown) && (G->flags & kGroupSideChainShown))
                    continue;
                if (!GroupWithin(*G, at, gViewSphereRadius)) continue;
                G->flags |= selecting ? static_cast<u32>(kGroupSelected)
                                      : static_cast<u32>(kGroupShown | kGroupSideChainShown);
                hit = true;
            }
        }
        if (hit) {
            gRedrawControlWhichLayer = currentControlLayer;
            gRedrawControlWhichGroup = kNone16;
            gMustRedrawWindow |= 0x2F;
        }
    }
    LeavePickTool();
    return hit ? 0 : 1;
}

} // namespace ormex
