// Pharmacophore points of a group (aromatic ring centres, carbons, donors, acceptors) and
// the search of a compound layer for groups whose points fit a pharmacophore query.
#pragma once
#include "platform/types.h"

namespace ormex {

constexpr u32 kMaxPharmacophorePoints = 64;
// Point kinds: the atomic numbers a query layer encodes them with.
constexpr u32 kPharmAromatic = 15, kPharmCarbon = 6, kPharmDonor = 7, kPharmAcceptor = 8;

// The points of one group. Points beyond kMaxPharmacophorePoints are not kept.
struct PharmacophoreTable {
    f64 positions[kMaxPharmacophorePoints][3];
    u32 kinds[kMaxPharmacophorePoints];
    struct Atoms {
        u32 count; // 6 for a ring centre, else 1
        u16 slots[6];
    } atoms[kMaxPharmacophorePoints];
    u32 count;
    u32 carbons, aromatics, donors, acceptors;
    char groupName[12]; // residue name of the group the table was built from
};
extern PharmacophoreTable pharm;

// Empties the table and fills it with the points of the group.
void IdentifyPharmacophores(i16 layer, u16 group);
// Appends the centres of the group's six-membered rings of ideal geometry (within 0.1 A of
// a regular hexagon of side 1.4 A fitted on three consecutive ring atoms).
void IdentifyAromaticCenter(i16 layer, u16 group);
// Appends one point per carbon (6), oxygen (8) and nitrogen (7 when the group's bonds join
// it to a hydrogen, else 8).
void IdentifyDonorAcceptor(i16 layer, u16 group);
// Appends the point at the mean of the given slots unless a point of the same kind lies
// within 0.001 A in each axis (or the table is full).
void AddPharmacophorePoint(i16 layer, u16 group, u32 count, const u16 atoms[6], u32 kind);

// Searches every group of candidateLayer for an assignment of its pharmacophore points to
// the points of each group of queryLayer (the atoms of a query group, their element giving
// the kind: P ring centre, C carbon, N donor, O acceptor), with pairwise distances kept
// within 2.2 A, and lists each candidate whose best of the first 11 complete assignments
// fits within 2.0 A RMS in a "#MATCHHET" list opened in a text window. Query groups of more
// than kMaxQueryPoints points are not searched (with a note). Long searches show the
// progress window; Esc stops and lists what was found. 0 when the list was written, 1 when
// it could not be.
constexpr u32 kMaxQueryPoints = 16;
u32 PharmacophoreMatch(i16 queryLayer, i16 candidateLayer);

} // namespace ormex
