// Minimal version until the full implementation lands: the OXT pseudo-group of a
// C-terminal residue (one atom bonded to the C of the residue before it).
#include <cstdlib>
#include <cstring>

#include "model/geometry.h"
#include "model/records.h"
#include "model/terminal_groups.h"

namespace ormex {

i32 DoAddOXTinGroup(i16 layer, u16 group) {
    LayerRecord& L = PDB[layer];
    if (!L.groups || group == 0 || group >= L.groupCapacity || !L.groups[group - 1]) return -1;
    GroupRecord* prev = L.groups[group - 1];
    GroupRecord* g = NewGroupRecord(1);
    AtomRecord* a = static_cast<AtomRecord*>(std::calloc(1, sizeof(AtomRecord)));
    BondRecord* b = static_cast<BondRecord*>(std::calloc(1, sizeof(BondRecord)));
    if (!g || !a || !b) {
        std::free(g);
        std::free(a);
        std::free(b);
        return -1;
    }
    std::strcpy(g->name, "OXT");
    std::memcpy(g->resNum, prev->resNum, sizeof g->resNum);
    g->chain = prev->chain;
    g->kind = 'X';
    g->flags = (prev->flags & 0x3) | 0x100000;
    g->sideColor = prev->sideColor;
    g->backboneColor = prev->backboneColor;
    g->ribbonColor = prev->ribbonColor;
    g->labelColor = prev->labelColor;
    g->surfaceColor = prev->surfaceColor;
    g->atomCount = 1;
    std::memcpy(a->name, " OXT", 5);
    a->element = 8;
    a->bfactor = 9999;
    a->occupancy = 100;
    a->insertionCode = ' ';
    a->flags = 0x2;
    const f64(*p)[3] = prev->coords();
    f64* o = g->coords()[0];
    if (prev->atomCount >= 4 && !IsUndefinedCoord(p[1]) && !IsUndefinedCoord(p[2]) && !IsUndefinedCoord(p[3])) {
        auto r = AddAtomC(p[2][0], p[2][1], p[2][2], p[1][0], p[1][1], p[1][2], p[3][0], p[3][1], p[3][2], 1.229,
                          120.4, 180.0);
        o[0] = r[0];
        o[1] = r[1];
        o[2] = r[2];
    } else {
        o[0] = o[1] = o[2] = kUndefinedCoord;
    }
    *b = BondRecord{0, 2, static_cast<u16>(group - 1), 0, 0};
    g->bonds = b;
    g->bondCount = 1;
    g->bondCapacity = 1;
    L.groups[group] = g;
    L.atoms[group] = a;
    prev->flags |= 0x400000;
    if (L.nbGroups <= group) L.nbGroups = static_cast<u16>(group + 1);
    return 0;
}

} // namespace ormex
