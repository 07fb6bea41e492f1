// Load finishing (the steps after a layer's records are read).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/progress.h"
#include "model/clash.h"
#include "model/geometry.h"
#include "model/hbond.h"
#include "model/hbond_grid.h"
#include "model/mutation_state.h"
#include "model/pdb_finish.h"
#include "model/pdb_in.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "model/transform.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

void AttachHydrogens(i16 layer) {
    LayerRecord &L = PDB[layer];
    if (!L.hydrogens || L.nbHydrogens == 0) return;
    if (L.hydrogenCapacity > L.nbHydrogens) {
        auto *block = static_cast<HydrogenRecord *>(
            std::realloc(L.hydrogens, L.nbHydrogens * sizeof(HydrogenRecord)));
        if (block) {
            L.hydrogens = block;
            L.hydrogenCapacity = L.nbHydrogens;
        }
    }
    const f64 hi2 = gConncetionThreahold * gConncetionThreahold;
    u32 unattached = 0;
    for (u32 k = 0; k < L.nbHydrogens; ++k) {
        HydrogenRecord &h = L.hydrogens[k];
        const f64 p[3] = {h.x, h.y, h.z};
        h.parentAtom = 0;
        const GroupRecord *G = (h.group < L.nbGroups) ? L.groups[h.group] : nullptr;
        f64 best = 0;
        int parent = -1;
        for (u16 s = 0; G && s < G->atomCount; ++s) {
            f64 d2 = Dist2(G->coords()[s], p);
            if (d2 > 0.01 && d2 < hi2 && (parent < 0 || d2 < best)) {
                best = d2;
                parent = s;
            }
        }
        if (parent >= 0)
            h.parentAtom = static_cast<u16>(parent);
        else
            ++unattached;
    }
    if (unattached && gShowConnectAlert && !gPdbReader.secondModel)
        ShowMessage("Warning: some Hydrogen atoms could not be connected.", 0);
}

i32 SideChainScore(i16 layer, u16 g, const GroupGrid *grid) {
    const LayerRecord &L = PDB[layer];
    i16 clash = 0;
    u16 found = 0;
    DetectClashForOneGroupIndexed(layer, g, 0, L.nbGroups, nullptr, nullptr, &clash, grid);
    DetectHbndsForOneGroupIndexed(layer, g, 0, L.nbGroups, nullptr, nullptr, &found, grid);
    return 2 * static_cast<i32>(clash) - static_cast<i32>(found);
}

