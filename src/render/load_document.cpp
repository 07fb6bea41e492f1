// LoadDocument: a structure or sequence file becomes layers, each given the user's loading
// policy, with the load log.
#include "render/load_document.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "align/align_select.h"
#include "align/columns.h"
#include "align/match.h"
#include "align/msf.h"
#include "align/pairwise.h"
#include "align/secondary_structure.h"
#include "align/structural.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/frame_state.h"
#include "core/progress.h"
#include "energy/pairpot.h"
#include "model/group_colors.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "render/colour_energy.h"
#include "render/colour_schemes.h"
#include "render/rms_colour.h"
#include "render/view_window.h"
#include "settings/settings.h"

namespace ormex {

namespace {

void LogLine(FILE *log, const char *format, ...) __attribute__((format(printf, 2, 3)));
void LogLine(FILE *log, const char *format, ...) {
    if (!log) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(log, format, args);
    va_end(args);
}

// Shows a note of the load and keeps it in the result.
void Note(LoadResult &result, const std::string &text) {
    result.messages.push_back(text);
    ShowMessage(text.c_str(), 0);
}

// The automatic colouring of a new layer, on the ribbon slot when the layer is shown as a
// ribbon and on backbone and side chains otherwise.
void ColorNewLayer(i16 layer) {
    const i16 keptKind = gControlPanelColorKind;
    gControlPanelColorKind = gLoadProtPrefs.display == 3 ? kTargetRibbon : kTargetBackboneAndSide;
    switch (gLoadProtPrefs.colouring) {
    case 1:
        ColorBySS(layer, layer);
        break;
    case 2:
        ColorByBfactor(layer, layer);
        break;
    case 3:
        ColorByEnergy(layer, layer, 1);
        break;
    case 4:
        if (layer > 0) ColorByRMS(layer);
        break;
    default:
        break;
    }
    gControlPanelColorKind = keptKind;
}

// The loading preferences of one new layer that this build can apply.
void ApplyLoadingPrefs(i16 layer, bool ownFile) {
    LayerRecord &L = PDB[layer];
    if (!(ownFile && gLoadProtPrefs.keepOwnAttributes)) {
        ColorNewLayer(layer);
        if (gLoadProtPrefs.showHydrogens)
            L.flags |= kLayerShowHydrogens;
        else
            L.flags &= ~static_cast<u32>(kLayerShowHydrogens);
        if (gLoadProtPrefs.showWaters)
            L.flags |= kLayerWaters;
        else
            L.flags &= ~static_cast<u32>(kLayerWaters);
        if (gLoadProtPrefs.display == 0)
            L.flags |= kLayerCATrace;
        else
            L.flags &= ~static_cast<u32>(kLayerCATrace);
    }
    UpdateShowRibbonFlag(layer);
}

// A new layer aligned by sequence and fitted onto the alignment's reference layer, then,
// when asked, given the structural alignment of the superposed pair.
void AlignOntoReference(i16 layer, LoadResult &result) {
    if (layer < 1 || !gLoadProtPrefs.alignToReference || gAlignRefSeq == layer) return;
    gRMSlayer1 = gAlignRefSeq;
    gRMSlayer2 = layer;
    u16 blocks = 0;
    AlignSeq(gAlignRefSeq, layer, -1, &blocks);
    if (gLoadProtPrefs.structuralAlignment && DeduceStructuralAlignment(gAlignRefSeq, layer) != 0)
        Note(result,
             "These structures seem to be too badly superimposed to compute a strucural alignment");
}

// What the layer holds, and what the reader and the loading preferences left out of it or
// out of sight, with counts: the waters the preference "Skip waters" leaves out, the atoms of
// alternate conformers other than the one kept, and the hydrogens and waters loaded but not
// shown by the preferences "Show hydrogens" and "Show waters" (unless a file of this program
// keeps its own display). Written before the layer's closing line of the load log.
void LogLayerAccount(FILE *log, i16 layer, bool keepsOwnDisplay) {
    if (!log) return;
    const LayerRecord &L = PDB[layer];
    u32 atoms = 0, waters = 0;
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G) continue;
        if (G->flags & kGroupSolvent) ++waters;
        for (u32 a = 0; a < G->atomCount; ++a)
            if (!IsUndefinedCoord(G->coords()[a])) ++atoms;
    }
    LogLine(log, "Layer %d holds %u groups, %u atoms and %u hydrogens.\n", static_cast<int>(layer),
            static_cast<unsigned>(L.nbGroups), static_cast<unsigned>(atoms),
            static_cast<unsigned>(L.nbHydrogens));
    const PdbReaderState &R = gPdbReader;
    if (R.watersSkipped)
        LogLine(log,
                "Left out: %u waters, as the loading preference \"Skip waters\" asks (Prefs > "
                "Loading Protein...).\n",
                static_cast<unsigned>(R.watersSkipped));
    if (R.altAtomsIgnored)
        LogLine(log,
                "Left out: %u atoms of alternate conformers (alternate locations other than "
                "'%c', the first one met in the file).\n",
                static_cast<unsigned>(R.altAtomsIgnored), R.acceptedAlt);
    if (keepsOwnDisplay) return;
    if (L.nbHydrogens && !gLoadProtPrefs.showHydrogens)
        LogLine(log,
                "Not shown: %u hydrogens, as the loading preference \"Show hydrogens\" asks "
                "(Display > Show Hydrogens shows them).\n",
                static_cast<unsigned>(L.nbHydrogens));
    if (waters && !gLoadProtPrefs.showWaters)
        LogLine(log, "Not shown: %u waters, as the loading preference \"Show waters\" asks.\n",
                static_cast<unsigned>(waters));
}

