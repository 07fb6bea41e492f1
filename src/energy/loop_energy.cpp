// The force-field energy of a rebuilt loop on a prepared scratch copy of its layer.
#include "energy/loop_energy.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "core/reset.h"
#include "energy/assembly.h"
#include "energy/energy.h"
#include "energy/nonbonded.h"
#include "energy/polar_h.h"
#include "model/geometry.h"
#include "model/records.h"
#include "model/structure_undo.h"

namespace ormex {

namespace {

// A hydrogen's place depends on the heavy atoms within H-bond reach of it (EvalHposition):
// the hydrogens of every group with a heavy atom this close to a loop atom, where it was or
// where it is now, are placed again.
constexpr f64 kHydrogenReach = 6.0;

struct Session {
    i16 layer = -1, scratch = -1;
    u16 first = 0, span = 0;
    std::vector<u16> map; // group of the layer -> group of the copy
    std::unique_ptr<NonBondedPass> pass;
};
Session gSession;

void Forget(Session &s) {
    s.pass.reset();
    s.map.clear();
    s.layer = s.scratch = -1;
    s.first = s.span = 0;
}
void ForgetSession() {
    Forget(gSession);
}
GlobalResetRegistrar gLoopEnergyReset(&ForgetSession);

// The copy's groups for the layer's, in order: the copy holds the same groups with the
// terminal pseudo-groups the preparation added between them. False when they do not match.
bool MapGroups(i16 layer, i16 scratch, std::vector<u16> *map) {
    const LayerRecord &U = PDB[layer], &S = PDB[scratch];
    map->assign(U.nbGroups, kNone16);
    u32 i = 0;
    for (u32 j = 0; j < S.nbGroups; ++j) {
        const GroupRecord *T = S.groups[j];
        if (i < U.nbGroups) {
            const GroupRecord *G = U.groups[i];
            if (G->kind == T->kind && G->chain == T->chain &&
                std::equal(G->resNum, G->resNum + sizeof G->resNum, T->resNum) &&
                G->atomCount == T->atomCount &&
                (G->flags & (kGroupOXT | kGroupHHT)) == (T->flags & (kGroupOXT | kGroupHHT))) {
                (*map)[i++] = static_cast<u16>(j);
                continue;
            }
        }
        if (!(T->flags & (kGroupOXT | kGroupHHT))) return false;
    }
    return i == U.nbGroups;
}

bool Prepare(i16 scratch) {
    PDB[scratch].flags |= kLayerRecomputeH | kLayerRebuildTopology;
    return DoPrepareForEnergyComputation(scratch, false) == 0;
}

bool SessionValid(const Session &s) {
    return s.scratch >= 0 && s.scratch == nbLayer && s.layer >= 0 && s.layer < s.scratch &&
           LayerHasGroups(s.layer) && s.map.size() == PDB[s.layer].nbGroups;
}

// Brings the loop's coordinates (and the layer's disulfides) into the copy, places the
// hydrogens they move, and answers the energy of the loop's groups.
f32 ScoreOnCopy(Session &s, i16 layer, u16 first, u16 span) {
    LayerRecord &U = PDB[layer];
    LayerRecord &S = PDB[s.scratch];
    bool again = (S.flags & kLayerRebuildTopology) != 0;
    // disulfides decide the cysteines' variants
    for (u32 g = 0; g < U.nbGroups; ++g) {
        const GroupRecord *G = U.groups[g];
        GroupRecord *T = S.groups[s.map[g]];
        const u16 partner = (G->flags & kGroupDisulfide) && G->ssPartner < U.nbGroups
                                ? s.map[G->ssPartner]
                                : G->ssPartner;
        if ((G->flags & kGroupDisulfide) != (T->flags & kGroupDisulfide) ||
            ((G->flags & kGroupDisulfide) && T->ssPartner != partner)) {
            T->flags =
                (T->flags & ~static_cast<u32>(kGroupDisulfide)) | (G->flags & kGroupDisulfide);
            T->ssPartner = partner;
            again = true;
        }
    }
    const u32 last = std::min<u32>(static_cast<u32>(first) + span, U.nbGroups - 1u);
    std::vector<const f64 *> moved;
    std::vector<f64> before;
    for (u32 g = first; g <= last; ++g) {
        const GroupRecord *G = U.groups[g];
        GroupRecord *T = S.groups[s.map[g]];
        const u32 n = std::min<u32>(G->atomCount, T->atomCount);
        for (u32 a = 0; a < n; ++a) {
            f64 *to = T->coords()[a];
            if (!IsUndefinedCoord(to)) before.insert(before.end(), to, to + 3);
            std::copy(G->coords()[a], G->coords()[a] + 3, to);
            if (!IsUndefinedCoord(to)) moved.push_back(to);
        }
    }
    // A histidine's tautomer follows its surroundings: the groups Gromosize renames take the
    // topology of their new name one by one, without a whole assembly (which would write one
    // more problem file for every loop of a list).
    std::vector<std::array<char, sizeof S.groups[0]->name>> names(S.nbGroups);
    for (u32 j = 0; j < S.nbGroups; ++j)
        std::copy_n(S.groups[j]->name, names[j].size(), names[j].begin());
    Gromosize(s.scratch);
    std::vector<u16> renamed;
    if (!again && (S.flags & kLayerRebuildTopology)) {
        bool reassigned = true;
        for (u32 j = 0; j < S.nbGroups && reassigned; ++j)
            if (!std::equal(names[j].begin(), names[j].end(), S.groups[j]->name)) {
                renamed.push_back(static_cast<u16>(j));
                reassigned = ReassignGroupTopology(s.scratch, static_cast<u16>(j));
            }
        // a refusal leaves the layer to be assembled as a whole
        if (reassigned) {
            S.flags &= ~static_cast<u32>(kLayerRebuildTopology);
            s.pass.reset(); // the pass holds the atoms' charges and types
        }
    }
    again = again || (S.flags & kLayerRebuildTopology) != 0;
    if (again) {
        s.pass.reset();
        if (!Prepare(s.scratch)) return 0.0f;
    } else {
        const f64 r2 = kHydrogenReach * kHydrogenReach;
        auto near = [&](const f64 *p) {
            for (const f64 *q : moved)
                if (Dist2(p, q) < r2) return true;
            for (std::size_t k = 0; k < before.size(); k += 3)
                if (Dist2(p, &before[k]) < r2) return true;
            return false;
        };
        for (u32 j = 0; j < S.nbGroups; ++j) {
            const GroupRecord *T = S.groups[j];
            if (T->topology == kNoTopology) continue;
            bool reached = false;
            for (u32 a = 0; a < T->atomCount && !reached; ++a)
                reached = !IsUndefinedCoord(T->coords()[a]) && near(T->coords()[a]);
            if (reached) PlaceGroupHydrogens(s.scratch, static_cast<u16>(j));
        }
        // a renamed histidine's ring hydrogen moves to its other nitrogen
        for (u16 j : renamed)
            PlaceGroupHydrogens(s.scratch, j);
    }
    const u16 a = s.map[first];
    const u16 b = static_cast<u16>(s.map[static_cast<u32>(first) + span - 1u] + 1u);
    return DoComputeGromosEnergy(s.scratch, a, b, kLoopEnergyFlags, &s.pass);
}

// Adds and prepares the copy of the layer for the loop into s.
bool Open(Session &s, i16 layer, u16 first, u16 span) {
    if (!LayerHasGroups(layer) || span < 1 || static_cast<u32>(first) + span > PDB[layer].nbGroups)
        return false;
    const i16 scratch = AddScratchCopyOfLayer(layer);
    if (scratch < 0) return false;
    s.layer = layer;
    s.scratch = scratch;
    s.first = first;
    s.span = span;
    if (Prepare(scratch) && MapGroups(layer, scratch, &s.map)) return true;
    RemoveScratchLayer(scratch);
    Forget(s);
    return false;
}

void Close(Session &s) {
    if (s.scratch >= 0 && s.scratch == nbLayer) RemoveScratchLayer(s.scratch);
    Forget(s);
}

} // namespace

bool OpenLoopEnergySession(i16 layer, u16 first, u16 span) {
    CloseLoopEnergySession();
    return Open(gSession, layer, first, span);
}

void CloseLoopEnergySession() {
    Close(gSession);
}

bool LoopEnergySessionFor(i16 layer, u16 first, u16 span) {
    return SessionValid(gSession) && gSession.layer == layer && gSession.first == first &&
           gSession.span == span;
}

f32 LoopEnergyOfLayer(i16 layer, u16 first, u16 span) {
    if (LoopEnergySessionFor(layer, first, span)) return ScoreOnCopy(gSession, layer, first, span);
    // no session for this loop: a copy of its own for this call (above any session's copy)
    Session one;
    if (!Open(one, layer, first, span)) return 0.0f;
    const f32 e = ScoreOnCopy(one, layer, first, span);
    Close(one);
    return e;
}

} // namespace ormex