namespace {

// Rotamers whose fit to the observed side-chain atoms (root-mean-square distance) is within
// this of the best fit are candidates; their missing atoms are then scored.
constexpr f64 kRotamerFitTolerance = 0.3;

// An atom known while a side chain is completed: where the rotamer puts it and where it is.
struct KnownAtom {
    const f64 *rotamer;
    const f64 *actual;
};

// The position of p (given in the rotamer's placement) once the rotamer's atoms a, b, c are
// brought onto their actual positions: p keeps its distances and angles to them.
void MapOntoActual(f64 out[3], const f64 p[3], const KnownAtom &a, const KnownAtom &b,
                   const KnownAtom &c) {
    auto frame = [](const f64 *o, const f64 *x, const f64 *y, f64 e[3][3]) {
        f64 n1 = 0, n2 = 0;
        for (int k = 0; k < 3; ++k) {
            e[0][k] = x[k] - o[k];
            n1 += e[0][k] * e[0][k];
        }
        n1 = std::sqrt(n1);
        if (!(n1 > 1e-6)) return false;
        for (int k = 0; k < 3; ++k)
            e[0][k] /= n1;
        f64 dot = 0;
        for (int k = 0; k < 3; ++k)
            dot += (y[k] - o[k]) * e[0][k];
        for (int k = 0; k < 3; ++k) {
            e[1][k] = y[k] - o[k] - dot * e[0][k];
            n2 += e[1][k] * e[1][k];
        }
        n2 = std::sqrt(n2);
        if (!(n2 > 1e-6)) return false;
        for (int k = 0; k < 3; ++k)
            e[1][k] /= n2;
        e[2][0] = e[0][1] * e[1][2] - e[0][2] * e[1][1];
        e[2][1] = e[0][2] * e[1][0] - e[0][0] * e[1][2];
        e[2][2] = e[0][0] * e[1][1] - e[0][1] * e[1][0];
        return true;
    };
    f64 from[3][3], to[3][3];
    if (!frame(a.rotamer, b.rotamer, c.rotamer, from) || !frame(a.actual, b.actual, c.actual, to)) {
        for (int k = 0; k < 3; ++k)
            out[k] = a.actual[k] + p[k] - a.rotamer[k];
        return;
    }
    f64 local[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            local[i] += (p[k] - a.rotamer[k]) * from[i][k];
    for (int k = 0; k < 3; ++k)
        out[k] = a.actual[k] + local[0] * to[0][k] + local[1] * to[1][k] + local[2] * to[2][k];
}

// The side chain of one rotamer around the atoms that are known: observed atoms stay where
// they are; each missing atom (in template order) takes its place relative to the three
// known atoms nearest to it in the rotamer (the backbone N, CA, C, the observed atoms and
// the atoms placed before it).
void CompleteSideChain(f64 (*out)[3], const f64 (*rotamer)[3], const f64 (*given)[3],
                       const bool *observed, u16 n, const f64 *N, const f64 *CA, const f64 *C) {
    KnownAtom known[kTemplateDescriptors + 3];
    u16 nKnown = 0;
    known[nKnown++] = {N, N};
    known[nKnown++] = {CA, CA};
    known[nKnown++] = {C, C};
    for (u16 k = 0; k < n; ++k)
        if (observed[k]) {
            for (int c = 0; c < 3; ++c)
                out[k][c] = given[k][c];
            known[nKnown++] = {rotamer[k], out[k]};
        }
    for (u16 k = 0; k < n; ++k) {
        if (observed[k]) continue;
        int best[3] = {-1, -1, -1};
        f64 bestD[3] = {0, 0, 0};
        for (u16 i = 0; i < nKnown; ++i) {
            f64 d = 0;
            for (int c = 0; c < 3; ++c)
                d += (known[i].rotamer[c] - rotamer[k][c]) * (known[i].rotamer[c] - rotamer[k][c]);
            for (int slot = 0; slot < 3; ++slot) {
                if (best[slot] >= 0 && d >= bestD[slot]) continue;
                for (int m = 2; m > slot; --m) {
                    best[m] = best[m - 1];
                    bestD[m] = bestD[m - 1];
                }
                best[slot] = i;
                bestD[slot] = d;
                break;
            }
        }
        MapOntoActual(out[k], rotamer[k], known[best[0]], known[best[1]], known[best[2]]);
        known[nKnown++] = {rotamer[k], out[k]};
    }
}

} // namespace

namespace {

// One pass of side-chain rebuilding over a layer: the spatial index, the progress window and
// the place-only switch (raw-sequence layers, or a cancel in the progress window).
struct RebuildPass {
    i16 layer = 0;
    GroupGrid grid;
    bool placeOnly = false;
    u32 flagged = 0;
    u32 done = 0;
    LongJob *job = nullptr; // the pass's long job: Esc or a quit signal leaves placing only
};

// Completes the side chain of group gi with the rotamers of `letter`: slots[k] is the group
// slot of template side-chain atom k (n atoms). Observed atoms keep their positions,
// B-factors and occupancies; only the undefined ones are placed.
void RebuildOneSideChain(RebuildPass &pass, u32 gi, u8 letter, const u16 *slots, u16 n) {
    LayerRecord &L = PDB[pass.layer];
    GroupRecord *G = L.groups[gi];
    const u16 g = static_cast<u16>(gi);
    if (!(L.flags & kLayerRawSequence))
        LoadLog("Reconstructing Sidechain of residue %c %s of chain '%c'\n", G->kind, G->resNum,
                G->chain);
    // The busy cursor turns one of its eight frames per group.
    SetCursorShape(static_cast<u16>(kBusyCursor0 + pass.done % 8));
    f64(*xyz)[3] = G->coords();
    const f64 *N = xyz[0], *CA = xyz[1], *C = xyz[2];
    ++pass.done;
    if (IsUndefinedCoord(N) || IsUndefinedCoord(CA) || IsUndefinedCoord(C)) return;
    // The atoms the file gave are data: they keep their positions, B-factors and
    // occupancies; only the missing ones are placed.
    f64 given[kTemplateDescriptors][3];
    bool observed[kTemplateDescriptors];
    u16 nObserved = 0;
    for (u16 k = 0; k < n; ++k) {
        for (int c = 0; c < 3; ++c)
            given[k][c] = xyz[slots[k]][c];
        observed[k] = !IsUndefinedCoord(given[k]);
        nObserved += observed[k] ? 1 : 0;
    }
    InitRotamerLib(letter, static_cast<i32>(G->flags));
    const u32 count = gMutation.rotamerCount;
    const u32 first = gMutation.firstAtom;
    if (count == 0 || !RotolibAtm || first + count * n > gRotolibAtmCount) return;
    // Each rotamer in place on the backbone, and its fit to the observed atoms (the sum of
    // their squared distances).
    std::vector<f64> deviation(count, 0.0);
    std::vector<f64> placed(static_cast<std::size_t>(count) * n * 3);
    f64 bestDeviation = 1e300;
    for (u32 r = 0; r < count; ++r) {
        f64 pos[kTemplateDescriptors][3];
        RotamerPositions(first, r, n, N, CA, C, pos);
        for (u16 k = 0; k < n; ++k) {
            for (int c = 0; c < 3; ++c)
                placed[(r * n + k) * 3u + c] = pos[k][c];
            if (observed[k]) deviation[r] += Dist2(pos[k], given[k]);
        }
        if (deviation[r] < bestDeviation) bestDeviation = deviation[r];
    }
    // The candidates: the rotamers whose root-mean-square distance to the observed atoms
    // is within the tolerance of the best one's.
    const f64 bestFit = nObserved ? std::sqrt(bestDeviation / nObserved) : 0.0;
    auto candidate = [&](u32 r) {
        const f64 fit = nObserved ? std::sqrt(deviation[r] / nObserved) : 0.0;
        return fit <= bestFit + kRotamerFitTolerance;
    };
    auto complete = [&](u32 r, f64(*out)[3]) {
        const auto *rotamerAtoms = reinterpret_cast<const f64(*)[3]>(placed.data() + r * n * 3u);
        CompleteSideChain(out, rotamerAtoms, given, observed, n, N, CA, C);
    };
    auto put = [&](const f64(*side)[3]) {
        for (u16 k = 0; k < n; ++k)
            for (int c = 0; c < 3; ++c)
                xyz[slots[k]][c] = side[k][c];
    };
    f64 best[kTemplateDescriptors][3];
    i32 bestScore = 9999;
    f64 bestDev = 9999999.0;
    bool any = false;
    for (u32 r = 0; r < count; ++r) {
        if (!candidate(r)) continue;
        if (pass.placeOnly) {
            // Without scoring: the rotamer that fits the observed atoms best (the first
            // one when nothing beyond the backbone was observed).
            if (deviation[r] != bestDeviation) continue;
            complete(r, best);
            any = true;
            break;
        }
        f64 side[kTemplateDescriptors][3];
        complete(r, side);
        put(side);
        const i32 score = SideChainScore(pass.layer, g, &pass.grid);
        if (!any || score < bestScore || (score == bestScore && deviation[r] <= bestDev)) {
            std::memcpy(best, side, sizeof(f64) * 3 * n);
            bestScore = score;
            bestDev = deviation[r];
            any = true;
        }
        if (pass.job->Cancelled(pass.flagged, pass.done)) pass.placeOnly = true;
        if (gReconstructSidechain == 0 || pass.placeOnly) break;
    }
    if (!any) return;
    put(best);
    AtomRecord *A = L.atoms[gi];
    for (u16 k = 0; k < n; ++k) {
        if (observed[k]) continue;
        A[slots[k]].occupancy = 100;
        A[slots[k]].insertionCode = ' ';
        A[slots[k]].bfactor = kBfactorUnknown;
    }
    pass.grid.Update(LayerGridSource(L), gi);
}

// A group whose side chain is to be completed: slots[k] holds template side-chain atom k.
struct SideChainJob {
    u32 group;
    u8 letter; // the rotamers of this residue letter
    u16 n;
    u16 slots[kTemplateDescriptors];
};

// Completes the side chains of the jobs, in order, with the note and the progress window of
// the load.
void RunRebuildPass(i16 layer, const std::vector<SideChainJob> &jobs) {
    PdbReaderState &R = gPdbReader;
    LayerRecord &L = PDB[layer];
    const bool rawSequence = (L.flags & kLayerRawSequence) != 0;
    if (gShowSidechainAlert && !rawSequence && !R.secondModel && !R.sideChainNoteShown) {
        std::string t = std::string(L.name) +
                        " : some amino acids sidechain atoms are missing. A reconstruction of the "
                        "whole sidechain will "
                        "be attempted. Affected amino acids will appear in pink.";
        ShowMessage(t.c_str(), 0);
        R.sideChainNoteShown = true;
    }
    RebuildPass pass;
    pass.layer = layer;
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g] && (L.groups[g]->flags & kGroupSideIncomplete)) ++pass.flagged;
    const i16 savedSetting = gReconstructSidechain;
    if (rawSequence) {
        if (!gReconstructSidechain) return;
        gReconstructSidechain = 2;
    }
    pass.placeOnly = gReconstructSidechain == 2;
    // A scripted load shows no window; a quit signal stops the scoring in either.
    LongJob longJob(24, !R.batch);
    pass.job = &longJob;
    pass.grid.Build(LayerGridSource(L));
    for (const SideChainJob &job : jobs)
        RebuildOneSideChain(pass, job.group, job.letter, job.slots, job.n);
    gReconstructSidechain = savedSetting;
    longJob.End();
    SetCursorShape(kArrowCursor);
}

