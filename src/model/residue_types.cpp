// Atom records and group blocks of a residue turned into another amino acid.
#include "model/residue_types.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/hbond.h"
#include "model/layers.h"
#include "model/records.h"

namespace ormex {

namespace {

// Whether a record's name is the template descriptor's (the template marks atoms of
// ambiguous naming with a lower-case second character, which names take in upper case).
bool SameAtomName(const char *name, const char *descriptor) {
    for (int k = 0; k < 4; ++k) {
        char c = descriptor[k];
        if (k == 1 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (name[k] != c) return false;
    }
    return true;
}

} // namespace

bool ResizeAtomRecords(i16 layer, u16 g, u32 n) {
    LayerRecord &L = PDB[layer];
    AtomRecord *old = L.atoms[g];
    const u32 had = AtomsOf(*L.groups[g]);
    for (u32 i = n; i < had && old; ++i) {
        std::free(old[i].exclusions);
        old[i].exclusions = nullptr;
    }
    auto *A = static_cast<AtomRecord *>(std::realloc(old, (n ? n : 1) * sizeof(AtomRecord)));
    if (!A) return false;
    for (u32 i = had; i < n; ++i) {
        std::memset(&A[i], 0, sizeof(AtomRecord));
        A[i].bfactor = kBfactorUnknown;
        A[i].occupancy = 100;
        A[i].insertionCode = ' ';
    }
    L.atoms[g] = A;
    return true;
}

i32 GiveTemplateAtomRecords(i16 layer, u16 g, int t) {
    if (t < 0 || t >= kNbResidueTemplates) return -1;
    GroupRecord *G = PDB[layer].groups[g];
    const ResidueTemplate &T = aaName[t];
    const u32 n = 4u + T.nbSideChain + T.nbHydrogens;
    // What each record was before: a heavy atom of this residue type with the template's
    // name stays that atom, with what was read for it; any other record (a template
    // hydrogen's, one past the old side chain, one of another residue type) is a new atom.
    const bool sameType = G->kind == static_cast<u8>(T.code);
    const u32 oldSlots = G->atomCount;
    std::vector<bool> kept(n, false);
    if (sameType && PDB[layer].atoms[g])
        for (u32 j = 0; j < static_cast<u32>(T.nbSideChain) && 4 + j < oldSlots; ++j)
            kept[4 + j] = SameAtomName(PDB[layer].atoms[g][4 + j].name, T.atoms[j]);
    if (!ResizeAtomRecords(layer, g, n)) return -1;
    // The record's own hydrogen count follows the new array, so that AtomsOf stays true.
    G->extraHydrogens = static_cast<u16>(n > G->atomCount ? n - G->atomCount : 0);
    AtomRecord *A = PDB[layer].atoms[g];
    NilAtomType(layer, g, static_cast<u16>(n));
    for (u32 j = 0; j < static_cast<u32>(T.nbSideChain + T.nbHydrogens); ++j) {
        AtomRecord &r = A[4 + j];
        const char *d = T.atoms[j];
        std::memcpy(r.name, d, 4);
        if (r.name[1] >= 'a' && r.name[1] <= 'z') r.name[1] = static_cast<char>(r.name[1] - 32);
        r.name[4] = 0;
        r.element = FindElementSymbol(static_cast<u8>(d[4]), ' ');
        r.flags = 0;
        UpdateDonorAcceptor(&r.flags, static_cast<u8>(d[4]), static_cast<u8>(d[5]));
        if (!kept[4 + j]) {
            // A placed atom: full occupancy, B-factor unknown, the residue's insertion code.
            r.occupancy = 100;
            r.bfactor = kBfactorUnknown;
            r.insertionCode = A[0].insertionCode;
        }
    }
    return T.polar;
}

bool SetResidueType(i16 layer, u16 g, int t, u32 room) {
    if (t < 0 || t >= kNbResidueTemplates) return false;
    LayerRecord &L = PDB[layer];
    GroupRecord *G = L.groups[g];
    const ResidueTemplate &T = aaName[t];
    const u32 slots = 4u + T.nbSideChain + T.nbHydrogens;
    if (room < slots) room = slots;
    if (room < AtomsOf(*G)) room = AtomsOf(*G);
    if (G->slotCapacity < room) {
        GroupRecord *R = ResizeGroupRecord(G, room);
        if (!R) return false;
        L.groups[g] = G = R;
    }
    const u16 oldSlots = G->atomCount;
    // The atom records first: when they cannot be had the group stays as it was.
    if (G->kind != static_cast<u8>(T.code) || AtomsOf(*G) != slots) {
        const i32 polar = GiveTemplateAtomRecords(layer, g, t);
        if (polar < 0) return false;
        if (polar)
            G->flags |= kGroupPolar;
        else
            G->flags &= ~static_cast<u32>(kGroupPolar);
    }
    G->atomCount = static_cast<u16>(4 + T.nbSideChain);
    G->extraHydrogens = T.nbHydrogens;
    for (u32 s = 4; s < slots; ++s)
        if (s >= oldSlots || s >= G->atomCount || G->kind != static_cast<u8>(T.code))
            for (int c = 0; c < 3; ++c)
                G->coords()[s][c] = kUndefinedCoord;
    std::memcpy(G->name, T.name, 3);
    G->name[3] = 0;
    G->kind = static_cast<u8>(T.code);
    return true;
}

} // namespace ormex
