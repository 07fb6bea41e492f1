// Secondary structure of the amino acids of a layer: helix and strand as bits 0x400 and
// 0x800 of the group flag word (coil is neither), computed from the backbone geometry
// (DetectSS), set by hand for the selected residues (DoAssignType), and a prediction read
// from a text file into the groups' predicted word (loadedSS), which the computation never
// touches and which can be compared with the current assignment.
//
// None of these set redraw bits: callers redraw.
#pragma once
#include <string>

#include "platform/types.h"

namespace ormex {

// Rewrites bits 0x1C00 of the flag word of every group of the layer from the backbone
// geometry: helix from backbone torsions and i -> i+4 O...N contacts, strand from the
// O...N contacts of parallel and antiparallel ladders, then clean-up passes.
void DetectSS(i16 layer);

// The torsion tests of DetectSS (degrees): a residue is a helix candidate with
// -110 < phi < -20 and -80 < psi < 15 (strict); inside a helix it stays helix with
// -120 <= phi <= 0 and -100 <= psi <= -10 (inclusive). 999.999 (no torsion) fails both.
bool HelixCandidateTorsions(f64 phi, f64 psi);
bool HelixInteriorTorsions(f64 phi, f64 psi);

// Hand assignment: every selected amino acid of the layer becomes helix (kind 0), strand
// (kind 1) or coil (any other kind).
void DoAssignType(i16 layer, u16 kind);

// Reads a prediction (one letter per residue, an optional '>' title line) into the
// predicted word of the layer's amino acids and sets layer flag 0x2000000. 0 loaded;
// 1 the file cannot be read or holds no prediction (*why, when given, says which). Warns
// when letters are left over and when characters were not understood.
u32 DoLoadSSpredIntoLayer(const char *path, i16 layer, std::string *why = nullptr);
// The same, and a failure is said: "No secondary-structure prediction could be read from
// PATH: REASON." (the Load Sec. Struct. Pred. items and the script's open ss).
u32 LoadSSPredictionOrSay(const char *path, i16 layer);
// The same on a text in memory (length bytes).
void LoadSSpredIntoLayer(i16 layer, const char *text, u32 length);

// Selects exactly the amino acids (terminal pseudo-groups apart) whose prediction differs
// from their current class; every other group of the layer is deselected.
void DoSelectSSpredDifference(i16 layer);

} // namespace ormex
