// The structure commands of scripts: superposition and RMS, editing, computations, docking,
// moving and the view.
#include "script/structure_commands.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "align/align_select.h"
#include "align/align_window.h"
#include "align/columns.h"
#include "align/columns_edit.h"
#include "align/magic_fit.h"
#include "align/match.h"
#include "align/msf.h"
#include "align/multiple.h"
#include "align/pairwise.h"
#include "align/raw_fit.h"
#include "align/rms.h"
#include "align/ss_match.h"
#include "align/structural.h"
#include "app/map_window.h"
#include "app/windows.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "energy/electrostatic_potential.h"
#include "energy/polar_h.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "measure/ligand_torsions.h"
#include "measure/modelling_tools.h"
#include "measure/motif.h"
#include "measure/pharmacophore.h"
#include "model/clash.h"
#include "model/geometry.h"
#include "model/hbond.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "model/selection.h"
#include "model/transform.h"
#include "model/view.h"
#include "modelling/bond_rotation.h"
#include "modelling/chain_naming.h"
#include "modelling/placement.h"
#include "modelling/sidechain_opt.h"
#include "modelling/tools_state.h"
#include "platform/platform.h"
#include "render/graphic_window.h"
#include "script/args.h"
#include "script/file_commands.h"
#include "script/interp.h"
#include "script/output.h"
#include "script/vars.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr f64 kDegToRad = 0.017453292519943295;

i16 OneLayer(const ScriptValue &v) {
    const i32 layer = ArgLayer(v);
    if (layer < 0) ScriptFail("inexistent layer");
    return static_cast<i16>(layer);
}

// gRMS_method of a "using" word: CA 0, backbone 1, side 2 (when allowed), all 3; -1 else.
i16 MethodOf(const std::string &word, bool sideAllowed) {
    if (word == "CA") return 0;
    if (word == "backbone") return 1;
    if (sideAllowed && word == "side") return 2;
    if (word == "all") return 3;
    return -1;
}

bool Fits(i16 reference, i16 moving) {
    f32 rms = 0;
    u32 pairs = 0;
    return DoBestMagicFit(reference, moving, &rms, &pairs) == 0;
}

} // namespace

i16 TakeSelection(const ScriptValue &v) {
    Known(v);
    if (v.type != kScriptSelection) ScriptFail("var does not contain a selection");
    const i16 layer = v.value.sel.layer;
    const i16 level = v.value.sel.level;
    if (!LayerInStack(layer) || !PDB[layer].groups) ScriptFail("inexistent layer");
    // A selection variable read as it is stored names one of the groups' 16 user-selection
    // bits; a selection value (a variable expanded into a selection level, an expression)
    // names a level, whose bit is 0x8000000 shifted by the level.
    const bool stored = v.name[0] != 0;
    if (level < 0 || level > (stored ? 15 : 3)) ScriptFail("var does not contain a selection");
    LayerRecord &L = PDB[layer];
    for (u16 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (!G) continue;
        const bool member = stored ? (G->userSelection & (1u << level)) != 0
                                   : (G->flags & (0x8000000u << level)) != 0;
        if (member)
            G->flags |= kGroupSelected;
        else
            G->flags &= ~static_cast<u32>(kGroupSelected);
    }
    return layer;
}

namespace {

// A sequence alignment that was stopped leaves nothing to fit: the script stops with it.
void StopIfAlignmentStopped() {
    if (!AlignSeqStopped()) return;
    if (QuitSignalPending()) StopScriptForQuit("script stopped: the program was asked to quit");
    ScriptFail("alignment stopped");
}

} // namespace

i32 ScriptSuperpose(i16 reference, i16 moving, const char *option, bool withAlignment) {
    const i16 method = MethodOf(option, false);
    if (method < 0) {
        yyerror("unknown using option");
        return 0;
    }
    gRMS_method = method;
    gRMSlayer1 = reference;
    gRMSlayer2 = moving;
    u16 blocks = 0;
    if (withAlignment) {
        AlignSeq(reference, moving, -1, &blocks);
        StopIfAlignmentStopped();
    }
    if (Fits(reference, moving)) return 1;
    // A fit stopped by a quit signal is no failed fit.
    if (QuitSignalPending()) StopScriptForQuit("script stopped: the program was asked to quit");
    // A fit that fails says so: its value is 0.
    if (!withAlignment) return 0;
    if (blocks > 1) {
        // One alignment block at a time, stopping at the first that fits.
        const u16 count = blocks;
        for (u16 k = 0; k < count; ++k) {
            AlignSeq(reference, moving, static_cast<i16>(k), &blocks);
            StopIfAlignmentStopped();
            if (Fits(reference, moving)) return 1;
        }
    }
    ShowMessage("Protein does not fit well; aborting.", 0);
    return 0;
}

