// Superpositions of proteins that share no detectable sequence similarity: the search over
// secondary-structure vectors and the iterative alignment of secondary-structure windows.
// Both list their solutions in "match.txt" of the temporary folder, a "#MATCH" list whose
// "RTMAT" lines apply a solution when clicked in its text window:
//   "RTMAT %5d %-8s %-8s %2d %2d " and fifteen "%12.8lf ": the pair count, the first 7
//   characters of the moving and of the reference layer's names, the reference and the
//   moving layer's indices, the moving layer's move matrix row by row.
#pragma once
#include <cstdio>

#include "model/geometry.h"
#include "platform/types.h"

namespace ormex {

// Rebuilds the layer's secondary-structure vectors (at most 256) from the helix and strand
// flags of its groups: a helix of at least 6 residues runs between the means of four
// backbone atoms at each end (points near its axis), a strand of at least 3 residues from
// its first to its last alpha carbon. With selectedOnly an element starts only at a
// selected group. Answers the sum over the vectors of (last - first).
u32 VectorizeProtein(i16 layer, u8 selectedOnly);

// The angle in degrees (0 to 180) between the directions p2 - p1 and p4 - p3.
f32 computeAngle(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2, f64 x3, f64 y3, f64 z3, f64 x4,
                 f64 y4, f64 z4);

// Searches quadruples of secondary-structure elements of the two layers whose directions
// and distances agree, superposes them, polishes the superpositions that pair enough
// residues with the magic fit and lists the best of each in "match.txt", which opens in a
// text window. Answers the number of solutions (0: "Sorry, no matching solution.", or a
// layer with fewer than 3 vectors, without a message). The moving layer is left where the
// last fit put it and both selections as the last count left them.
i32 MatchVectorizedProteins(i16 ref, i16 mob, u8 selectedOnly);

// The iterative structural alignment of gRMSlayer2 onto gRMSlayer1: windows of w residues at
// the start of each strand, then of each helix, of the reference fitted onto windows along
// every element of the same class of the moving layer, each fit refined on the CA pairs
// within the cut-off; every improvement is listed in "match.txt". The best superposition is
// applied, the structural alignment deduced from it and polished with the magic fit;
// residues and rms receive the final pair count and RMS (0 when 2 pairs or fewer lie within
// the cut-off). Answers the best pair count of the window fits (0: none, with "Sorry, no
// matching solution."); the list opens in a text window when it has a line. The reference
// is then coloured by selection; colouring the moving layer by its deviation is left to the
// caller (a colour scheme of the 3D view).
u32 IterativeStructAlignment_Go(u32 w, f32 f, f32 cutoff, u32 *residues, f32 *rms);

// The two passes alone: no list file, no progress window, nothing applied.
void IterativeStructAlignment_Go_Batch(u32 w, f32 f, f32 cutoff);

// Tries the next element of the class (0x800 strand, 0x400 helix) of the reference layer,
// appending its solutions to "match.txt": 1 when an element was tried, 0 when none is left.
u32 IterativeStructAlignment_Next(u32 ssClass, u32 w, u32 *best, u32 *second, f32 f, f32 cutoff);

// Makes the groups start .. start+count-1 of the layer that are amino acids (not the OXT or
// HHT pseudo-groups) its selection; answers their number, or 0 (nothing changed) when the
// window reaches the layer's last group or starts inside an element that ends before it.
i32 ISA_SelectSS(i16 layer, u32 ssClass, i32 start, i32 count);

// State of the iterative alignment (reset by each run).
extern u32 isa_nb_tried;
extern u32 isa_superimpositions;
extern u32 isa_refinements;
extern u32 global_matchres;
extern u32 nbMatchSolutions;

// For both searches: pairs each non-hetero group of mob in order with the nearest unselected
// non-hetero group of ref whose alpha carbon lies closer than cutoff, selecting both, after
// clearing both selections; answers the number of pairs.
u32 CountClosePairs(i16 ref, i16 mob, f64 cutoff);

// Writes one "RTMAT" line with the moving layer's matrix m and flushes the file.
void WriteMatchLine(std::FILE *f, i32 pairs, i16 ref, i16 mob, const Matrix53 &m);

} // namespace ormex
