// Load finishing (the steps after a layer's records are read).
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/clash.h"
#include "model/geometry.h"
#include "model/hbond.h"
#include "model/hbond_grid.h"
#include "model/pdb_finish.h"
#include "model/pdb_in.h"
#include "model/pdb_reader.h"
#include "model/pdb_support.h"
#include "model/records.h"
#include "model/transform.h"
#include "model/mutation_state.h"
#include "model/rotolib.h"
#include "platform/platform.h"
#include "core/alerts.h"
#include "settings/settings.h"

namespace ormex {

void AttachHydrogens(i16 layer) {
    LayerRecord& L = PDB[layer];
    if (!L.hydrogens || L.nbHydrogens == 0) return;
    if (L.hydrogenCapacity > L.nbHydrogens) {
        auto* block = static_cast<HydrogenRecord*>(std::realloc(L.hydrogens, L.nbHydrogens * sizeof(HydrogenRecord)));
        if (block) {
            L.hydrogens = block;
            L.hydrogenCapacity = L.nbHydrogens;
        }
    }
    const f64 hi2 = gConncetionThreahold * gConncetionThreahold;
    u32 unattached = 0;
    for (u32 k = 0; k < L.nbHydrogens; ++k) {
        HydrogenRecord& h = L.hydrogens[k];
        const f64 p[3] = {h.x, h.y, h.z};
        h.parentAtom = 0;
        const GroupRecord* G = (h.group < L.nbGroups) ? L.groups[h.group] : nullptr;
        f64 best = 0;
        int parent = -1;
        for (u16 s = 0; G && s < G->atomCount; ++s) {
            f64 d2 = Dist2(G->coords()[s], p);
            if (d2 > 0.01 && d2 < hi2 && (parent < 0 || d2 < best)) {
                best = d2;
                parent = s;
            }
        }
        if (parent >= 0) h.parentAtom = static_cast<u16>(parent);
        else ++unattached;
    }
    if (unattached && gShowConnectAlert && !gPdbReader.secondModel)
        ShowMessage("Warning: some Hydrogen atoms could not be connected.", 0);
}

i32 SideChainScore(i16 layer, u16 g, const GroupGrid* grid) {
    const LayerRecord& L = PDB[layer];
    i16 clash = 0;
    u16 found = 0;
    DetectClashForOneGroupIndexed(layer, g, 0, L.nbGroups, nullptr, nullptr, &clash, grid);
    DetectHbndsForOneGroupIndexed(layer, g, 0, L.nbGroups, nullptr, nullptr, &found, grid);
    return 2 * static_cast<i32>(clash) - static_cast<i32>(found);
}

void RebuildSideChains(i16 layer) {
    PdbReaderState& R = gPdbReader;
    LayerRecord& L = PDB[layer];
    const bool rawSequence = (L.flags & kLayerRawSequence) != 0;
    if (gShowSidechainAlert && !rawSequence && !R.secondModel) {
        std::string t = std::string(L.name) +
                        " : some amino acids sidechain atoms are missing. A reconstruction of the whole sidechain will "
                        "be attempted. Affected amino acids will appear in pink.";
        ShowMessage(t.c_str(), 0);
    }
    u32 flagged = 0;
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g] && (L.groups[g]->flags & kGroupSideIncomplete)) ++flagged;
    const i16 savedSetting = gReconstructSidechain;
    if (rawSequence) {
        if (!gReconstructSidechain) return;
        gReconstructSidechain = 2;
    }
    bool placeOnly = gReconstructSidechain == 2;
    ProgressGuard progress;
    GroupGrid grid;
    grid.Build(LayerGridSource(L));
    const u32 start = TickCount();
    u32 nextPoll = start + 60;
    u32 done = 0;
    for (u32 gi = 0; gi < L.nbGroups; ++gi) {
        GroupRecord* G = L.groups[gi];
        if (!G || !(G->flags & kGroupSideIncomplete) || !IsAminoAcidKind(G->kind) || G->atomCount <= 4) continue;
        const u16 g = static_cast<u16>(gi);
        if (!rawSequence)
            LoadLog("Reconstructing Sidechain of residue %c %s of chain '%c'\n", G->kind, G->resNum, G->chain);
        // The busy cursor turns one of its eight frames per group.
        SetCursorShape(static_cast<u16>(kBusyCursor0 + done % 8));
        f64(*xyz)[3] = G->coords();
        const f64 *N = xyz[0], *CA = xyz[1], *C = xyz[2];
        ++done;
        if (IsUndefinedCoord(N) || IsUndefinedCoord(CA) || IsUndefinedCoord(C)) continue;
        f64 ax = 0, ay = 0, az = 0;
        FindTransformation(CA[0], CA[1], CA[2], N[0], N[1], N[2], C[0], C[1], C[2], &ax, &ay, &az);
        const u16 n = static_cast<u16>(G->atomCount - 4);
        AtomRecord* A = L.atoms[gi];
        for (u16 s = 4; s < G->atomCount; ++s) {
            A[s].occupancy = 100;
            A[s].insertionCode = ' ';
            A[s].bfactor = kBfactorUnknown;
        }
        f64 saved[kTemplateDescriptors][3];
        for (u16 k = 0; k < n; ++k)
            for (int c = 0; c < 3; ++c) saved[k][c] = xyz[4 + k][c];
        InitRotamerLib(G->kind, static_cast<i32>(G->flags));
        const u32 count = gMutation.rotamerCount;
        const u32 first = gMutation.firstAtom;
        if (count == 0 || !RotolibAtm || first + count * n > gRotolibAtmCount) continue;
        i32 bestScore = 9999;
        f64 bestDev = 9999999.0;
        f64 kept[kTemplateDescriptors][3];
        const f64 caPos[3] = {CA[0], CA[1], CA[2]};
        for (u32 r = 0; r < count; ++r) {
            f64 pos[kTemplateDescriptors][3];
            for (u16 k = 0; k < n; ++k)
                for (int c = 0; c < 3; ++c) pos[k][c] = RotolibAtm[first + r * n + k][c];
            // Out of the residue frame: the inverse rotations in reverse order, then CA.
            xRot(-ax, pos, static_cast<i16>(n));
            yRot(-ay, pos, static_cast<i16>(n));
            zRot(-az, pos, static_cast<i16>(n));
            for (u16 k = 0; k < n; ++k)
                for (int c = 0; c < 3; ++c) pos[k][c] += caPos[c];
            f64 dev = 0.0;
            if (!placeOnly) {
                for (u16 k = 0; k < n; ++k)
                    if (!IsUndefinedCoord(saved[k])) dev += Dist2(pos[k], saved[k]);
                for (u16 k = 0; k < n; ++k)
                    for (int c = 0; c < 3; ++c) kept[k][c] = xyz[4 + k][c];
            }
            for (u16 k = 0; k < n; ++k)
                for (int c = 0; c < 3; ++c) xyz[4 + k][c] = pos[k][c];
            if (placeOnly) break;
            const i32 score = SideChainScore(layer, g, &grid);
            bool restore = false;
            if (score > bestScore) {
                restore = true;
            } else if (score == bestScore) {
                if (dev <= bestDev) bestDev = dev;
                else restore = true;
            } else {
                bestScore = score;
                bestDev = dev;
            }
            if (restore)
                for (u16 k = 0; k < n; ++k)
                    for (int c = 0; c < 3; ++c) xyz[4 + k][c] = kept[k][c];
            if (!R.batch && TickCount() >= nextPoll) {
                if (DoProgressDlog(24, flagged, done) == 1) placeOnly = true;
                nextPoll = TickCount() + 30;
            }
            if (gReconstructSidechain == 0) break;
        }
        grid.Update(LayerGridSource(L), gi);
    }
    gReconstructSidechain = savedSetting;
    if (!R.batch) progress.Close();
    SetCursorShape(kArrowCursor);
}

void LinkBackbone(i16 layer) { ConnectAA_and_NT(layer, 0); }

bool ApplyStoredRotation(i16 layer) {
    const PdbReaderState& R = gPdbReader;
    LayerRecord& L = PDB[layer];
    Matrix53 m;
    LoadIndentityMatrix53(m);
    for (int n = 0; n < 3; ++n) {
        for (int k = 0; k < 3; ++k) m[k][n] = R.storedRotation[n][k];
        m[4][n] = R.storedRotation[n][3];
    }
    if (IsIdentityMatrix53(m)) return false;
    L.moveMatrix = m;
    MatrixTransformLayer(layer, &m, 0);
    L.flags &= ~static_cast<u32>(kLayerMoved);
    LoadIndentityMatrix53(L.moveMatrix);
    return true;
}

} // namespace ormex