namespace {

// ---- superposition and RMS -------------------------------------------------------------

i32 Superpose(const ScriptCommandArgs &args) {
    const i16 a = OneLayer(args.values[0]), b = OneLayer(args.values[1]);
    const std::string option = ArgString(args.values[2]);
    if (option == "ss_of_selection" || option == "ss" || option == "SS") {
        // The search over secondary-structure vectors moves A onto B, as the other options
        // do; its value is the number of solutions it listed.
        gRMSlayer1 = b;
        gRMSlayer2 = a;
        return MatchVectorizedProteins(b, a, option == "ss_of_selection" ? 1 : 0);
    }
    return ScriptSuperpose(b, a, option.c_str(), true);
}

// The point list of a vector array variable named by a value.
const ScriptValue &PointArray(const ScriptValue &v) {
    const i32 k = v.type == kScriptUnknownVar ? -1 : FindVariable(v.name);
    if (k < 0) {
        char text[80];
        std::snprintf(text, sizeof text, "uninitialized variable (%s)", v.name);
        yyerror(text);
        ScriptFail("use of unknown variables");
    }
    const ScriptValue &var = gVar[k];
    if (var.type != kScriptVector || !var.data || var.dim2 != 0)
        ScriptFail("the two last parameters are not vector arrays.");
    return var;
}

// The motion that carries the first n points of $a onto the first n points of $b.
Matrix53 PointFit(const ScriptValue &nValue, const ScriptValue &aValue, const ScriptValue &bValue) {
    const i32 n = ArgInt(nValue);
    const ScriptValue &a = PointArray(aValue);
    const ScriptValue &b = PointArray(bValue);
    if (n < 1 || n > a.dim1 || n > b.dim1)
        ScriptFailf("the point count %d is not between 1 and the length of both arrays", n);
    // match centres its arrays in place: it works on copies.
    std::vector<f64> moving(static_cast<const f64 *>(a.data),
                            static_cast<const f64 *>(a.data) + 3 * n);
    std::vector<f64> reference(static_cast<const f64 *>(b.data),
                               static_cast<const f64 *>(b.data) + 3 * n);
    Matrix53 m;
    LoadIndentityMatrix53(m);
    match(reference.data(), moving.data(), static_cast<u32>(n), &m);
    return m;
}

void RunFit(int pattern, const ScriptCommandArgs &args) {
    const std::vector<ScriptValue> &v = args.values;
    switch (pattern) {
    case 0: { // <A> onto <B> using <word>
        const i16 a = OneLayer(v[0]), b = OneLayer(v[1]);
        const i16 method = MethodOf(ArgString(v[2]), true);
        if (method < 0) ScriptFail("unknown using option");
        gRMS_method = method;
        DoMatch(b, a);
        return;
    }
    case 1: { // selection of <L> using <n> coord of $a and $b
        const i16 l = OneLayer(v[0]);
        Matrix53 m = PointFit(v[1], v[2], v[3]);
        MatrixTransformLayer(l, &m, 1);
        LoadIndentityMatrix53(PDB[l].moveMatrix);
        return;
    }
    case 2: { // <A> onto <B> using <n> coord of $a and $b
        const i16 a = OneLayer(v[0]);
        OneLayer(v[1]);
        Matrix53 m = PointFit(v[2], v[3], v[4]);
        MatrixTransformLayer(a, &m, 0);
        PDB[a].flags |= kLayerMoved;
        gMustRedrawWindow |= kRedrawMenus;
        LoadIndentityMatrix53(PDB[a].moveMatrix);
        return;
    }
    default: { // <A> onto pharmacophore from <B>
        const i16 a = OneLayer(v[0]), b = OneLayer(v[1]);
        if (PharmacophoreMatch(b, a) != 0) throw ScriptError{1};
        return;
    }
    }
}

ScriptValue FitImproveValue(int, const ScriptCommandArgs &args) {
    const i16 a = OneLayer(args.values[0]), b = OneLayer(args.values[1]);
    const std::string option = ArgString(args.values[2]);
    return MakeInt(ScriptSuperpose(b, a, option.c_str(), false));
}

ScriptValue RmsValue(int, const ScriptCommandArgs &args) {
    const i16 a = OneLayer(args.values[0]), b = OneLayer(args.values[1]);
    const i16 method = MethodOf(ArgString(args.values[2]), true);
    if (method < 0) {
        yyerror("unknown using option");
        throw ScriptError{1};
    }
    gRMS_method = method;
    const f32 rms = static_cast<f32>(RMS(b, a));
    // The routine said itself why it refused.
    if (rms < 0) throw ScriptError{1};
    return MakeFloat(rms);
}

// ---- editing -----------------------------------------------------------------------------

void RunRename(int pattern, const ScriptCommandArgs &args) {
    const std::string text = ArgString(args.values[1]);
    if (pattern == 0) { // chain of $s as <string>
        const i16 layer = TakeSelection(args.values[0]);
        RenameChain(layer, static_cast<u8>(text.empty() ? ' ' : text[0]));
        return;
    }
    const i16 layer = OneLayer(args.values[0]); // <layer> as <string>
    std::snprintf(PDB[layer].name, sizeof PDB[layer].name, "%.31s", text.c_str());
    std::snprintf(GraphicWind.name, sizeof GraphicWind.name, "%s", PDB[layer].name);
    // The open window's title shows the new name at once, as after every other change of it.
    UpdateWindName();
}

void RunDelete(int pattern, const ScriptCommandArgs &args) {
    if (pattern == 0) { // $s
        DoRemoveGroups(TakeSelection(args.values[0]));
        return;
    }
    const i16 layer = OneLayer(args.values[0]);
    switch (pattern) {
    case 1: // in <layer> hydrogen
        DoMenuRemoveH(layer, layer, 1);
        return;
    case 2: // in <layer> molecular surface
        DestroySurface(layer);
        return;
    default: { // in <layer> electrostatic potential: the potential maps of that layer, not
               // whatever map is current
        for (i32 k = static_cast<i32>(nbEmap) - 1; k >= 0; --k)
            if (EMap[k].layer == static_cast<u16>(layer) && EMap[k].potentialKind != 0)
                DestroyEDM(static_cast<i16>(k));
        // The tool window's answer line no longer speaks of a potential.
        gAnswerString[0] = 0;
        gMustRedrawWindow |= kRedrawCommunication;
        return;
    }
    }
}

void RunRenumber(int pattern, const ScriptCommandArgs &args) {
    const i16 layer = TakeSelection(args.values[0]);
    const i32 n = ArgInt(args.values[1]);
    if (pattern == 0 && (n < 0 || n > 9999)) ScriptFail("residue numbers go from 0 to 9999");
    if (pattern == 1 && (n < -9999 || n > 9999)) ScriptFail("residue numbers go from 0 to 9999");
    RenumberGroups(layer, static_cast<u16>(n), pattern == 1 ? 1 : 0);
}

void RunExtend(int, const ScriptCommandArgs &args) {
    const i16 a = OneLayer(args.values[0]), b = OneLayer(args.values[1]);
    if (a != b) ExtendSelection(static_cast<u32>(a), static_cast<u32>(b));
}

// ---- computations ------------------------------------------------------------------------

void CheckKinds(const ScriptCommandArgs &args, const char *kinds);

// "build in L loop from i to j [using s [with s]] [section n of m]": the arguments are
// checked and nothing is built (a statement and a value alike). Form k of kBuildLoop.
void BuildLoopArgs(int form, const ScriptCommandArgs &args) {
    static const char *const kinds[] = {"lii", "liis", "liiss", "liiii", "liisii", "liissii"};
    CheckKinds(args, kinds[form]);
}

void RunBuild(int pattern, const ScriptCommandArgs &args) {
    switch (pattern) {
    case 0: // in <layer> hydrogen
        DoAddPolarH(OneLayer(args.values[0]));
        return;
    case 1: { // in <layer> molecular surface of quality <int>
        const i16 layer = OneLayer(args.values[0]);
        const i32 q = ArgInt(args.values[1]);
        gSurfQuality = static_cast<i16>(q >= 7 ? 6 : q < 0 ? 0 : q);
        DoComputeSurface(layer, 0);
        return;
    }
    case 2: // model <string>: accepted without effect
        ArgString(args.values[0]);
        return;
    case 3: // in <layer> groove <float>: accepted without effect
        OneLayer(args.values[0]);
        ArgFloat(args.values[1]);
        return;
    default: // the loop forms, accepted without effect
        BuildLoopArgs(pattern - 4, args);
        return;
    }
}

void RunCompute(int pattern, const ScriptCommandArgs &args) {
    const i16 layer = OneLayer(args.values[0]);
    if (pattern == 0) { // in <layer> hbond
        DetectHbond(layer);
        return;
    }
    // in <layer> electrostatic potential using <method> with <charges> charges
    const std::string method = ArgString(args.values[1]);
    const std::string charges = ArgString(args.values[2]);
    if (method == "coulomb")
        gPotentialMethod = 0;
    else if (method == "pb")
        gPotentialMethod = 1;
    else
        ScriptFail("unknown methode: coulomb or pb expected.");
    if (charges == "partial")
        gChargesMethod = 1;
    else if (charges == "full")
        gChargesMethod = 0;
    else
        ScriptFail("unknown methode: partial or full expected.");
    // The potential goes into the next free map slot; a failure has said why, and the
    // script goes on.
    if (ComputeElectrostaticPot(layer, nbEmap, PotentialTargetsFromSettings()) == 0)
        ResizeXtalWindow();
    gMustRedrawWindow |= kRedrawGraphic | kRedrawControlList | kRedrawMapInfo;
}

void RunContour(int, const ScriptCommandArgs &args) {
    const i32 which = ArgInt(args.values[0]);
    const i16 layer = OneLayer(args.values[1]);
    const f64 level = ArgFloat(args.values[2]);
    i32 map = -1;
    for (u16 k = 0; k < nbEmap && map < 0; ++k)
        if (EMap[k].layer == static_cast<u16>(layer)) map = k;
    if (map < 0) {
        ShowMessage("Sorry, no map associated with this layer", 0);
        return;
    }
    if (which == 1 || which == 2)
        EMap[map].level[which - 1] = static_cast<f32>(level);
    else
        ShowMessage("Invalid map number (valid values are 1 or 2).", 0);
    gMustRedrawWindow |= 0x106F;
}

void RunDock(int, const ScriptCommandArgs &args) {
    const std::vector<ScriptValue> &v = args.values;
    const i16 layer = OneLayer(v[0]);
    i32 g[4];
    for (int k = 0; k < 4; ++k) {
        g[k] = ArgInt(v[1 + k]);
        if (g[k] < 0 || g[k] >= PDB[layer].nbGroups)
            ScriptFailf("dock: %d is not a group of layer %d", g[k], layer);
    }
    f64 from[3], to[3], step[3];
    ArgVector(v[5], from);
    ArgVector(v[6], to);
    ArgVector(v[7], step);
    const i32 lo = ArgInt(v[8]), hi = ArgInt(v[9]);
    const f64 tolerance = ArgFloat(v[10]);
    const std::string path = ArgString(v[11]);
    const i32 r =
        DoDock(static_cast<u16>(layer), static_cast<u16>(g[0]), static_cast<u16>(g[1]),
               static_cast<u16>(g[2]), static_cast<u16>(g[3]), from[0], from[1], from[2], to[0],
               to[1], to[2], step[0], step[1], step[2], lo, hi, tolerance, path.c_str());
    if (r == 1) ScriptFailf("dock: cannot create the file %s", path.c_str());
    if (r == 2) ScriptFail("dock: every step of the grid must be positive");
}

// ---- moving and the view -----------------------------------------------------------------

f64 Angle(const ScriptCommandArgs &args, std::size_t value) {
    const f64 a = ArgFloat(args.values[value]);
    for (const std::string &w : args.words)
        if (w == "deg") return a * kDegToRad;
    return a;
}

void RunMove(int, const ScriptCommandArgs &args) {
    const i16 layer = TakeSelection(args.values[0]);
    f64 by[3];
    ArgVector(args.values[1], by);
    Matrix53 m;
    LoadIndentityMatrix53(m);
    for (int k = 0; k < 3; ++k)
        m[4][k] = by[k];
    MatrixTransformLayer(layer, &m, 1);
}

void RunTransform(int, const ScriptCommandArgs &args) {
    const i16 layer = OneLayer(args.values[0]);
    const ScriptValue &mv = Known(args.values[1]);
    if (mv.type != kScriptMatrix) ScriptFail("expression is not of matrix type");
    Matrix53 m = MatrixOf(mv);
    PDB[layer].moveMatrix = m;
    MatrixTransformLayer(layer, &m, 0);
    PDB[layer].flags |= kLayerMoved;
}

// The atom of a selected group named (on its four columns) as written: the first selected
// group that has it, and the slot.
bool FindNamedAtom(i16 layer, const std::string &name, u16 *group, u16 *slot) {
    char four[5] = "    ";
    std::memcpy(four, name.c_str(), name.size() < 4 ? name.size() : 4);
    const LayerRecord &L = PDB[layer];
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || !(G->flags & kGroupSelected) || !L.atoms || !L.atoms[g]) continue;
        for (u32 a = 0; a < AtomsOf(*G); ++a) {
            if (std::strncmp(L.atoms[g][a].name, four, 4) == 0) {
                *group = g;
                *slot = static_cast<u16>(a);
                return true;
            }
        }
    }
    return false;
}

