// The chain-end refinement: coarse scans of 24 steps of 15 degrees, each followed by a fine
// scan of 15 steps of 1 degree around the best coarse angle, scored by the maps' residue fit.
#include "modelling/density_refine.h"

#include <cstdlib>
#include <cstring>

#include "core/alerts.h"
#include "model/geometry.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/torsion.h"
#include "modelling/bond_rotation.h"
#include "modelling/density_rotamer.h"
#include "modelling/tools_state.h"

namespace ormex {

DensityResidueFit gDensityResidueFit = {nullptr, nullptr, nullptr};

void InstallDensityResidueFit(const DensityResidueFit &fit) {
    gDensityResidueFit = fit;
}

namespace {

constexpr f64 kStep15 = 0.2617993877991494;
constexpr f64 kStep7_5 = 0.1308996938995747;
constexpr f64 kStep1 = 0.017453292519943295;
// The box half-size (angstrom) of the chain-end fits.
constexpr f64 kRefineHalfSize = 4.5;
constexpr f32 kNoScore = -99999.9f;

// `steps` turns by `step`, each scored: the number of the best turn (counted from 1, so the
// angle reached after that many turns; 0 when none scored above the start value).
template <class Turn, class Score> i32 BestStep(i32 steps, f64 step, Turn turn, Score score) {
    f32 best = kNoScore;
    i32 k = 0;
    for (i32 s = 1; s <= steps; ++s) {
        turn(step);
        const f32 v = score();
        if (v > best) {
            best = v;
            k = s;
        }
    }
    return k;
}

// One axis: 24 turns of 15 degrees (back at the start), the best of them, then 15 turns of
// 1 degree from 7.5 degrees before it; the group ends at the best angle met.
template <class Turn, class Score> void ScanAxis(Turn turn, Score score) {
    const i32 k = BestStep(24, kStep15, turn, score);
    turn(k * kStep15);
    turn(-kStep7_5);
    const i32 j = BestStep(15, kStep1, turn, score);
    turn(-kStep15);
    turn(j * kStep1);
}

GroupRecord *AddedGroup(i16 layer, u16 group, bool needPrev, bool needNext) {
    if (!gDensityResidueFit.withFit || !gDensityResidueFit.fitResidue) return nullptr;
    if (layer < 0 || layer >= kMaxLayers || !PDB[layer].groups) return nullptr;
    const LayerRecord &L = PDB[layer];
    if (group >= L.nbGroups || (needPrev && group == 0) || (needNext && group + 1u >= L.nbGroups))
        return nullptr;
    GroupRecord *G = L.groups[group];
    if (!G || G->atomCount < 4) return nullptr;
    const GroupRecord *other = needPrev ? L.groups[group - 1] : L.groups[group + 1];
    if (!other || other->atomCount < 3) return nullptr;
    return G;
}

f32 FitOfMutation() {
    return gDensityResidueFit.fitResidue(gMutation.layer, gMutation.group);
}

struct RefineCall {
    i16 layer;
    u16 group;
};

void RefineNterm(void *ctx) {
    const RefineCall &c = *static_cast<RefineCall *>(ctx);
    const i16 layer = c.layer;
    const u16 group = c.group;
    GroupRecord *G = PDB[layer].groups[group];
    const f64(*next)[3] = PDB[layer].groups[group + 1]->coords();
    const f64 p[3] = {next[0][0], next[0][1], next[0][2]};
    const f64 q[3] = {next[1][0], next[1][1], next[1][2]};
    f64 o[3];
    auto turnGroup = [&](f64 a) {
        rotateBondWithArbitraryAxis(layer, group, p[0], p[1], p[2], q[0], q[1], q[2], a);
    };
    ScanAxis(turnGroup, [&] {
        fixOxygen(o, layer, group);
        return FitOfMutation();
    });
    fixOxygen(o, layer, group);

    // The second axis turns N and, but for a glycine, CB about the CA -> C bond.
    u8 *mask = static_cast<u8 *>(std::calloc(G->atomCount, 1));
    if (!mask) {
        ShowMessage("memory is a little tight...", 0);
        return;
    }
    mask[0] = 1;
    if (G->kind != 'G' && G->atomCount > 4) mask[4] = 1;
    u8 *lent = gTorsion.movingMask;
    gTorsion.movingMask = mask;
    ScanAxis([&](f64 a) { RotateHETATMbond(layer, group, 1, 2, a); }, FitOfMutation);
    gTorsion.movingMask = lent;
    std::free(mask);
}

void RefineCterm(void *ctx) {
    const RefineCall &c = *static_cast<RefineCall *>(ctx);
    const i16 layer = c.layer;
    const u16 group = c.group;
    f64(*xyz)[3] = PDB[layer].groups[group]->coords();
    const f64(*prev)[3] = PDB[layer].groups[group - 1]->coords();
    const f64 p[3] = {prev[2][0], prev[2][1], prev[2][2]};
    const f64 q[3] = {prev[1][0], prev[1][1], prev[1][2]};
    // The previous group's O follows the new peptide; the new group's O slot stands there
    // while its own O is unknown.
    auto oxygenStep = [&] {
        f64 o[3];
        fixOxygen(o, layer, static_cast<u16>(group - 1));
        std::memcpy(xyz[3], o, sizeof o);
    };
    ScanAxis(
        [&](f64 a) {
            rotateBondWithArbitraryAxis(layer, group, p[0], p[1], p[2], q[0], q[1], q[2], a);
        },
        [&] {
            oxygenStep();
            return FitOfMutation();
        });
    oxygenStep();
    std::memcpy(xyz[3], xyz[2], sizeof xyz[3]);
    ScanAxis([&](f64 a) { rotateBond(layer, group, 0, 1, a); }, FitOfMutation);
    const auto o = AddAtomC(xyz[2][0], xyz[2][1], xyz[2][2], xyz[1][0], xyz[1][1], xyz[1][2],
                            xyz[0][0], xyz[0][1], xyz[0][2], 1.229, 120.4, 128.0);
    xyz[3][0] = o[0];
    xyz[3][1] = o[1];
    xyz[3][2] = o[2];
}

} // namespace

void RefineNtermAA(i16 layer, u16 group) {
    if (!AddedGroup(layer, group, false, true)) return;
    RefineCall c{layer, group};
    gDensityResidueFit.withFit(kRefineHalfSize, &RefineNterm, &c);
}

void RefineCtermAA(i16 layer, u16 group) {
    if (!AddedGroup(layer, group, true, false)) return;
    RefineCall c{layer, group};
    gDensityResidueFit.withFit(kRefineHalfSize, &RefineCterm, &c);
}

} // namespace ormex