// Gives a selenomethionine recognised as a linked amino acid (kind 'X', backbone in slots
// 0-3) the side-chain atoms it lacks, CB, CG, SE and CE before its amide hydrogen, with undefined
// positions and the bonds of the side chain; fills the job that completes them. False when
// nothing is missing or the group cannot grow.
bool AddMissingSelenomethionineAtoms(i16 layer, u32 gi, SideChainJob &job) {
    LayerRecord &L = PDB[layer];
    GroupRecord *G = L.groups[gi];
    // The side chain of a methionine with the selenium in place of the sulphur, in the
    // methionine template's order (its rotamers place it).
    static const char *const kSide[4] = {" CB ", " CG ", "SE  ", " CE "};
    int found[4];
    u16 missing = 0;
    for (int k = 0; k < 4; ++k) {
        found[k] = -1;
        for (u16 s = 4; s < G->atomCount && found[k] < 0; ++s) {
            const char *name = L.atoms[gi][s].name;
            if (std::strncmp(name, kSide[k], 4) == 0 ||
                (k == 2 && std::strncmp(name, " SE ", 4) == 0))
                found[k] = s;
        }
        if (found[k] < 0) ++missing;
    }
    if (missing == 0 || G->atomCount + missing > 65535u) return false;
    // Atoms are added only where they can be placed: a backbone to build on and methionine
    // rotamers in the library.
    const f64(*xyz)[3] = G->coords();
    if (IsUndefinedCoord(xyz[0]) || IsUndefinedCoord(xyz[1]) || IsUndefinedCoord(xyz[2]))
        return false;
    InitRotamerLib('M', static_cast<i32>(G->flags));
    if (gMutation.rotamerCount == 0 || !RotolibAtm ||
        gMutation.firstAtom + gMutation.rotamerCount * 4u > gRotolibAtmCount)
        return false;
    u32 capacity = G->slotCapacity;
    const u32 want = G->atomCount + missing;
    if (want > capacity && !GrowGroupAt(layer, gi, capacity, want)) return false;
    G = L.groups[gi];
    AtomRecord *A = L.atoms[gi];
    // The amide hydrogen that the linking step put last stays last (the writer and the
    // editors find it there): the new atoms go before it.
    u16 base = G->atomCount;
    const u16 h = static_cast<u16>(G->atomCount - 1);
    if (std::strncmp(A[h].name, " H  ", 4) == 0 && A[h].element == 1) {
        base = h;
        const u16 to = static_cast<u16>(h + missing);
        A[to] = A[h];
        for (int c = 0; c < 3; ++c)
            G->coords()[to][c] = G->coords()[h][c];
        for (u32 i = 0; i < G->bondCount; ++i) {
            BondRecord &b = G->bonds[i];
            if (b.atom == h) b.atom = to;
            if (b.partnerGroup == gi && b.partnerAtom == h) b.partnerAtom = to;
        }
    }
    job.group = gi;
    job.letter = 'M';
    job.n = 4;
    u16 next = base;
    for (int k = 0; k < 4; ++k) {
        if (found[k] >= 0) {
            job.slots[k] = static_cast<u16>(found[k]);
            continue;
        }
        const u16 s = next++;
        AtomRecord &a = A[s];
        a = AtomRecord{};
        std::memcpy(a.name, kSide[k], 5);
        ElementFromName(a, kSide[k][0], kSide[k][1]);
        a.bfactor = kBfactorUnknown;
        a.occupancy = 100;
        a.insertionCode = ' ';
        for (int c = 0; c < 3; ++c)
            G->coords()[s][c] = 9e99;
        job.slots[k] = s;
    }
    G->atomCount = static_cast<u16>(G->atomCount + missing);
    // The bonds CA-CB, CB-CG, CG-SE and SE-CE that touch a new atom.
    const u16 chain[5] = {1, job.slots[0], job.slots[1], job.slots[2], job.slots[3]};
    for (int k = 0; k < 4; ++k)
        if (found[k] < 0 || (k < 3 && found[k + 1] < 0))
            AppendBond(G, BondRecord{chain[k], chain[k + 1], static_cast<u16>(gi), 0, 0});
    TrimBonds(G);
    G->sideColor = G->backboneColor = PinkColorIndex();
    G->flags |= kGroupSideIncomplete;
    return true;
}

} // namespace