void RunRotate(int pattern, const ScriptCommandArgs &args) {
    const std::vector<ScriptValue> &v = args.values;
    if (pattern == 0) { // <vector>: the view, in degrees (z turned the other way)
        f64 d[3];
        ArgVector(v[0], d);
        if (d[0] != 0) M4RotateX(*gCurViewMatrix, d[0] * kDegToRad);
        if (d[1] != 0) M4RotateY(*gCurViewMatrix, d[1] * kDegToRad);
        if (d[2] != 0) M4RotateZ(*gCurViewMatrix, -d[2] * kDegToRad);
        gMustRedrawWindow |= kRedrawGraphic;
        return;
    }
    if (pattern <= 2) { // $s by <angle> around axis <p1> <p2>
        const i16 layer = TakeSelection(v[0]);
        const f64 angle = Angle(args, 1);
        f64 p1[3], p2[3];
        ArgVector(v[2], p1);
        ArgVector(v[3], p2);
        RotateSelectionAroundAxis(layer, p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], angle);
        return;
    }
    // atom of $s by <angle> around bond <name1> <name2>
    const i16 layer = TakeSelection(v[0]);
    const f64 angle = Angle(args, 1);
    const std::string n1 = ArgString(v[2]), n2 = ArgString(v[3]);
    u16 g1 = 0, a1 = 0, g2 = 0, a2 = 0;
    // Both atoms must be found, in one group: nothing turns on a guess.
    if (!FindNamedAtom(layer, n1, &g1, &a1) || !FindNamedAtom(layer, n2, &g2, &a2) || g1 != g2 ||
        a1 == a2)
        ScriptFail("cannot perform torsion: specified atoms not found in selected first group");
    if (!TurnHeteroBond(layer, g1, a1, a2, angle))
        ScriptFail("cannot perform torsion (selected group not an het?)");
}