// The layers of one load form a new layer group, one above the largest group of the
// layers loaded before it.
void GroupNewLayers(const LoadResult &result) {
    const i16 first = result.layers.front();
    u16 group = 0;
    for (i16 l = 0; l < first; ++l)
        if (PDB[l].layerGroup > group) group = PDB[l].layerGroup;
    for (const i16 l : result.layers)
        PDB[l].layerGroup = static_cast<u16>(group + 1);
}

} // namespace

LoadResult LoadDocument(const std::string &path, const LoadOptions &options) {
    LoadResult result;
    gLoadRawSeqFlag = options.rawSequence;
    gNbNMRLoaded = 0;
    // The layers keep the file's absolute path: it opens again from any folder.
    result.path = AbsolutePath(path.c_str());
    const char *chosen = result.path.c_str();
    // The layers keep the path in a path buffer: one too long for it is refused, never
    // shortened (the shortened path, which the text icon and the recent files would open,
    // names another file).
    if (!PathFits(result.path)) {
        Note(result, FileNameTooLongNote(result.path));
        gLoadRawSeqFlag = 0;
        return result;
    }
    // Only a regular file is read; a gzip file is expanded into the temp folder first.
    const bool gzip = IsGzipFile(chosen);
    if (gzip) DoProgressDlog(5, 10, 2);
    const DocumentFile doc = PrepareDocument(chosen, "tmpunzip.pdb");
    if (gzip) CloseProgressWindow();
    if (doc.problem != DocumentProblem::kNone) {
        Note(result, doc.problem == DocumentProblem::kMissing ? "file not found: " + result.path
                                                              : DocumentProblemText(doc, chosen));
        gLoadRawSeqFlag = 0;
        return result;
    }
    result.opened = true;
    char logPath[kPathMax] = {};
    FILE *log = CreateNumberedResultFile("inputlog", logPath);
    if (log) result.logPath = logPath;
    LogLine(log, "By default this log will appear each time a molecule\n");
    LogLine(log, "is loaded. This option can be disabled in\nthe General Preferences dialog.\n \n");
    LogLine(log, "/LOAD PDB log file for %s\n", chosen);
    LogLine(log, "/=====================================================\n");

    result.name = LayerNameFromPath(chosen);
    // Made on the first model and kept for the file: the alignment steps run for every
    // model of an NMR file or of a file of one model, for none of another multi-model file.
    bool alignSteps = true;
    bool energyFailed = false;
    const auto before = [&](i16 L) {
        PDB[L].folder = static_cast<i32>(options.folder);
        PDB[L].volume = options.volume;
        LogLine(log, "/loading layer %d\n", static_cast<int>(L));
    };
    const auto after = [&](i16 L, u32 next) {
        result.layers.push_back(L);
        if (gPdbReader.isORMEXfile) result.ownFile = true;
        LogLayerAccount(log, L, result.ownFile && gLoadProtPrefs.keepOwnAttributes);
        LogLine(log, "/done loading layer %d:%s\n", static_cast<int>(L), PDB[L].name);
        LogLine(log, "/-------------------------------------------------------\n");
        if (result.layers.size() == 1) {
            alignSteps = gNbNMRLoaded > 0 || next == 0;
            result.rawSequence = gPdbReader.sequences ? gLoadRawSeqFlag : 0;
        }
        if (gLoadProtPrefs.assignSS) DetectSS(L);
        if (alignSteps && gLoadRawSeqFlag == 0) ResetAlignPos(L);
        UpdateDrawOrder();
        // The per-residue threading energy (pair potential), as Tools > Compute Energy
        // (Threading) gives it. A table that cannot be read says so once, and the load goes
        // on without energies for the later models of the file.
        if (gLoadProtPrefs.threadingEnergy && !energyFailed)
            energyFailed = EvaluateEmpiricalEnergy(L, L, 0) != 0;
        if (alignSteps) AlignOntoReference(L, result);
        ApplyLoadingPrefs(L, result.ownFile);
        if (!options.finish) result.stopped = true;
        return !result.stopped;
    };
    const PdbModelsRead read = ReadPdbModels(doc.readPath.c_str(), chosen, result.name, log,
                                             options.interactive, before, after);
    result.failed = read.failed;
    result.tableFull = read.tableFull;
    if (read.tableFull) {
        Note(result, "Cannot load another layer: 128 layers are loaded already. " +
                         std::to_string(result.layers.size()) + " model(s) of " + result.name +
                         " were loaded.");
    }
    if (log) std::fclose(log);
    if (result.stopped) return result;
    if (!result.failed && !result.layers.empty() &&
        !(result.ownFile && gLoadProtPrefs.keepOwnAttributes))
        GroupNewLayers(result);
    gLoadRawSeqFlag = 0;
    return result;
}

} // namespace ormex
