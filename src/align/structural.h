// The alignment of two superposed layers read off their coordinates: residues whose alpha
// carbons lie on top of each other are aligned.
#pragma once
#include "platform/types.h"

namespace ormex {

// What DeduceStructuralAlignment answers.
enum : i32 {
    kStructAligned = 0,       // mob holds the columns of the reference residues it lies on
    kStructNotSuperposed = 1, // not a single pair superposes: mob reset to its own order
    kStructCrossing = 2,      // the pairs found cross an earlier pair: mob's columns as before
};

// Gives the residues of mob the columns of the reference residues they superpose on,
// growing runs of superposed residues from the best-superposed pair of neighbours outwards
// (alpha carbons within 2.83 A to start a run, 3.0 A to extend it); the rest of mob is
// placed by completion. The reference's columns are kept (completion may open room in
// every layer). A group is paired only when it is an amino acid with an alpha carbon (atom
// slot 1) at a known position and, on the reference side, a column.
i32 DeduceStructuralAlignment(i16 ref, i16 mob);

// The menu and script command: every layer other than the alignment's reference is given
// the structural alignment onto it; a layer that does not superpose, or whose pairs cross,
// keeps its former columns, with a note. Sets kRedrawAlignment.
void DoDeduceStructuralAlignment();

// Keeps the grid of the reference's alpha carbons across the DeduceStructuralAlignment
// calls made while it lives: a search that fits a moving layer onto a fixed reference many
// times builds the grid once. Each call checks the reference's carbons (where they are held
// and their coordinates) against those the grid was built from and builds it again when
// they differ, so a reference that moved is never looked up in an outdated grid. Scopes
// nest: the outermost one keeps the grid, which is discarded when it ends.
class StructuralGridScope {
  public:
    StructuralGridScope();
    ~StructuralGridScope();
    StructuralGridScope(const StructuralGridScope &) = delete;
    StructuralGridScope &operator=(const StructuralGridScope &) = delete;

  private:
    bool outermost_;
};

// For tests: how many reference grids DeduceStructuralAlignment has built so far, and true
// to make every call build a grid of its own (a kept grid is neither read nor replaced), to
// compare the two.
extern u32 gStructuralGridBuilds;
extern bool gStructuralGridPerFit;

// For tests: true makes every pass of DeduceStructuralAlignment look at every mob residue
// (the search without the heap of best pairs), to compare the two.
extern bool gStructuralScanEveryPass;

} // namespace ormex
