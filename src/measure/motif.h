// 3D motifs: a small ordered set of residues (or single hetero atoms) tied together by
// distance constraints between named atoms and by sequence-separation constraints, kept in
// "#SEARCH3D" constraint files. This module reads those files, searches loaded layers for
// every match, shows a match, and writes constraint files from distance labels, from
// triplets of selected residues and as numbered motif sets around a central residue.
#pragma once
#include <cstdio>

#include "platform/types.h"

namespace ormex {

constexpr u16 kMotifMaxResidues = 32;   // residues of one motif
constexpr u16 kMotifMaxDistances = 192; // DIST lines taken from one block
constexpr u16 kMotifMaxPerPair = 31;    // DIST lines between one ordered pair of residues
constexpr u16 kMotifNone = 65535;       // no residue, group or atom slot
constexpr u32 kMotifHitLimit = 32;      // hits written per layer before the search stops

// Allowed-mask bits of a motif residue (and motif-word bits of a group).
constexpr u32 kMotifAllKinds = 0x1FFFFFF; // kinds 'A' to 'Y', bit = letter - 'A'
constexpr u32 kMotifHelix = 0x10000000;
constexpr u32 kMotifStrand = 0x20000000;
constexpr u32 kMotifCoil = 0x40000000;
constexpr u32 kMotifStructures = 0x70000000;
constexpr u32 kMotifHeteroAtom = 0x80000000; // an ATMTP residue; a hetero group's word

// One distance constraint, bounds squared (Å²). An end's atom is a slot of the matched
// group (0 N, 1 CA, 2 C, 3 O, 4 and up the side chain) for a residue end, the hetero
// element for a hetero-atom end.
struct MotifDistance {
    f32 minSq;
    f32 optimalSq;
    f32 maxSq;
    u16 fromAtom;
    u16 toAtom;
};

// The constraints from one residue to one other (or the same) residue.
struct MotifPairSlot {
    u16 from;
    u16 to;
    u16 count; // 1 to kMotifMaxPerPair
    MotifDistance distances[32];
};

// One residue of a motif; a table of them is allocated zero-filled by the reader.
struct MotifResidue {
    MotifPairSlot pairs[kMotifMaxDistances];
    u16 pairCount;
    u32 allowed;       // allowed kinds and structures, or exactly kMotifHeteroAtom
    u16 heteroElement; // element of a hetero-atom residue, 0 otherwise
    u16 separationRef; // residue the separation is measured from; kMotifNone: none
    i16 separationMin; // group index of this residue minus that of the reference
    i16 separationMax;
};

// Widening of every distance read (Å), on both sides; settable from scripts as
// "gExtraDistConstraint".
extern f32 gExtraDistContraint;

// Reads one motif block from file, positioned at its header line: 0 when read (*motif is
// a calloc'ed table of *residueCount residues that the caller frees with std::free; the
// file is positioned after the line that ended the separation section), 1 after a message
// (nothing left allocated). hetElements, when given (104 entries, cleared by the caller),
// gets entry 0 and the entry of every hetero-atom element set to 1.
u16 ParseConstraintFile(std::FILE *file, MotifResidue **motif, u16 *residueCount, u16 *hetElements);
// The atom slot of an atom name in the residue kind of one-letter code `code`: 0 to 3 the
// backbone, 4 and up the side chain in template order, 99 when the kind has no such atom.
u16 GetAtmPosFromName(const char *name, char code);

// Searches layer (or every layer with -1) for the motif blocks of motifFile and writes one
// line per hit to results (with the file's header first when writeHeader is set and the
// file holds one plain block). Answers the hits written over layers and blocks (a layer
// stopped at the hit limit counts 33, a layer without memory -1), or -1 when a block is not
// a constraint block. Deselects every group of each layer searched. The search is one long
// job (core/progress.h): Esc or a quit signal ends it, over every layer and block; quitAsked,
// when given, says whether a quit signal did (the results are then cut short).
i32 Search3D(i16 layer, std::FILE *motifFile, std::FILE *results, u8 writeHeader,
             bool *quitAsked = nullptr);
// Shows one hit in its layer: selects the hit groups (and both ends of every constraint)
// and labels each constrained distance; the layer's selection and labels are replaced.
// hitValues holds the atom slot of each hetero-atom residue (kMotifNone for the others).
// Requests no redraw.
void HighlightConstraints(i16 layer, u16 *hitGroups, u16 *hitValues, MotifResidue *motif,
                          u16 residueCount);

// Writes one motif block for the layer's selected groups and distance labels to the path in
// gPathAndFilename: motifNumber 0 a single-motif file, 1 a new multi-motif file with its
// first block, above 1 a block appended to it. tolerance >= 0 widens each label's distance
// by that much (Å), below 0 by that percentage. 0 written, 1 after a message.
u16 GenerateConstraintFile(i16 layer, f32 tolerance, u32 motifNumber);
// One single-motif file per triplet of the layer's selected amino acids, named after the
// base path in gPathAndFilename and the three group indexes; backbone adds N, C and
// cross-backbone constraints. The layer's labels are used up; its selection is kept. When
// the longest of those names is too long for the path buffer, nothing is written
// (FileNameTooLongNote, which names it).
void GenerateConstraints(i16 layer, f32 tolerance, i32 backbone);
// Adds a distance label from atom a to atom b of the layer named in gPickAtom[0] and [1].
void AddConstraint(f64 xa, f64 ya, f64 za, f64 xb, f64 yb, f64 zb, u16 groupA, u16 groupB,
                   u32 slotA, u32 slotB);
// Adds a distance label with the given text between slot slotA of groupA (at a) and slotB
// of groupB (at b) to the layer named in gPickAtom[0] and [1], through those two entries.
void AddMotifLabel(u16 groupA, u16 slotA, const f64 *a, u16 groupB, u16 slotB, const f64 *b,
                   const char *text);
// Prints every distance between atoms of two selected groups of the layer to stdout.
void DumpModelingConstraints(i16 layer);

// Motif sets: every combination of 3, 4, 5 or 6 selected amino acids that holds the
// central group becomes one numbered block of a multi-motif file at gPathAndFilename,
// starting at motifNumber (1 starts the file and the record of written combinations).
// Answer the number after the last block written. A command that would bring the file past
// kMaxMotifSetMotifs motifs is refused with the count before anything is written. The
// blocks of one command are one long job (core/progress.h) written as a whole: Esc, a quit
// signal or a failed write leaves the file as it was before the command, and the number
// given is answered.
constexpr u32 kMaxMotifSetMotifs = 20000;
u32 Generate3Constraints(i16 layer, u16 central, f32 tolerance, i32 backbone, u32 motifNumber);
u32 Generate4Constraints(i16 layer, u16 central, f32 tolerance, i32 backbone, u32 motifNumber);
u32 Generate5Constraints(i16 layer, u16 central, f32 tolerance, i32 backbone, u32 motifNumber);
u32 Generate6Constraints(i16 layer, u16 central, f32 tolerance, i32 backbone, u32 motifNumber);

} // namespace ormex
