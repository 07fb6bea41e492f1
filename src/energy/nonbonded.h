// The non-bonded pair pass of an energy evaluation: the atoms of the groups that have a
// topology with their parameter rows, the pair parameter tables, the exclusion cursor and
// the neighbour marks of the group-based cut-off (found through a cell grid, which gives
// the same marks as comparing every pair of heavy atoms).
#pragma once
#include <vector>

#include "model/records.h"

namespace ormex {

struct NbAtom {
    const f64 *x;
    f64 *f;
    const ExclusionEntry *excl;
    i32 row; // 0-based row of NonBondedParams; -1 outside the table
    f64 q;
    u16 group;
    u16 slot;
    bool skip; // no coordinates or no parameters: left out
};

class NonBondedPass {
  public:
    // Needs both non-bonded tables loaded.
    explicit NonBondedPass(i16 layer);
    // Marks the groups having a heavy atom within `cutoff` Å of a heavy atom of u.
    void MarkNeighbours(u16 u, f64 cutoff);
    // The pairs of centre u: Lennard-Jones returned, Coulomb into *coulomb.
    f64 Centre(u16 u, u16 first, u16 end, bool useMarks, bool coulomb, f64 *coulombOut,
               f32 *ljPerGroup, f32 *coulombPerGroup);
    // Atoms left out for a type outside the parameter table.
    u32 badTypes() const { return badTypes_; }
    const NbAtom *firstBadType() const { return firstBad_; }

  private:
    i16 layer_;
    std::vector<NbAtom> atoms_;
    std::vector<u32> start_; // per group, then the end
    std::vector<u8> hasTopology_;
    std::vector<u8> marks_;
    std::vector<u32> marked_;     // the groups whose mark is set, increasing
    u32 n_ = 0;                   // parameter rows
    std::vector<f64> c6_, c12_;   // normal pairs, n x n
    std::vector<f64> cs6_, cs12_; // third-neighbour factors per row
    u32 badTypes_ = 0;
    const NbAtom *firstBad_ = nullptr;
    // Cell grid of heavy atoms for the neighbour marks.
    f64 gridCell_ = 0; // the cut-off the grid was built for
    f64 cell_ = 0;     // its cell width: at least the cut-off
    f64 origin_[3] = {0, 0, 0};
    i32 dims_[3] = {0, 0, 0};
    std::vector<u32> cellStart_;
    std::vector<u32> cellAtoms_; // heavy atom positions sorted by cell: index into heavy_
    struct Heavy {
        const f64 *x;
        u16 group;
    };
    std::vector<Heavy> heavy_;
    void BuildGrid(f64 cutoff);
};

} // namespace ormex
