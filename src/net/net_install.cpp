// The remote services' part of the frame: the import command behind the text windows'
// links and the script, and the menu items that start transfers or edit their settings.
#include <cstdio>
#include <cstring>
#include <string>

#include "align/msf.h"
#include "align/threading.h"
#include "app/clients.h"
#include "app/events.h"
#include "app/files.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/prefs_menu.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/redraw.h"
#include "model/records.h"
#include "model/selection.h"
#include "net/compound_fetch.h"
#include "net/import.h"
#include "net/jobs.h"
#include "net/model_menus.h"
#include "net/modelling_server.h"
#include "net/net_dialogs.h"
#include "net/public_downloads.h"
#include "net/transfer_guard.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Connects the network functions to the frame and the menus. InstallNetClients hands the frame its
// callbacks for job polling and imports, then registers each menu item with a handler and, for
// many, a rule that says whether the item is available. Several items share one handler, which
// tells them apart by the item number, so these constants must agree with the menus. The toggles
// only flip fields of KM_Prefs, and their rules read the same fields back to set the check marks.
constexpr i16 kFileImport = 7;
constexpr i16 kEditBlastUniprot = 17;
constexpr i16 kEditBlastTemplates = 18;
constexpr i16 kPrefsNetwork = 23;
constexpr i16 kPrefsModelServer = 22;
constexpr i16 kFitAlignSelectedColumns = 2;
constexpr i16 kToolsRemoteMotif = 20;
constexpr i16 kToolsMinimiseCompound = 11;
constexpr i16 kMenuJobs = 148;
// Items of the modelling-server menu.
constexpr i16 kAutoThreading = 24, kThreadNow = 25, kColourByThreading = 26, kLogin = 28,
              kTemplateSearch = 30, kRequestCurrent = 31, kRequestRaw = 32;

u8 ImportClient(const char *text, i16 kind) {
    return DoImport(text, kind);
}
u32 RcsbClient(const char *code) {
    return static_cast<u32>(ImportPdbFromRCSB(code));
}

void FileImport(u16) {
    DoImport("", -1);
}
// One handler serves both search items: the UniProt item asks for kind 13, the other for kind 14.
// Neither kind has a button in the Import window.
void EditBlast(u16 item) {
    DoImport("", item == kEditBlastUniprot ? 13 : 14);
}
void RemoteAlignSelection(u16) {
    DoRemoteAlignSelection();
}
// The dialog answers 0 for OK and the preferences item wants a bool, so the result is turned
// round: true means OK.
bool PrefsNetwork() {
    return DoNetworkDlog() == 0;
}
bool PrefsModelServer() {
    return DoKeldaModelPrefsDlog() == 0;
}

// nbLayer is the index of the last layer, not a count, as the loop up to and including it in
// ModelServerItem shows. A value of 1 therefore means two layers.
bool TwoLayers(i16, i16) {
    return nbLayer >= 1;
}
// The toggles show their state as check marks, set whenever the menus are brought up to date.
bool AutoThreadingRule(i16 menu, i16 item) {
    CheckMenuItem(GetMenuHandle(menu), item, KM_Prefs->threadAfterEdit != 0);
    return nbLayer >= 1;
}
bool ColourByThreadingRule(i16 menu, i16 item) {
    CheckMenuItem(GetMenuHandle(menu), item, KM_Prefs->colourByThreading != 0);
    return nbLayer >= 1;
}
// Threading by hand is offered only while automatic threading after edits is off.
bool ThreadNowRule(i16, i16) {
    return nbLayer >= 1 && !KM_Prefs->threadAfterEdit;
}
bool JobsRule(i16 menu, i16 item) {
    // Item 1 is the polling toggle and is always available. Job items start at 3, so item 3 stands
    // for slot 0 of KM_submitted, item 4 for slot 1. The test for 3 or more comes first and keeps
    // item 2 from reading slot -1.
    if (item == 1) CheckMenuItem(GetMenuHandle(menu), item, KM_Prefs->pollJobs != 0);
    return item == 1 || (item >= 3 && KM_submitted[item - 3].layer != kRemoteJobFree);
}

void ModelServerItem(u16 item) {
    switch (item) {
    case kAutoThreading:
        KM_Prefs->threadAfterEdit = KM_Prefs->threadAfterEdit ? 0 : 1;
        break;
    case kThreadNow: {
        i16 raw = -1;
        // Takes the raw-sequence layer with the lowest index; the loop stops as soon as raw is
        // set, so later ones are ignored.
        for (i16 l = 0; l <= nbLayer && raw < 0; ++l)
            if (PDB[l].flags & kLayerRawSequence) raw = l;
        if (raw < 0) {
            ShowMessage("Sorry, you need to load a raw sequence first", 0);
            break;
        }
        ThreadRefOntoQuery(gAlignRefSeq, raw);
        // Adds its bits to those already waiting, so redraws requested elsewhere are kept.
        gMustRedrawWindow |= kRedrawAlignment | kRedrawGraphic;
        break;
    }
    case kColourByThreading:
        KM_Prefs->colourByThreading = KM_Prefs->colourByThreading ? 0 : 1;
        break;
    case kLogin:
        DoKeldaModelLogin();
        break;
    case kTemplateSearch:
        if (!KM_Prefs->templateURL[0]) {
            ShowMessage("You need to set the address of your Template server in the \"Kelda-Model "
                        "Preferences\" dialog before looking for templates",
                        0);
            break;
        }
        DoImport("", 25);
        break;
    case kRequestCurrent:
        SubmitModelRequestForCurrentLayer();
        break;
    case kRequestRaw:
        SubmitModelRequestForRawSequence();
        break;
    default:
        break;
    }
}