void RebuildSideChains(i16 layer) {
    LayerRecord &L = PDB[layer];
    std::vector<SideChainJob> jobs;
    for (u32 gi = 0; gi < L.nbGroups; ++gi) {
        GroupRecord *G = L.groups[gi];
        if (!G || !(G->flags & kGroupSideIncomplete) || !IsAminoAcidKind(G->kind) ||
            G->atomCount <= 4)
            continue;
        SideChainJob job{};
        job.group = gi;
        job.letter = G->kind;
        job.n = static_cast<u16>(G->atomCount - 4);
        for (u16 k = 0; k < job.n; ++k)
            job.slots[k] = static_cast<u16>(4 + k);
        jobs.push_back(job);
    }
    RunRebuildPass(layer, jobs);
}

void CompleteSelenomethionines(i16 layer) {
    LayerRecord &L = PDB[layer];
    if (!gReconstructSidechain || !L.groups || (L.flags & kLayerRawSequence)) return;
    std::vector<SideChainJob> jobs;
    for (u32 gi = 0; gi < L.nbGroups; ++gi) {
        GroupRecord *G = L.groups[gi];
        if (!G || G->kind != kKindUnknownAA || std::strncmp(G->name, "MSE", 4) != 0 ||
            G->atomCount < 4)
            continue;
        SideChainJob job{};
        if (AddMissingSelenomethionineAtoms(layer, gi, job)) jobs.push_back(job);
    }
    if (!jobs.empty()) RunRebuildPass(layer, jobs);
}

