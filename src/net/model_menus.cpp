// The modelling menu's items that build models: the template choice per selected stretch
// and the preliminary models of the layers selected in the layers window.
#include "net/model_menus.h"
#include "align/msf.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/window_records.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "model/records.h"
#include "modelbuild/model_builder.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr i16 kSuggestTemplates = 17, kBuildSelectedLayers = 21;

bool TwoLayersAndAlignment(i16, i16) {
    return nbLayer >= 1 && AlignWind.window != nullptr;
}
bool TwoLayers(i16, i16) {
    return nbLayer >= 1;
}

void SuggestTemplates(u16) {
    SuggestTemplateUse(static_cast<u16>(currentControlLayer));
    gMustRedrawWindow |= kRedrawAlignment;
}

void BuildSelectedLayers(u16) {
    bool anyTemplate = false;
    for (i16 l = 0; l <= nbLayer; ++l)
        anyTemplate = anyTemplate || (PDB[l].flags & kLayerTemplate);
    if (!anyTemplate) {
        ShowMessage("Use the LayerInfo Window to select at least one modelling template (mdl "
                    "column)",
                    0);
        return;
    }
    if (!LayerInStack(gAlignRefSeq) || !(PDB[gAlignRefSeq].flags & kLayerTemplate)) {
        ShowMessage("Cannot proceed: the Reference Layer (*) is not selected as a possible "
                    "modelling template. Choose a different Reference Layer using the KeldaModel "
                    "menu, or mark the current reference Layer as a suitable template in the "
                    "Layer Info Window.",
                    0);
        return;
    }
    gBuildInsertedLoopsModel = 0;
    gBuildDeletetedLoopsModel = 0;
    bool built = false;
    for (i16 l = 0; l <= nbLayer; ++l)
        if ((PDB[l].flags & kLayerMarked) && !(PDB[l].flags & kLayerTemplate)) {
            NewAverageBackbone(gAlignRefSeq, l);
            built = true;
        }
    if (!built)
        ShowMessage("Select in the Layers Info window (sel column) the layers to model: they must "
                    "not be marked as templates.",
                    0);
}

} // namespace

void RegisterModelBuilderMenus() {
    RegisterMenuCommand(kMenuKeldaModel, kSuggestTemplates, &SuggestTemplates,
                        &TwoLayersAndAlignment);
    RegisterMenuCommand(kMenuKeldaModel, kBuildSelectedLayers, &BuildSelectedLayers, &TwoLayers);
}

} // namespace ormex
