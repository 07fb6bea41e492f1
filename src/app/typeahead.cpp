// The control panel's type-ahead search and small layer-table questions of the idle pass.
#include "app/typeahead.h"

#include <cstring>

#include "app/windows.h"
#include "core/redraw.h"
#include "model/records.h"

namespace ormex {

bool JumpControlPanelToTyped(const char *typed, u16 count, u8 chain, bool keepSelection) {
    const i16 layer = currentControlLayer;
    // An empty search must stop here: strncmp over 0 characters reports a match, so the first
    // group of the chain would be taken.
    if (layer < 0 || layer > nbLayer || count == 0) return false;
    LayerRecord &L = PDB[layer];
    if (!L.groups) return false;
    // Capped at the size of resNum so the comparison stays inside the field; typed characters
    // beyond it are ignored.
    const u16 n = count < sizeof(GroupRecord::resNum) ? count : sizeof(GroupRecord::resNum);
    u16 found = 0xFFFF;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *gr = L.groups[g];
        // A prefix match in group order: typing "12" stops at residue 120 if it comes before 12.
        if (gr && static_cast<u8>(gr->chain) == chain && std::strncmp(gr->resNum, typed, n) == 0) {
            found = g;
            break;
        }
    }
    if (found == 0xFFFF) return false;
    // Puts the group about mid-panel: group 100 with 30 visible lines gives 100 - 15 = 85. Near
    // the start the value passed is negative.
    if (L.nbGroups > ControlWind.visibleLines && ControlWind.vScrollBar)
        SetControlValue(ControlWind.vScrollBar, found - ControlWind.visibleLines / 2);
    if (AlignWind.window && AlignWind.hScrollBar && L.groups[found]->alignColumn != 0xFFFF)
        SetControlValue(AlignWind.hScrollBar,
                        L.groups[found]->alignColumn - AlignWind.visibleColumns / 2);
    // Must run before the found group is selected below, or it would clear that flag too.
    if (!keepSelection)
        for (u16 g = 0; g < L.nbGroups; ++g)
            if (L.groups[g]) L.groups[g]->flags &= ~0x10u;
    L.groups[found]->flags |= 0x10u;
    if (GraphicWind.window && FrontWindow() == GraphicWind.window && ControlWind.window)
        SelectWindow(ControlWind.window);
    gRedrawControlWhichLayer = layer;
    gRedrawControlWhichGroup = 65535;
    gMustRedrawWindow |= 0x2E;
    return true;
}

} // namespace ormex
