// Ligand superposition: one hetero group superposed onto a hetero group of another layer
// when their atoms cannot be paired by name, by trying every pair of bonded atom triplets
// of matching elements; the best solutions go to a "#MATCHHET" list in a text window, whose
// lines the text windows apply. The flexible refinement and the pharmacophore matching
// (measure/ligand_torsions.h, measure/pharmacophore.h) reuse the pairing measure.
#pragma once
#include <cstdio>

#include "model/geometry.h"
#include "platform/types.h"

namespace ormex {

// The pairing of two hetero groups as they lie: every moving slot takes the closest free
// reference slot within 1.5 A, a closer moving slot taking a reference slot from a farther
// one, until nothing changes. A pair counts when its moving atom is no hydrogen and its
// reference atom has a known element; the RMS is over the squared distances of all pairs
// (hydrogens included) divided by the counted pairs (100000 when none counts). When given,
// pairPositions (three f64 per pair) and pairSlots receive the reference position and the
// moving slot of each counted pair. Writes "atmcnt=%3d @rms=%5.2f (sameatm_match=%d)" into
// the answer line when a pair counts. Returns the counted pairs (0 for a missing group, and
// after "not enough memory for temp. storage").
u32 EvaluateHetSuperposition(i16 refLayer, u16 refGroup, i16 movLayer, u16 movGroup,
                             f64 *pairPositions, u16 *pairSlots, u32 *count, f32 *rms,
                             u32 *sameElement);

// One line of a "#MATCHHET" list: the matrix maps the moving group's unmoved coordinates
// onto the reference group.
struct HetMatchSolution {
    i32 matched = 0;     // counted pairs (pharmacophore lists: query points)
    i32 sameElement = 0; // pairs of equal elements
    i32 clashScore = 0;  // contacts of the placed group with the reference layer's unselected
                         // groups
    f32 rms = 0;
    Matrix53 matrix{};
};
constexpr u32 kHetSolutionsKept = 63;

// Writes one "RTMAT" line of a "#MATCHHET" list (layer names cut to 31 characters).
void WriteHetMatchLine(std::FILE *f, const HetMatchSolution &s, i16 refLayer, i16 movLayer,
                       u16 refGroup, u16 movGroup);
// A new "#MATCHHET" list, "match<n>.txt" of the temporary folder (its path into path, 1024
// bytes), its first line written; null after "Error: Cannot write temp file.".
std::FILE *CreateHetMatchList(char *path);
// Closes the list and opens it in a text window; false (after the message) when the file
// could not be written whole.
bool FinishHetMatchList(std::FILE *f, const char *path);
// Puts a moved layer back to its loaded coordinates: identity move matrix, flag cleared.
void PutLayerBackUnmoved(i16 layer);

// The superposition of the first selected hetero group of movLayer onto the first selected
// hetero group of refLayer by atom triplets: the best 63 solutions, most pairs and lowest
// RMS first, in a "#MATCHHET" list ("match<n>.txt" of the temporary folder) opened in a
// text window. The moving layer ends at its loaded coordinates. Groups of fewer than 3 or
// more than kMaxHetMatchSlots atom slots are refused with a message. Long searches show the
// progress window; Esc there stops the search and lists what was found. Always 1 (the
// layer fit that called it does nothing more).
constexpr u32 kMaxHetMatchSlots = 200;
u32 FitHetByTriplets(i16 refLayer, i16 movLayer);

// Hands the layer fit (DoMatch) and the magic fit (DoBestMagicFit) their hetero-group
// routines: the triplet superposition and the torsion refinement. The frame calls it at
// start-up.
void InstallLigandMatching();

} // namespace ormex
