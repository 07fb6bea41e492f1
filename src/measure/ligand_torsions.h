// Turning the rotatable bonds of a hetero group: the flexible refinement of a superposed
// ligand onto a reference ligand, and a systematic torsion scan under distance restraints.
#pragma once
#include <functional>
#include <vector>

#include "platform/types.h"

namespace ormex {

// One rotatable bond of a group and the slots on atom B's side of it (reached from B through
// the group's bonds without crossing A).
struct RotatableBondRecord {
    u32 slotCount = 0;
    u16 atomA = 0, atomB = 0;
    u32 movingCount = 0;
    bool done = false;
    std::vector<u8> movingMask; // one byte per slot
    std::vector<u8> uniqueMask; // torsion scan: heavy slots moved by no later scanned bond
};

// The rotatable bonds of a hetero group with bonds: a bond whose larger side holds more than
// one and fewer than H - 1 heavy atoms (H the group's heavy atoms), so ring bonds and bonds
// to terminal atoms are left out; with their moving sides. Empty for any other group.
std::vector<RotatableBondRecord> RotatableBonds(i16 layer, u16 group);

// Turns the atoms of a hetero group with bonds that lie beyond the bond a-b (reached from b
// through the group's bonds without crossing a) by radians about the axis a -> b. False,
// with nothing moved, for a group that is not a hetero group or has no bonds, or slots the
// group does not have.
bool TurnHeteroBond(i16 layer, u16 group, u16 a, u16 b, f64 radians);

// Improves the overlap of the first selected group of movLayer (a hetero group with bonds)
// with the first selected group of refLayer by turning one rotatable bond at a time, largest
// side first, to the multiple of 10 degrees that pairs the most atoms (then the lowest RMS;
// EvaluateHetSuperposition), the smaller side of the bond turning. A bond is turned only when
// both its atoms lie within 0.5 A of an atom of the reference group. Passes repeat while a
// bond changed (at most 100). The answer line shows the last pairing; no undo, no redraw.
void RefineHetFitByTorsions(i16 refLayer, i16 movLayer);

// A restraint of the torsion scan between an atom of the scanned group and any atom:
// tested after the bond of its level is set (level -1: a clash restraint, tested at every
// level against the atoms only that level's bond moves, failing closer than sqrt(min2)).
struct TorsionScanRestraint {
    i32 level = 0;
    f64 min2 = 0, max2 = 0; // squared distances, A^2
    u16 slot = 0;           // atom of the scanned group (not used by clash restraints)
    i16 otherLayer = 0;
    u16 otherGroup = 0;
    u16 otherSlot = 0;
};

// Steps up to four rotatable bonds of the group (given as atom pairs, atom B's side moving)
// through full turns in steps of stepDegrees, nested in order, and calls hit with the angles
// at which the bonds stand whenever every restraint holds; a level whose restraints fail is
// stepped on without entering the next one. Every bond is back at its start at the end. The
// number of hits; 0 and nothing turned when a bond is not a bond of the group.
u32 ScanTorsions(i16 layer, u16 group, const std::vector<std::pair<u16, u16>> &bonds,
                 const std::vector<TorsionScanRestraint> &restraints, u32 stepDegrees,
                 const std::function<void(const std::vector<u32> &angles)> &hit);

// The torsion scan with the fixed settings of one study: the bonds C1-C2, C6-C8, C12-N2 and
// N2-C14 of the group, restrained against GLU 303 and ALA 33 of chain A of layer 1. Each hit
// logs its four angles to "log.txt" and writes the layer to "hit<n>.pdb", both in the
// temporary folder. Missing bonds are named in a message and the scan runs on the others.
void DoSampleSpace(i16 layer, u16 group);

} // namespace ormex
