// Clashes (bad contacts): pairs of atoms of two different groups closer than the clash
// distance HbondParams[4]. Found clashes can be stored in the layer's H-bond list as
// records with the clash colour.
#pragma once
#include "model/records.h"
#include "platform/types.h"

namespace ormex {

class GroupGrid;

// Weighted clash score of group g against the groups from..to-1 (g excepted), added to
// *score; with append set, clash records are appended to the layer's list (and *stored
// counts them). 0 done, 1 out of memory.
u32 DetectClashForOneGroup(i16 layer, u16 g, u16 from, u16 to, HBondRecord **append, u16 *stored,
                           i16 *score);
// The same over the candidate groups of a spatial index (null: every group).
u32 DetectClashForOneGroupIndexed(i16 layer, u16 g, u16 from, u16 to, HBondRecord **append,
                                  u16 *stored, i16 *score, const GroupGrid *grid);
// Selects the clashing groups of the layer (and stores the contacts when asked);
// 1 when not all contacts could be stored, else 0.
u32 SelectClashes(i16 layer, u8 storeContacts, u8 clearListFirst, u8 backboneOnly);
// The plain search of SelectClashes, without the spatial index (for comparisons).
u32 SelectClashesPlain(i16 layer, u8 storeContacts, u8 clearListFirst, u8 backboneOnly);
// One group's clashes by class: ('b','b'), ('s','s'), ('b','s'), ('s','b'), ('S','S')
// disulfide contacts, anything else the clashes with a group that is not an amino acid.
i32 GetClashCountOfGroup(i16 layer, u16 g, u8 klass, u8 partnerClass);
// Zeroes and fills the nine counters of the clashes between the selected and the
// unselected groups of a layer.
void GetClashesOfSelectedAgainstNonSelected(i16 layer, u32 *bb, u32 *bs, u32 *ss, u32 *hh, u32 *SS,
                                            u32 *bDNAb, u32 *bDNAs, u32 *sDNAb, u32 *sDNAs);
// Translation scan of the selection with a table of clash counts written to path (through a
// temporary file that replaces it only when the whole scan was written). Returns 0 done,
// 1 the file cannot be written (said, the old one kept), 2 a step is not positive, 3 stopped
// by Esc (said) or a quit signal (noted), the old file kept.
i32 DoDock(u16 layer, u16 g1, u16 g2, u16 g3, u16 g4, f64 xFrom, f64 yFrom, f64 zFrom, f64 xTo,
           f64 yTo, f64 zTo, f64 xStep, f64 yStep, f64 zStep, i32 minSum, i32 maxSum, f64 tolerance,
           const char *path);

} // namespace ormex