void RunZoom(int, const ScriptCommandArgs &args) {
    const f64 scale = gViewScale * ArgFloat(args.values[0]) * 0.01;
    if (scale >= 1e-5 && scale <= 1e5) gViewScale = scale;
    gMustRedrawWindow |= kRedrawGraphic;
}

// ---- alignments and motif constraints -----------------------------------------------------

// The motif number of the next multi-residue generator and the layer of the previous one:
// consecutive commands on one layer number their motifs on, across runs.
u32 motifUID = 1;
i32 lastGenerateMotifLayerID = 65535;
void ResetMotifNumbering() {
    motifUID = 1;
    lastGenerateMotifLayerID = 65535;
}
GlobalResetRegistrar gResetMotifNumbering(&ResetMotifNumbering, 50);

void RunGenerate(int pattern, const ScriptCommandArgs &args) {
    const std::vector<ScriptValue> &v = args.values;
    switch (pattern) {
    case 0: // structural alignment
        PurgeGaps();
        updateAlignScrollbar();
        DoDeduceStructuralAlignment();
        return;
    case 1: // msf from structural alignment
        NilMSF(1);
        Layers2MSF();
        return;
    case 2:   // constraint <file> from <layer> using <tolerance>
    case 3: { // ... with backbone ...
        const std::string file = ArgString(v[0]);
        const i16 layer = OneLayer(v[1]);
        const f64 tolerance = ArgFloat(v[2]);
        PutScriptPath(file);
        GenerateConstraints(layer, static_cast<f32>(tolerance), pattern == 3 ? 1 : 0);
        return;
    }
    case 12: { // cs <string> from <layer>
        const std::string name = ArgString(v[0]);
        OneLayer(v[1]);
        std::fprintf(ScriptOut(), "Cannot write to file '%s'\n", name.c_str());
        std::fflush(ScriptOut());
        return;
    }
    default: { // triplet, quad, quint, sixth [with backbone] constraint <file> from <l>, <g>
        const std::string file = ArgString(v[0]);
        const i16 layer = OneLayer(v[1]);
        const i32 central = ArgInt(v[2]);
        const f64 tolerance = ArgFloat(v[3]);
        if (central < 0 || central >= PDB[layer].nbGroups)
            ScriptFailf("generate constraint: %d is not a group of layer %d", central, layer);
        const int size = (pattern - 4) % 4 + 3;
        const i32 backbone = pattern >= 8 ? 1 : 0;
        PutScriptPath(file);
        if (layer != lastGenerateMotifLayerID) motifUID = 1;
        lastGenerateMotifLayerID = layer;
        u32 (*const generators[])(i16, u16, f32, i32,
                                  u32) = {&Generate3Constraints, &Generate4Constraints,
                                          &Generate5Constraints, &Generate6Constraints};
        motifUID = generators[size - 3](layer, static_cast<u16>(central),
                                        static_cast<f32>(tolerance), backbone, motifUID);
        return;
    }
    }
}

