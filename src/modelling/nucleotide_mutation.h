// Nucleotide mutation: the base of a DNA residue replaced by another base read from a
// template file of the data folder ("rotolib-a.txt", "-c", "-g", "-t"), superposed on the old
// base's glycosidic region, with the paired base on the other strand changed to match.
// The sugar-phosphate backbone keeps its atom records and coordinates; the new base atoms
// have unknown B-factors.
#pragma once
#include "platform/types.h"

namespace ormex {

// Rebuilds the nucleotide (kind 'a', 'c', 'g' or 't') with base newBase ('a', 'c', 'g', 't';
// any other letter takes cytosine). 0 done; 1 refused with a note (template unreadable, the
// residue's backbone or base atoms missing, the group under bond rotation, no memory), and
// nothing changed.
u32 DoMutateDNA(i16 layer, u16 group, char newBase);
// Changes the base (oldBase: its present kind) to newBase and, when a paired base is found
// within 3.5 A of the old base's pairing atoms, that partner to the complement; with ask 1
// the user is asked first (only a yes changes the partner). Nothing happens unless oldBase
// is 'a', 't', 'c' or 'g' and newBase is set and differs from it.
void DoMutateNT(i16 layer, u16 group, u16 oldBase, u16 newBase, u8 ask);
// The partner DoMutateNT would change: the group of the complementary kind with the most
// atoms within 3.5 A of the two pairing atoms of the base (the first on ties); kNone16 when
// none is that close.
u16 FindPairedBase(i16 layer, u16 group);
// Asks for a string of target bases and changes every selected nucleotide (kinds a, t, c,
// g, in group order) to the next lower-case a, t, c or g of the answer, partners following
// without a question; counts that differ change nothing (a note says so). One undo step.
void DoMutateSelection(i16 layer);
// The same with the answer given (the part after the question).
void MutateSelectionTo(i16 layer, const char *answer);

} // namespace ormex
