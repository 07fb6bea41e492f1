// The record of the atoms one undoable step moved, with their exact positions before and
// after the step.
#include "model/moved_atoms.h"

#include <cstring>
#include <utility>
#include <vector>

#include "core/reset.h"
#include "model/bbox.h"
#include "model/layers.h"
#include "model/records.h"

namespace ormex {

namespace {

// The positions of one layer's atoms when the step began: its group slots in group order,
// then its hydrogen table.
struct LayerPositions {
    i16 layer = -1;
    std::vector<u16> slots; // atom slots of each group
    std::vector<f64> groupXyz;
    std::vector<f64> hydrogenXyz;
};

// One moved atom: a group slot (which its atom name confirms), or an entry of the layer's
// hydrogen table (its index, which the entry's group, parent slot and name confirm).
struct MovedAtom {
    i16 layer;
    u16 group;
    u16 slot; // the group slot, or the hydrogen table index
    u16 parent;
    bool hydrogen;
    char name[4];
    f64 before[3];
    f64 after[3];
};

// The record of the last step, and the positions kept when a step began (until it ends: a
// step that moves nothing, a click without a drag, leaves the record before it as it was).
struct Record {
    u16 code = 0;
    std::vector<MovedAtom> moved;
} gRecord;
struct Pending {
    u16 code = 0;
    std::vector<LayerPositions> kept;
} gPending;

void Forget() {
    gRecord = Record{};
    gPending = Pending{};
}
GlobalResetRegistrar gResetMovedAtoms(&Forget, 55);

LayerPositions Positions(i16 layer) {
    LayerPositions p;
    p.layer = layer;
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        const u16 n = G ? G->atomCount : 0;
        p.slots.push_back(n);
        for (u32 s = 0; s < n; ++s)
            p.groupXyz.insert(p.groupXyz.end(), G->coords()[s], G->coords()[s] + 3);
    }
    for (u32 h = 0; L.hydrogens && h < L.nbHydrogens; ++h) {
        const HydrogenRecord &H = L.hydrogens[h];
        p.hydrogenXyz.insert(p.hydrogenXyz.end(), {H.x, H.y, H.z});
    }
    return p;
}

bool Same(const f64 *a, const f64 *b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

void Note(const LayerPositions &p, std::vector<MovedAtom> &moved) {
    const LayerRecord &L = PDB[p.layer];
    std::size_t k = 0;
    for (u32 g = 0; g < p.slots.size(); ++g) {
        const GroupRecord *G = g < L.nbGroups ? L.groups[g] : nullptr;
        const u16 n = p.slots[g];
        // a group whose slots changed in number is no longer the one kept
        const bool comparable = G && G->atomCount == n;
        for (u32 s = 0; s < n; ++s, k += 3) {
            if (!comparable || Same(G->coords()[s], &p.groupXyz[k])) continue;
            MovedAtom m{p.layer, static_cast<u16>(g), static_cast<u16>(s), 0, false, {}, {}, {}};
            std::memcpy(m.name, L.atoms[g][s].name, sizeof m.name);
            std::memcpy(m.before, &p.groupXyz[k], sizeof m.before);
            std::memcpy(m.after, G->coords()[s], sizeof m.after);
            moved.push_back(m);
        }
    }
    for (u32 h = 0; h * 3 < p.hydrogenXyz.size() && h < L.nbHydrogens; ++h) {
        const HydrogenRecord &H = L.hydrogens[h];
        const f64 now[3] = {H.x, H.y, H.z};
        if (Same(now, &p.hydrogenXyz[3 * h])) continue;
        MovedAtom m{p.layer, H.group, static_cast<u16>(h), H.parentAtom, true, {}, {}, {}};
        std::memcpy(m.name, H.name, sizeof m.name);
        std::memcpy(m.before, &p.hydrogenXyz[3 * h], sizeof m.before);
        std::memcpy(m.after, now, sizeof m.after);
        moved.push_back(m);
    }
}

// The hydrogen table entry of a moved hydrogen, when the entry at its index is still it
// (its group, parent slot and name); null otherwise.
HydrogenRecord *HydrogenOf(const MovedAtom &m) {
    LayerRecord &L = PDB[m.layer];
    if (!L.hydrogens || m.slot >= L.nbHydrogens) return nullptr;
    HydrogenRecord &H = L.hydrogens[m.slot];
    if (H.group != m.group || H.parentAtom != m.parent ||
        std::memcmp(H.name, m.name, sizeof m.name) != 0)
        return nullptr;
    return &H;
}

// The coordinates of a moved group slot, when its group still has that atom; null otherwise.
f64 *SlotOf(const MovedAtom &m) {
    LayerRecord &L = PDB[m.layer];
    if (!L.groups || m.group >= L.nbGroups || !L.groups[m.group]) return nullptr;
    GroupRecord *G = L.groups[m.group];
    if (m.slot >= G->atomCount ||
        std::memcmp(L.atoms[m.group][m.slot].name, m.name, sizeof m.name) != 0)
        return nullptr;
    return G->coords()[m.slot];
}

bool InStack(const MovedAtom &m) {
    return LayerInStack(m.layer);
}

// ---------------------------------------------------------------- the record follows the layers
// The atoms of a layer destroyed leave the record, those of the layers after a removed one
// follow their layer down, those of groups moved follow their group. A step still going on
// when its layers change (none does) could no longer compare its positions: it is dropped.
// A scratch copy the program works on is none of the layers a step keeps.
void DropLayer(i16 layer) {
    if (!IsScratchLayer(layer)) gPending = Pending{};
    std::erase_if(gRecord.moved, [&](const MovedAtom &m) { return m.layer == layer; });
}
void FollowRemovedLayer(i16 layer) {
    gPending = Pending{};
    for (MovedAtom &m : gRecord.moved)
        if (m.layer > layer) --m.layer;
}
void FollowGroups(i16 layer, const u16 *newIndex, u16 oldCount) {
    if (!IsScratchLayer(layer)) gPending = Pending{};
    std::erase_if(gRecord.moved, [&](MovedAtom &m) {
        if (m.layer != layer || m.group >= oldCount) return false;
        m.group = newIndex[m.group];
        return m.group == kNone16;
    });
}
LayerNoticeSubscriber gMovedAtomsNotices({&DropLayer, &FollowRemovedLayer, &Forget, &FollowGroups},
                                         50);

} // namespace

void KeepPositionsBeforeStep(u16 code, i16 layer) {
    gPending = Pending{};
    gPending.code = code;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if ((layer == kMovedAtomsEveryLayer || l == layer) && LayerHasGroups(l))
            gPending.kept.push_back(Positions(l));
}

void KeepMovedAtoms() {
    if (gPending.code == 0) return;
    Record next;
    next.code = gPending.code;
    for (const LayerPositions &p : gPending.kept)
        if (LayerHasGroups(p.layer)) Note(p, next.moved);
    gRecord = std::move(next);
    gPending = Pending{};
}

void DropPositionsBeforeStep() {
    gPending = Pending{};
}

bool MovedAtomsSitAt(u16 code, bool after) {
    if (gRecord.code != code || code == 0) return false;
    for (const MovedAtom &m : gRecord.moved) {
        if (!InStack(m)) return false;
        const f64 *want = after ? m.after : m.before;
        if (m.hydrogen) {
            const HydrogenRecord *H = HydrogenOf(m);
            const f64 now[3] = {H ? H->x : 0, H ? H->y : 0, H ? H->z : 0};
            if (!H || !Same(now, want)) return false;
        } else {
            const f64 *p = SlotOf(m);
            if (!p || !Same(p, want)) return false;
        }
    }
    return true;
}

void ReplayThenPutMovedAtoms(u16 code, bool undo, const std::function<void()> &replay) {
    const bool exact = MovedAtomsSitAt(code, undo);
    replay();
    if (exact) PutMovedAtoms(!undo);
}

void PutMovedAtoms(bool after) {
    std::vector<bool> touched(kMaxLayers, false);
    for (const MovedAtom &m : gRecord.moved) {
        if (!InStack(m)) continue;
        const f64 *to = after ? m.after : m.before;
        if (m.hydrogen) {
            if (HydrogenRecord *H = HydrogenOf(m)) {
                H->x = to[0];
                H->y = to[1];
                H->z = to[2];
            }
        } else if (f64 *p = SlotOf(m)) {
            std::memcpy(p, to, 3 * sizeof(f64));
        }
        touched[static_cast<std::size_t>(m.layer)] = true;
    }
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if (touched[static_cast<std::size_t>(l)]) RecomputeBBox(l);
}

} // namespace ormex
