// Hand edits of the H-bond list between two picked atoms.
#include "model/hbond_hand.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/alerts.h"
#include "model/hbond.h"
#include "model/records.h"
#include "settings/settings.h"

namespace ormex {

namespace {

bool IsHydrogen(const PickRecord &p) {
    return p.atom == kPickedHydrogen;
}

// No hydrogen-table entry (the table may hold more than 65535 entries).
constexpr u32 kNoHydrogenEntry = 0xFFFFFFFFu;

// Index of the first hydrogen-table entry of the pick's group at the picked position;
// `none` when no entry lies there.
u32 HydrogenIndexAt(const PickRecord &p, u32 none) {
    const LayerRecord &L = PDB[p.layer];
    for (u32 h = 0; L.hydrogens && h < L.nbHydrogens; ++h) {
        const HydrogenRecord &H = L.hydrogens[h];
        if (H.group == p.group && H.x == p.x && H.y == p.y && H.z == p.z) return h;
    }
    return none;
}

// The two picks ordered so that a picked hydrogen comes first.
void HydrogenFirst(PickRecord &p1, PickRecord &p2) {
    if (IsHydrogen(p2)) std::swap(p1, p2);
}

} // namespace

u16 PickedHeavyAtom(const PickRecord &p) {
    if (p.atom != kPickedHydrogen) return p.atom;
    if (!LayerInStack(p.layer)) return 0;
    const u32 h = HydrogenIndexAt(p, kNoHydrogenEntry);
    return h == kNoHydrogenEntry ? 0 : PDB[p.layer].hydrogens[h].parentAtom;
}

HandHbondResult AddHandHbond(PickRecord p1, PickRecord p2) {
    if (p1.layer != p2.layer || !LayerInStack(p1.layer)) return HandHbondResult::OtherLayers;
    HydrogenFirst(p1, p2);
    const i16 layer = p1.layer;
    const int room = HbondListMakeRoom(layer);
    if (room != 0) {
        // HbondListMakeRoom has said why (no memory, or the list is full).
        if (room == 1) ShowMessage("Out of memory: Too many Hbonds", 0);
        return HandHbondResult::NoRoom;
    }
    LayerRecord &L = PDB[layer];
    HBondRecord &r = L.hbonds[L.nbHbonds];
    std::memset(&r, 0, sizeof r);
    const f64 dx = p2.x - p1.x, dy = p2.y - p1.y, dz = p2.z - p1.z;
    r.distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    r.shown = 1;
    r.color = HbondNamedColor(r.distance <= HbondParams[1] ? kNamedStrongHbond : kNamedWeakHbond);
    r.donorGroup = p1.group;
    r.acceptorGroup = p2.group;
    // A picked hydrogen on the acceptor side stands for the atom it is attached to, so that
    // a record never names slot 65535 as its acceptor.
    r.acceptorAtom = PickedHeavyAtom(p2);
    if (IsHydrogen(p1)) {
        r.donorAtom = HydrogenIndexAt(p1, 0);
        r.donorIsHydrogen = 1;
    } else {
        r.donorAtom = p1.atom;
        r.donorIsHydrogen = 0;
    }
    ++L.nbHbonds;
    return HandHbondResult::Done;
}

HandHbondResult RemoveHandHbond(PickRecord p1, PickRecord p2) {
    if (p1.layer != p2.layer || !LayerInStack(p1.layer)) return HandHbondResult::OtherLayers;
    HydrogenFirst(p1, p2);
    LayerRecord &L = PDB[p1.layer];
    if (!L.hbonds || L.nbHbonds == 0) return HandHbondResult::Done;
    const u16 acceptor = PickedHeavyAtom(p2);
    // A picked hydrogen that is not in the table matches no record.
    const u32 hydrogen = IsHydrogen(p1) ? HydrogenIndexAt(p1, kNoHydrogenEntry) : 0;
    for (u32 i = 0; i < L.nbHbonds; ++i) {
        const HBondRecord &r = L.hbonds[i];
        bool match;
        if (IsHydrogen(p1)) {
            match = hydrogen != kNoHydrogenEntry && r.donorIsHydrogen && r.donorGroup == p1.group &&
                    r.donorAtom == hydrogen && r.acceptorGroup == p2.group &&
                    r.acceptorAtom == acceptor;
        } else {
            match =
                !r.donorIsHydrogen && ((r.donorGroup == p1.group && r.acceptorGroup == p2.group &&
                                        r.donorAtom == p1.atom && r.acceptorAtom == p2.atom) ||
                                       (r.donorGroup == p2.group && r.acceptorGroup == p1.group &&
                                        r.donorAtom == p2.atom && r.acceptorAtom == p1.atom));
        }
        if (!match) continue;
        std::memmove(&L.hbonds[i], &L.hbonds[i + 1], (L.nbHbonds - i - 1) * sizeof(HBondRecord));
        --L.nbHbonds;
        HbondListTrim(p1.layer);
        break;
    }
    return HandHbondResult::Done;
}

} // namespace ormex