void JobsItem(u16 item) {
    DoKeldaModelJobMenu(item, 1);
}

// Tools > Energy Minimization (for one Compound): the first selected group, a compound.
void MinimiseCompound(u16) {
    const i16 layer = currentControlLayer;
    if (!LayerHasGroups(layer)) return;
    const u16 g = FindFirstSelected(layer);
    // An index at or beyond nbGroups means that nothing is selected, so this test must come before
    // the group is looked up.
    if (g >= PDB[layer].nbGroups) {
        ShowMessage("Please select one compound to submit to PRODRG", 0);
        return;
    }
    const GroupRecord *G = PDB[layer].groups[g];
    // Only a hetero group with at least two atoms and a bond table goes on; a single ion, for
    // example, is turned away here.
    if (G->kind != kKindHetero || G->atomCount <= 1 || !G->bonds) {
        ShowMessage("Please select only one compound (not an amino-acid or nucleotide)", 0);
        return;
    }
    if (!AskUserYesNo(
            "The first selected molecule will be submitted to the Dundee PRODRG server for "
            "energy minimization. NOTE: industrial users can test up to five compounds "
            "before requesting a license. Do you want to proceed ?"))
        return;
    // Taken before the transfer starts, so that SayTransferFailed is given the state from before
    // this attempt.
    const u32 stops = TransfersStoppedByUser();
    if (Make3DfromSDF(layer, g) != 0) SayTransferFailed("Error submitting to PRODRG.", stops);
}

// Tools > remote motif search: a constraint file, sent with the server's size estimate.
void RemoteMotifSearch(u16) {
    u32 size = 0;
    if (Open_File(1, kOpenAnyKind, &size) != 0) return;
    std::FILE *f = OpenRegularFileOrSay(gPathAndFilename);
    if (!f) return;
    char line[kLineMax];
    int groups = 0, atoms = 0, distances = 0;
    // The first line must begin with "#SEARCH3D". Otherwise the counting loop is skipped, the file
    // is closed and nothing is sent.
    const bool motif = myfgets(f, line) == 0 && std::strncmp(line, "#SEARCH3D", 9) == 0;
    while (motif && myfgets(f, line) == 0) {
        groups += std::strncmp(line, "GROUP", 5) == 0;
        atoms += std::strncmp(line, "ATMTP", 5) == 0;
        distances += std::strncmp(line, "DIST", 4) == 0;
    }
    std::fclose(f);
    // The upload starts after the file is closed. The estimate grows with the square of the
    // groups: 3 GROUP, 4 ATMTP and 2 DIST lines give 4 * 4 + 8 + 6 + 5 = 35.
    if (motif)
        DoSubmitSearch3D(gPathAndFilename,
                         (groups + 1) * (groups + 1) + 2 * atoms + 3 * distances + 5);
}

} // namespace

void InstallNetClients() {
    FrameClients c;
    c.pollRemoteJob = &DoKeldaModelJobMenu;
    c.doImport = &ImportClient;
    c.importPdbFromRCSB = &RcsbClient;
    InstallFrameClients(c);
    RegisterMenuCommand(kMenuFile, kFileImport, &FileImport);
    RegisterMenuCommands(kMenuEdit, {kEditBlastUniprot, kEditBlastTemplates}, &EditBlast,
                         &WhenLayerLoaded);
    RegisterMenuCommand(kMenuFit, kFitAlignSelectedColumns, &RemoteAlignSelection,
                        &WhenLayerLoaded);
    RegisterPrefsMenuItem(kPrefsNetwork, {&PrefsNetwork});
    RegisterPrefsMenuItem(kPrefsModelServer, {&PrefsModelServer});
    RegisterMenuCommand(kMenuTools, kToolsRemoteMotif, &RemoteMotifSearch);
    RegisterMenuCommand(kMenuTools, kToolsMinimiseCompound, &MinimiseCompound, &WhenLayerLoaded);
    RegisterMenuCommand(kMenuKeldaModel, kAutoThreading, &ModelServerItem, &AutoThreadingRule);
    RegisterMenuCommand(kMenuKeldaModel, kThreadNow, &ModelServerItem, &ThreadNowRule);
    RegisterMenuCommand(kMenuKeldaModel, kColourByThreading, &ModelServerItem,
                        &ColourByThreadingRule);
    RegisterMenuCommand(kMenuKeldaModel, kLogin, &ModelServerItem);
    RegisterMenuCommand(kMenuKeldaModel, kTemplateSearch, &ModelServerItem, &WhenLayerLoaded);
    RegisterMenuCommands(kMenuKeldaModel, {kRequestCurrent, kRequestRaw}, &ModelServerItem,
                         &TwoLayers);
    RegisterMenuCommand(kMenuJobs, 1, &JobsItem, &JobsRule);
    // The range ends at 2 + kRemoteJobSlots because the first job is item 3; the last item then
    // maps to slot kRemoteJobSlots - 1 in JobsRule, the end of the table.
    RegisterMenuCommandRange(kMenuJobs, 3, 2 + kRemoteJobSlots, &JobsItem, &JobsRule);
    RegisterModelBuilderMenus();
}

} // namespace ormex