const std::vector<const char *> kGeneratePatterns = {
    "structural alignment",
    "msf from structural alignment",
    "constraint e from e using e",
    "constraint e with backbone from e using e",
    "triplet constraint e from e , e using e",
    "quad constraint e from e , e using e",
    "quint constraint e from e , e using e",
    "sixth constraint e from e , e using e",
    "triplet constraint e with backbone from e , e using e",
    "quad constraint e with backbone from e , e using e",
    "quint constraint e with backbone from e , e using e",
    "sixth constraint e with backbone from e , e using e",
    "cs e from e",
};

void RunAlign(int pattern, const ScriptCommandArgs &args) {
    if (pattern <= 1) { // <A> onto <B> [and optimise gaps]
        const i16 a = OneLayer(args.values[0]), b = OneLayer(args.values[1]);
        u16 blocks = 0;
        AlignSeq(b, a, -1, &blocks);
        return;
    }
    if (pattern == 2) { // <A> onto <B> using <C>: C aligned onto B, A following C
        const i16 a = OneLayer(args.values[0]), b = OneLayer(args.values[1]),
                  c = OneLayer(args.values[2]);
        DoGroupAlign(a, b, c);
        return;
    }
    DoAlignAllRawSeq(pattern == 4 ? 1 : 0); // all [and delete]
}

