// Edit > Paste > Residues, Residues Backbone and Residues Sidechains (residue transfer between
// layers), and Edit > Cut and Clear, which this version keeps disabled.
#include "app/menu_commands.h"
#include "app/menus.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "model/records.h"
#include "modelling/residue_transfer.h"
#include "ui/modelling/modelling_ui.h"

namespace ormex {

namespace {

constexpr i16 kEditCut = 4, kEditClear = 7;
constexpr i16 kPasteResidues = 3, kPasteBackbone = 4, kPasteSidechains = 5;

void DoPasteResiduesItem(u16 item) {
    DoPasteResidues(currentControlLayer, static_cast<u32>(item - kPasteResidues));
    gMustRedrawWindow |= 0x2F;
}

// Cut is not offered: the merged layer built from selections does that job.
void DoCut(u16) {
    ShowMessage("not yet implemented, use Create Merge Layer instead", 0);
}
void DoClear(u16) {}

bool Never(i16, i16) {
    return false;
}

} // namespace

void RegisterResidueTransferMenuCommands() {
    RegisterMenuCommandRange(kMenuPaste, kPasteResidues, kPasteSidechains, &DoPasteResiduesItem,
                             &WhenLayerLoaded);
    RegisterMenuCommand(kMenuEdit, kEditCut, &DoCut, &Never);
    RegisterMenuCommand(kMenuEdit, kEditClear, &DoClear, &Never);
}

} // namespace ormex
