// Commands used as values: the force-field energy of a layer, and the energy after a local
// minimisation of a selection variable's groups ($e = compute in 0 energy; $e = minimize $s
// with 100 cycles; $e = regularize $s with 100 cycles). "compute in 0 energy within 10"
// evaluates only the non-bonded pairs of groups within that cut-off (angstrom; below 3 A it
// is 3 A, as in the minimisation settings; 0 is every pair), for that evaluation; without it
// the energy setting's cut-off bit decides (off by default: every pair).
#include <cstring>

#include "core/frame_state.h"
#include "core/redraw.h"
#include "energy/energy.h"
#include "energy/minimise.h"
#include "model/records.h"
#include "platform/platform.h"
#include "script/args.h"
#include "script/commands.h"
#include "script/interp.h"
#include "script/selections.h"
#include "settings/settings.h"

namespace ormex {

namespace {

ScriptValue ComputeEnergy(int pattern, const ScriptCommandArgs &args) {
    const i32 l = ArgLayer(args.values[0]);
    if (l < 0) ScriptFail("inexistent layer");
    u16 flags = static_cast<u16>((gLocalEnergyEvaluationFlags & ~kEnergyReport) | kEnergyPrepare |
                                 kEnergyPrepareToo);
    const f32 keptCutoff = gNonBondedCutoffDist;
    if (pattern == 1) {
        // An int or a float.
        const ScriptValue &d = Known(args.values[1]);
        f64 cutoff = d.type == kScriptInt ? ArgInt(d) : ArgFloat(d);
        if (!(cutoff >= 0 && cutoff <= 1e6))
            ScriptFailf("cut-off %g: it goes from 0 (every pair) to 1000000 A", cutoff);
        if (cutoff != 0 && cutoff < 3.0) cutoff = 3.0;
        gNonBondedCutoffDist = static_cast<f32>(cutoff);
        flags = static_cast<u16>(cutoff > 0 ? flags | kEnergyCutoff : flags & ~kEnergyCutoff);
    }
    gNbMinimStepsDone = 0;
    const f32 e = DoComputeGromosEnergy(static_cast<i16>(l), 0, PDB[l].nbGroups, flags);
    gNonBondedCutoffDist = keptCutoff;
    // A stopped evaluation has no energy to give.
    if (EnergyEvaluationStopped()) {
        if (QuitSignalPending()) StopScriptForQuit("script stopped: the program was asked to quit");
        ScriptFail("energy evaluation stopped");
    }
    if (gDrawWhichEnergy == 1) gMustRedrawWindow |= kRedrawAlignment;
    return MakeFloat(e);
}

ScriptValue Minimise(const ScriptCommandArgs &args, bool regularize) {
    const ScriptValue sel = ArgSelection(args.values[0]);
    const i32 steps = ArgInt(args.values[1]);
    if (steps < 0) ScriptFailf("%d cycles: the number of cycles cannot be negative", steps);
    ShowSelectionValue(sel);
    selDepth = 0;
    if (regularize)
        gLocalEnergyMinimizationFlags =
            static_cast<u16>(gLocalEnergyMinimizationFlags & ~(kEnergyReport | kEnergyNonBonded));
    const f32 e = SteepestDescent(sel.value.sel.layer, static_cast<u32>(steps));
    if (regularize)
        gLocalEnergyMinimizationFlags =
            static_cast<u16>(gLocalEnergyMinimizationFlags | kEnergyNonBonded);
    return MakeFloat(e);
}

} // namespace

void AddValueCommands(std::vector<ScriptCommand> &table) {
    const ScriptCommand values[] = {
        {"compute", {}, nullptr, false, {"in e energy", "in e energy within e"}, &ComputeEnergy},
        {"minimize",
         {},
         nullptr,
         false,
         {"e with e cycles"},
         [](int, const ScriptCommandArgs &a) { return Minimise(a, false); }},
        {"regularize",
         {},
         nullptr,
         false,
         {"e with e cycles"},
         [](int, const ScriptCommandArgs &a) { return Minimise(a, true); }},
    };
    // A word that is also a statement ("compute in 0 hbond") keeps one entry with both halves.
    for (const ScriptCommand &v : values) {
        bool merged = false;
        for (ScriptCommand &c : table) {
            if (std::strcmp(c.name, v.name) == 0 && !c.value) {
                c.valuePatterns = v.valuePatterns;
                c.value = v.value;
                merged = true;
            }
        }
        if (!merged) table.push_back(v);
    }
}

} // namespace ormex