void RunIdentifyMet(int, const ScriptCommandArgs &args) {
    const f64 percent = ArgFloat(args.values[0]);
    const i32 window = ArgInt(args.values[1]);
    if (window < 0) ScriptFailf("identify conserved met: the window %d is negative", window);
    DeleteBeforeFirstConservedMet(static_cast<f32>(percent), static_cast<u32>(window));
}

// ---- mutations and rotamers -------------------------------------------------------------

// A letter of the twenty amino acids.
bool ResidueLetter(char c) {
    return c >= 'A' && c <= 'Y' && std::strchr("BJOUX", c) == nullptr;
}

// The residue whose mutation a mutate command left pending (one residue mutated): the
// script asked for it, so the next mutate or rotamer command accepts it without a question.
struct ScriptPendingMutation {
    bool pending = false;
    i16 layer = -1;
    u16 group = 0;
    i8 letter = 0;
} gScriptMutation;
void ForgetScriptMutation() {
    gScriptMutation = ScriptPendingMutation{};
}
GlobalResetRegistrar gResetScriptMutation(&ForgetScriptMutation, 50);

bool PendingIsTheScripts() {
    return gScriptMutation.pending && gMutation.layer == gScriptMutation.layer &&
           gMutation.group == gScriptMutation.group &&
           gMutation.targetLetter == gScriptMutation.letter;
}

// A mutation or bond rotation left pending by the tools is settled first, as the menus do:
// the question asks whether to accept it (no answer cancels it).
void SettlePendingTools() {
    if (gMutateInProgress && PendingIsTheScripts()) AcceptMutation();
    gScriptMutation.pending = false;
    SettlePendingToolChanges();
}

