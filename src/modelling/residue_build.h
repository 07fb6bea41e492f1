// Residue building: a new amino acid with an ideal backbone at either end of a chain, a
// water beside an atom, and the group records of the terminal pseudo-groups. The builders
// fill a slot the caller opened (model/terminal_groups.h, OpenGroupSlot); the additions of
// the Build menu's tools (Add Residue..., Add H2O) open the slot, build, and keep the layer
// consistent around the new group.
#pragma once
#include "platform/types.h"

namespace ormex {

// Results of the builders.
constexpr u32 kBuildDone = 0;
constexpr u32 kBuildUnknownKind = 99;
constexpr u32 kBuildNoMemory = 9999;

// Builds the group at index `group` of the layer, a slot the caller opened and left empty.
// kind: 'w' a water (HOH), 'c' an OXT pseudo-group record, 'n' an HHT pseudo-group record,
// or the one-letter code of an amino acid, whose backbone N, CA, C, O is built on the group
// before it (index 0: on the rotamer library's reference backbone) and whose side chain is
// left undefined for MutateSidechain. Returns kBuildDone, kBuildUnknownKind (nothing
// allocated) or kBuildNoMemory (the slot stays empty).
u32 BuildAA(i16 layer, u16 group, u8 kind, u8 chain, i32 number, u32 flags, u32 colour);
// The same for an amino acid placed before the group at index group + 1, which must be an
// amino acid with N, CA and C.
u32 BuildNtermAA(i16 layer, u16 group, u8 letter, u8 chain, i32 number, u32 flags, u32 colour);

// Why a picked atom cannot take a new residue: null when it can (slot 0, the N, of a residue
// that is not bonded to the previous one, or slot 2, the C, of one not bonded to the next;
// an amino acid with a known N, CA and C that is no terminal pseudo-group), else the text
// for the tool strip.
const char *AddResidueRefusal(i16 layer, u16 group, u16 atom);

// Results of AddResidue and AddWater.
enum AddGroupResult : u32 {
    kAddDone = 0,
    kAddRefused = 1, // the pick cannot take the addition (nothing changed)
    kAddNoRoom = 2,  // the group tables cannot grow, or memory ran out (nothing changed)
};

// Lengthens the chain by the amino acid `letter` at the picked N (before the residue) or C
// (after it): the layer's H-bonds, hydrogens and distance labels go, the new residue is the
// only selected group, takes over the chain end's terminal pseudo-group, and gets its best
// rotamer. *added receives its index. Alignment columns of the groups after it grow by one
// (the alignment window's scroll range is the caller's).
u32 AddResidue(i16 layer, u16 group, u16 atom, u8 letter, u16 *added);

// Appends a water to the layer at the best-scoring place 2.6 A from atom `atom` of group
// `group`: the lowest 3 x weighted bad contacts - H-bonds with the other groups over a
// sphere of positions. The layer's H-bonds, hydrogens and distance labels go; the water is
// the only selected group. kAddRefused when the atom has no defined position.
u32 AddWater(i16 layer, u16 group, u16 atom, u16 *added);

} // namespace ormex
