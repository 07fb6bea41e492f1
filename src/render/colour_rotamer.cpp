// The closest-rotamer colouring.
#include "render/colour_rotamer.h"

#include <cstring>
#include <vector>

#include "align/rms.h"
#include "core/alerts.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "energy/energy_block.h"
#include "model/group_colors.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "settings/colors.h"

namespace ormex {

// Rates each side chain by how probable the nearest library rotamer is and colours it by that
// value. ClosestRotamerProbability builds every rotamer of the matching block on a copy of the
// residue, placed from its own first three atoms, and keeps the one that deviates least.
// GetClosestRotamers runs this over a layer, stores the values as the rotamer energy and requests
// a redraw. A result of 1.0 can also mean that nothing could be compared; the rotamer index then
// stays kNone16, which tells the two apart.
f64 ClosestRotamerProbability(i16 layer, u16 group, u16 *rotamerOut) {
    if (rotamerOut) *rotamerOut = kNone16;
    if (layer < 0 || layer > nbLayer || !PDB[layer].groups || group >= PDB[layer].nbGroups)
        return 1.0;
    const GroupRecord *G = PDB[layer].groups[group];
    if (!G || G->kind > 'Y' || G->kind == 'G' || G->kind == 'A' || G->kind == kKindUnknownAA ||
        (G->flags & (kGroupHHT | kGroupOXT)))
        return 1.0;
    const int t = FindTemplateByCode(static_cast<char>(G->kind));
    if (t < 0 || G->atomCount < 5 || !RotolibInfos || !RotolibAtm) return 1.0;
    const f64(*xyz)[3] = G->coords();
    if (IsUndefinedCoord(xyz[0]) || IsUndefinedCoord(xyz[1]) || IsUndefinedCoord(xyz[2]))
        return 1.0;
    const RotamerIndex *found = RotamerBlockOf(G->kind, RotamerClass(G->flags));
    if (!found || found->count == 0) return 1.0;
    const RotamerIndex &block = *found;
    u16 n = aaName[t].nbSideChain;
    // Limits the rotamer to the side-chain atoms the residue has beyond its first four slots. The
    // earlier test for at least five atoms keeps this subtraction from wrapping below zero.
    if (n > G->atomCount - 4u) n = static_cast<u16>(G->atomCount - 4u);
    // A copy of the residue takes each rotamer in turn; the residue itself does not move.
    std::vector<unsigned char> copy(GroupBlockSize(G->slotCapacity));
    std::memcpy(copy.data(), G, GroupBlockSize(G->atomCount));
    auto *C = reinterpret_cast<GroupRecord *>(copy.data());
    f64 bestDeviation = 1e6;
    u16 best = kNone16;
    for (u16 r = 0; r < block.count; ++r) {
        if (!RotamerPositions(block.firstAtom, r, n, xyz[0], xyz[1], xyz[2], C->coords() + 4))
            break;
        u32 compared = 0;
        const f64 deviation = ComputeSidechainRMS(C, G, G->atomCount, &compared);
        // With no side-chain atom to compare, every rotamer would fit equally well, so none is
        // chosen.
        if (compared == 0) return 1.0;
        // The strict comparison keeps the first of several equally close rotamers.
        if (deviation < bestDeviation) {
            bestDeviation = deviation;
            best = r;
        }
    }
    const RotamerInfo *info = best == kNone16 ? nullptr : RotamerInfoOf(block, best);
    if (!info) return 1.0;
    if (rotamerOut) *rotamerOut = best;
    // Probabilities are stored in ten-thousandths: 2500 becomes 0.25.
    return info->probability * 0.0001;
}

i32 GetClosestRotamers(i16 layer) {
    if (gMutateInProgress) {
        ShowMessage("Cannot proceed while a mutation is in progress\n", 0);
        return 1;
    }
    if (layer < 0 || layer > nbLayer || !PDB[layer].groups) return 0;
    LayerRecord &L = PDB[layer];
    EnergyPair *values = EnsureEnergyKind(layer, kEnergyRotamer);
    for (u16 g = 0; g < L.nbGroups; ++g) {
        if (!L.groups[g]) continue;
        const f64 v = ClosestRotamerProbability(layer, g);
        // Without storage for the values the groups are still coloured; only the energy curve and
        // its redraw are left out.
        if (values) values[g].raw = static_cast<f32>(v);
        SetGroupColorByKind(*L.groups[g], gControlPanelColorKind, ValueRampIndex(v));
    }
    if (values) {
        L.energy->total[kEnergyRotamer] = 0;
        gDrawWhichEnergy = kEnergyRotamer;
        SmoothEnergy(layer, 0);
        gMustRedrawWindow |= kRedrawAlignment;
    }
    gMustRedrawWindow |= kRedrawGraphic | kRedrawControlList;
    return 0;
}

} // namespace ormex