void RunMutate(int, const ScriptCommandArgs &args) {
    const i16 layer = TakeSelection(args.values[0]);
    const std::string letters = ArgString(args.values[1]);
    SettlePendingTools();
    LayerRecord &L = PDB[layer];
    u32 mutated = 0;
    std::size_t k = 0;
    for (u16 g = FindFirstAASelected(layer); g < L.nbGroups;
         g = FindNextAASelected(layer, g), ++k) {
        const GroupRecord *G = L.groups[g];
        const char c = k < letters.size() ? letters[k] : 0;
        if (!ResidueLetter(c) || G->kind == kKindUnknownAA || (G->flags & (kGroupHHT | kGroupOXT)))
            ScriptFail("Sorry, only amino-acids can be mutated.");
        // The residue before this one is final: the next placement keeps its own undo.
        if (gMutateInProgress) AcceptMutation();
        gMutation.layer = layer;
        gMutation.group = g;
        gMutation.requestedRotamer = kBestRotamer;
        gMutation.kindBefore = G->kind;
        gMutation.targetLetter = static_cast<i8>(c);
        FinishAskDesiredAA();
        ++mutated;
    }
    // One residue stays pending, as after the mutation tool; several are made final and
    // their side chains packed together.
    if (mutated > 1) {
        if (gMutateInProgress) AcceptMutation();
        DoFixSelectedSidechains(layer, 0, L.nbGroups, 0);
    } else if (gMutateInProgress) {
        gScriptMutation = {true, gMutation.layer, gMutation.group, gMutation.targetLetter};
    }
}

i32 PlaceRotamer(const ScriptCommandArgs &args) {
    const i32 n = ArgInt(args.values[0]);
    const i16 layer = TakeSelection(args.values[1]);
    SettlePendingTools();
    const u16 g = FindFirstAASelected(layer);
    if (g >= PDB[layer].nbGroups) ScriptFail("rotamer: no amino acid is selected");
    const GroupRecord *G = PDB[layer].groups[g];
    InitRotamerLib(G->kind, static_cast<i32>(G->flags));
    if (gMutation.rotamerCount == 0 || !RotolibAtm || G->atomCount <= 4)
        ScriptFail("no rotamer for this residue");
    if (n < 0 || n >= gMutation.rotamerCount)
        ScriptFailf("rotamer %d does not exist (0 to %d)", n, gMutation.rotamerCount - 1);
    gMutation.layer = layer;
    gMutation.group = g;
    gMutation.currentRotamer = static_cast<u16>(n);
    const i32 score = getNextRotamer();
    gMustRedrawWindow |= kRedrawGraphic | kRedrawControlList;
    return score;
}

// ---- commands accepted without effect ----------------------------------------------------

// Checks the arguments by kinds ('l' layer, 'i' int, 'f' float, 's' string), then does
// nothing more.
void CheckKinds(const ScriptCommandArgs &args, const char *kinds) {
    for (std::size_t k = 0; kinds[k] && k < args.values.size(); ++k) {
        const ScriptValue &x = args.values[k];
        switch (kinds[k]) {
        case 'l':
            ArgLayer(x);
            break;
        case 'i':
            ArgInt(x);
            break;
        case 'f':
            ArgFloat(x);
            break;
        default:
            ArgString(x);
            break;
        }
    }
}

const std::vector<const char *> kBuildLoop = {
    "in e loop from e to e",
    "in e loop from e to e using e",
    "in e loop from e to e using e with e",
    "in e loop from e to e section e of e",
    "in e loop from e to e using e section e of e",
    "in e loop from e to e using e with e section e of e"};

const char *const kFindKinds[] = {"iiissffffs", "l", "ss", "sis", "ssis"};
const char *const kSearchKinds[] = {"ls", "lss", "lssffffs", "lss"};
const char *const kUnfitKinds[] = {"ll", "l"};

} // namespace

