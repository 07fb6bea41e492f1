// Terminal pseudo-groups: the charged chain ends of the force field as groups of their own,
// an HHT group (two more amine hydrogens) just before the first residue of a chain and an
// OXT group (the second carboxyl oxygen) just after the last residue. They are found by
// position and by their flags (0x80000 HHT, 0x100000 OXT on the pseudo-group; 0x200000,
// 0x400000 on the residue that owns it).
#pragma once
#include "model/records.h"
#include "platform/types.h"

namespace ormex {

// Adds an HHT group before every chain start (an amino acid not bonded to the previous
// group, not a proline) that lacks one; 0 done, 1 when the group tables cannot grow (the
// groups added until then stay).
u32 DoAddNH3(i16 layer);
// Adds an OXT group after every chain end (an amino acid not bonded to the next group) that
// lacks one; 0 or 1 as DoAddNH3.
u32 DoAddOXT(i16 layer);
// What follows an adder that inserted pseudo-groups into a layer (its alignment grew, the
// modelling target's chains may need linking again): installed by the frame, which links
// the chains of the modelling target when the multimer link is on and renews the scroll
// ranges of the alignment window and the control panel. Default: nothing (the adders still
// ask for their redraws).
void InstallPseudoGroupsAdded(void (*after)(i16 layer));
// Builds the OXT group at index group for the residue at group - 1; the caller has made room
// in both pointer tables and left the slot free. 0 done, -1 out of memory.
i32 DoAddOXTinGroup(i16 layer, u16 group);
// AddAtomC on points (a new atom d bonded to a at `length`, angle d-a-b, torsion d-a-b-c,
// in degrees): out := the new atom, or undefined (9e99) when a, b or c is undefined.
void PlaceAtomC(f64 out[3], const f64 a[3], const f64 b[3], const f64 c[3], f64 length, f64 angle,
                f64 torsion);
// H1 and H2 of an HHT group placed from N, CA, C of its residue R.
void PlaceHHT(GroupRecord *H, const GroupRecord *R);
// The oxygen of an OXT group placed from C, O, CA of its residue R.
void PlaceOXT(GroupRecord *O, const GroupRecord *R);
// Opens a free slot at index i of the layer's group and atom tables: everything from i up
// moves up by one, bond partners, disulfide partners and surface vertices follow, the group
// count grows by one and the subsystems keeping group indices hear of the move. False when
// the tables cannot grow (nothing changed).
bool OpenGroupSlot(i16 layer, u16 i);
// Closes the slot i again (its record, if any, is not freed): the reverse of OpenGroupSlot.
void CloseGroupSlot(i16 layer, u16 i);
// Puts every pseudo-group atom of the layer back in place from its residue's backbone.
void UpdateOXTandHHTpositions(i16 layer);

} // namespace ormex