void LinkBackbone(i16 layer) {
    ConnectAA_and_NT(layer, 0);
    // In a file this program wrote, a TER between two residues of one chain is a link the
    // user broke: it stays broken.
    const PdbReaderState &R = gPdbReader;
    if (!R.writtenByOrmex) return;
    LayerRecord &L = PDB[layer];
    for (const auto &[l, t] : R.terBefore) {
        if (l != layer || t == 0 || t >= L.nbGroups) continue;
        GroupRecord *P = L.groups[t - 1];
        GroupRecord *G = L.groups[t];
        if (!P || !G || !IsAminoAcidKind(P->kind) || !IsAminoAcidKind(G->kind) ||
            P->chain != G->chain || ((P->flags | G->flags) & (kGroupHHT | kGroupOXT)))
            continue;
        P->flags &= ~static_cast<u32>(kGroupBondedNext);
        G->flags &= ~static_cast<u32>(kGroupBondedPrev);
    }
}

bool ApplyStoredRotation(i16 layer) {
    const PdbReaderState &R = gPdbReader;
    LayerRecord &L = PDB[layer];
    Matrix53 m;
    LoadIndentityMatrix53(m);
    for (int n = 0; n < 3; ++n) {
        for (int k = 0; k < 3; ++k)
            m[k][n] = R.storedRotation[n][k];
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