std::vector<ScriptCommand> StructureCommands() {
    using Args = const ScriptCommandArgs &;
    const std::vector<const char *> superpose = {"e onto e using e"};
    const std::vector<const char *> match2 = {"e onto e using e with e , e , e"};
    const std::vector<const char *> kReplace = {"coord of e by e", "backbone of e by e",
                                                "res of e by e"};
    const std::vector<const char *> kSearch3d = {"in e e", "in e e e", "in e e e with e e e e >> e",
                                                 "in e e >> e"};
    const std::vector<const char *> kFind = {"seq e e e using e e with e e e e >> e",
                                             "prosite in e", "prosite e in e", "prosite e , e in e",
                                             "prosite e , e , e in e"};
    return {
        // Superposition and RMS.
        {"superpose", superpose, [](int, Args a) { Superpose(a); }, true, superpose,
         [](int, Args a) { return MakeInt(Superpose(a)); }},
        {"fit",
         {"e onto e using e", "selection of e using e coord of e and e",
          "e onto e using e coord of e and e", "e onto pharmacophore from e"},
         &RunFit,
         true,
         {"improve e onto e using e"},
         &FitImproveValue},
        {"rms", {}, nullptr, false, {"of e and e using e"}, &RmsValue},
        {"unfit", {"e with e", "e"}, [](int p, Args a) { CheckKinds(a, kUnfitKinds[p]); }},
        {"match2", match2, [](int, Args a) { CheckKinds(a, "llsiff"); }, false, match2,
         [](int, Args a) {
             CheckKinds(a, "llsiff");
             return MakeInt(0);
         }},
        // Alignments and motif constraints.
        {"generate", kGeneratePatterns, &RunGenerate, true},
        {"purge", {"gaps"}, [](int, Args) { DoPurgeGaps(); }},
        {"align",
         {"e onto e", "e onto e and optimise gaps", "e onto e using e", "all", "all and delete"},
         &RunAlign,
         true},
        {"identify", {"conserved met e e"}, &RunIdentifyMet},
        {"optimise", {"alignment"}, [](int, Args) {}},
        // Editing.
        {"rename", {"chain of e as e", "e as e"}, &RunRename},
        {"delete",
         {"e", "in e hydrogen", "in e molecular surface", "in e electrostatic potential"},
         &RunDelete,
         true},
        {"renumber", {"e from e", "e add e"}, &RunRenumber, true},
        {"extend", {"selection of e to e"}, &RunExtend, true},
        // Computations and docking.
        {"build",
         {"in e hydrogen", "in e molecular surface of quality e", "model e", "in e groove e",
          kBuildLoop[0], kBuildLoop[1], kBuildLoop[2], kBuildLoop[3], kBuildLoop[4], kBuildLoop[5]},
         &RunBuild,
         true,
         kBuildLoop,
         [](int p, Args a) {
             BuildLoopArgs(p, a);
             return MakeInt(0);
         }},
        // Replacing coordinates, backbones or residues between variables: the arguments are
        // read and nothing else happens (a statement and a value alike).
        {"replace", kReplace, [](int, Args) {}, false, kReplace,
         [](int, Args) { return MakeInt(0); }},
        {"compute",
         {"in e hbond", "in e electrostatic potential using e with e charges"},
         &RunCompute,
         true},
        {"contour", {"map e of e at e"}, &RunContour, true},
        {"dock", {"e e e e e e e e e e e e"}, &RunDock},
        {"detect", {"in e hydrophobic patches"}, [](int, Args a) { CheckKinds(a, "l"); }},
        {"raw2pdb", {""}, [](int, Args) {}},
        {"pdb2raw", {"e"}, [](int, Args a) { CheckKinds(a, "l"); }},
        {"test", {"e e e e"}, [](int, Args a) { CheckKinds(a, "liis"); }},
        {"testnewcmd", {"e e"}, [](int, Args a) { CheckKinds(a, "ii"); }},
        {"averagebackbone", {"from e to e"}, [](int, Args a) { CheckKinds(a, "ll"); }},
        {"make", {"tpldb from e"}, [](int, Args a) { CheckKinds(a, "s"); }},
        {"search3d", kSearch3d, [](int p, Args a) { CheckKinds(a, kSearchKinds[p]); }, false,
         kSearch3d,
         [](int p, Args a) {
             CheckKinds(a, kSearchKinds[p]);
             return MakeInt(0);
         }},
        {"find", kFind, [](int p, Args a) { CheckKinds(a, kFindKinds[p]); }, false, kFind,
         [](int p, Args a) {
             CheckKinds(a, kFindKinds[p]);
             return MakeInt(0);
         }},
        // Moving and modelling, and the view.
        {"move", {"e by e"}, &RunMove, true},
        {"transform", {"e by e"}, &RunTransform, true},
        {"rotate",
         {"e", "e by e deg around axis e e", "e by e rad around axis e e",
          "atom of e by e deg around bond e e", "atom of e by e rad around bond e e"},
         &RunRotate,
         true},
        {"zoom", {"e"}, &RunZoom, true},
        // Mutate and rotamer leave the redraw to the end of the run.
        {"mutate", {"e to e"}, &RunMutate},
        {"rotamer",
         {"e of e"},
         [](int, Args a) { PlaceRotamer(a); },
         false,
         {"e of e"},
         [](int, Args a) { return MakeInt(PlaceRotamer(a)); }},
    };
}

} // namespace ormex
