// Side chains facing a residue, residues facing another one, and the neighbourhood of the
// selection. None of them sets redraw bits.
#pragma once
#include "platform/types.h"

namespace ormex {

// Replaces the selection of the layer with the amino acids whose CB (CA for glycine) lies
// within maxDist of the reference's CA and inside the cone of half-angle coneAngle / 4
// degrees around its CA->CB axis (a virtual CB for a glycine). Nothing happens when the
// reference is not an amino acid or lacks N, CA, C (and CB unless glycine).
void DoSelectFacingSidechains(i16 layer, u16 group, f64 maxDist, f64 coneAngle);
// Selects the residues that face at least one other residue (gViewSphereRadius,
// gViewConeSection); the marks are also left in the scratch bit 0x10000.
void SelectFacing(i16 layer);
// Adds every group with an atom within radius of an atom of a group selected at the start.
void SelectNeighboursOfSelection(i16 layer, f64 radius);
// The same with side-chain atoms (slots from 4 on) on both sides.
void SelectNeighboursOfSelectedSidechains(i16 layer, f64 radius);

} // namespace ormex
