// A residue given the atoms of another amino-acid template: its atom records (names,
// elements, donor and acceptor bits) and the room its group block needs. Shared by the
// side-chain placement and the threading of sequences into density.
#pragma once
#include "platform/types.h"

namespace ormex {

// Resizes the group's atom-record array to n records; records beyond n lose their exclusion
// lists, new ones start cleared with an unknown B-factor and occupancy 1.00. False (nothing
// changed) when memory is short.
bool ResizeAtomRecords(i16 layer, u16 g, u32 n);
// Gives the group the atom records of template row t of aaName: 4 + side-chain + hydrogen
// records, the force-field fields cleared, template names, elements and donor and acceptor
// bits from slot 4 on; the group's extra hydrogen count follows the new array. A side-chain
// atom the residue already had (same residue type, same name, a heavy-atom slot) keeps its
// occupancy, B-factor and insertion code; every other record from slot 4 on is a new atom:
// occupancy 1.00, B-factor unknown, the insertion code of slot 0. Returns the
// template's can-H-bond byte; -1 with nothing changed for a row outside the table or when
// memory is short.
i32 GiveTemplateAtomRecords(i16 layer, u16 g, int t);
// Turns the group into the amino acid of template row t without placing a side chain: its
// block grown to room for at least `room` slots (and the template's), its atom records,
// slot count 4 + side chain, extra hydrogens, name, kind and the can-H-bond flag 0x40; the
// side-chain and hydrogen slots become undefined. False (the group unchanged) when memory is
// short or t is outside the table.
bool SetResidueType(i16 layer, u16 g, int t, u32 room);

} // namespace ormex
