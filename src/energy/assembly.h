// The force-field assembly of a layer: every group gets a residue topology, every atom a
// charge, a non-bonded type and its exclusion list; the chain ends next to the terminal
// pseudo-groups get their charged-terminus charges, types and terms.
#pragma once
#include "model/records.h"

namespace ormex {

// Runs when the layer carries flag 0x40000 (topology to rebuild), which it then clears.
// 0 done (groups that could not be given a topology are listed in the problem file);
// 1 when the bonded parameter files could not be loaded or no group of the layer got a
// topology, after a note.
i32 InitEnergyParams(i16 layer);

// Gives group g of an assembled layer the topology of its present force-field residue name
// (a histidine whose tautomer Gromosize changed with its surroundings), with the charges,
// types, exclusion lists and terminus terms a whole assembly gives it, and changes no other
// group's: no problem file, no note. False when that is not enough: a solvent group, a
// disulfide (its terms reach into the partner), a topology that does not load or does not
// fit the group, a full table; the layer must then be assembled as a whole.
bool ReassignGroupTopology(i16 layer, u16 g);

// Replaces the atom's list with one built from its topology template (excluded atoms, then
// third neighbours, all in group g) and the entries across the peptide bond of its slot
// `mode` (partner group g + 1; h the next group's amide hydrogen slot, 999 none). 0 done,
// 1 out of memory (the atom then has no list).
i32 FillExclusionList(u16 g, u16 mode, u16 h, ExclusionEntry **list, const u16 *excludeTemplate);
// Appends one entry at the end of an atom's list; false when memory is short.
bool AppendExclusion(ExclusionEntry **list, u16 group, u16 slot, u16 kind);
// Sorts every list of the layer by partner group, slot and kind (an excluded entry before a
// third-neighbour entry of the same partner, so that excluded wins), then marks partners
// that do not exist or repeat the entry before with kExclusionNoPartner.
void SortExclusionList(i16 layer);
// The same for the lists of group g's atoms only.
void SortGroupExclusions(i16 layer, u16 g);

// The terminal charges of a charge source (0, 1, 2): N-terminal H, N, CA, C-terminal C, O.
struct TerminalCharges {
    f32 nH, n, ca, c, o;
};
TerminalCharges TerminalChargesOf(i16 source);

} // namespace ormex
