// The non-bonded pair pass of an energy evaluation: the atoms of the groups that have a
// topology with their parameter rows, the pair parameter tables, the exclusion cursor and
// the neighbour marks of the group-based cut-off (found through a cell grid, which gives
// the same marks as comparing every pair of heavy atoms).
#pragma once
#include <cmath>
#include <cstddef>
#include <vector>

#include "energy/energy_params.h"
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

// The pair terms of one atom a with n partners, side by side (structure of arrays, so that
// the compiler vectorises the loop): for pair k, the partner's coordinates bx, by, bz, the
// parameters c6, c12 and the charge product qq. Writes the separation a - b (dx, dy, dz), the
// Lennard-Jones energy lj, the Coulomb energy cl (0 without coulomb) and the force factor f
// (the force on a is f times the separation, on b its opposite): each value the very one
// PairTerm gives, operation for operation.
void NonBondedPairKernel(const f64 a[3], const f64 *bx, const f64 *by, const f64 *bz, const f64 *c6,
                         const f64 *c12, const f64 *qq, std::size_t n, bool coulomb, f64 *dx,
                         f64 *dy, f64 *dz, f64 *lj, f64 *cl, f64 *f);

class NonBondedPass {
  public:
    // Needs both non-bonded tables loaded. A pass kept across evaluations (see Refresh)
    // lists once, for each centre, the groups that lie within the cut-off plus a skin, and
    // takes each evaluation's neighbour marks from those lists until an atom has moved
    // further than the skin.
    explicit NonBondedPass(i16 layer, bool kept = false);
    // Whether the pass still describes the layer: the same groups with the same atom arrays,
    // slot counts and topologies, and the same parameter tables. Charges and types are read
    // when the pass is made: a pass is kept only while nothing but coordinates changes (the
    // steps of one minimisation).
    bool StillFor(i16 layer) const;
    // Before an evaluation with a kept pass: atoms without coordinates are left out as they
    // are now, and the lists are made again when an atom has moved further than the skin
    // or an atom has lost or gained its coordinates. The marks, the pairs and their order
    // are those of a new pass.
    void Refresh();
    // Marks the groups having a heavy atom within `cutoff` Å of a heavy atom of u. The
    // marks are symmetric: v is marked for u exactly when u is marked for v.
    void MarkNeighbours(u16 u, f64 cutoff);
    // The groups MarkNeighbours marked last, increasing.
    const std::vector<u32> &marked() const { return marked_; }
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
    // What the pass was made from, for StillFor.
    struct Seen {
        const GroupRecord *group;
        const AtomRecord *atoms;
        u32 slots, count;
        u16 topology;
    };
    std::vector<Seen> seen_;
    const NonBondedParam *params_ = nullptr;
    const i16 *selection_ = nullptr;
    // The heavy atoms in the 27 cells around p (the grid's cells are at least the reach of
    // the query wide).
    template <class Fn> void ForEachNearCell(const f64 *p, Fn fn) const {
        i32 c[3];
        for (int d = 0; d < 3; ++d)
            c[d] = static_cast<i32>(std::floor((p[d] - origin_[d]) / cell_));
        for (i32 a = c[0] - 1; a <= c[0] + 1; ++a) {
            if (a < 0 || a >= dims_[0]) continue;
            for (i32 b = c[1] - 1; b <= c[1] + 1; ++b) {
                if (b < 0 || b >= dims_[1]) continue;
                for (i32 e = c[2] - 1; e <= c[2] + 1; ++e) {
                    if (e < 0 || e >= dims_[2]) continue;
                    const std::size_t cell =
                        (static_cast<std::size_t>(a) * dims_[1] + b) * dims_[2] + e;
                    for (u32 k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k)
                        fn(heavy_[cellAtoms_[k]]);
                }
            }
        }
    }
    // A kept pass (skin_ > 0) keeps, for each centre, the groups within the cut-off plus
    // twice the skin when the lists were made, with their least heavy-atom distance then;
    // the heavy atoms' positions then; the cut-off the lists are for (-1: to be made); the
    // largest move of an atom since. A centre's list is made when it is first asked for,
    // from the positions the atoms had when the lists were made (the same list as making
    // every list then): an evaluation of a few groups (a loop) asks for few lists.
    struct NearGroup {
        u32 group;
        f64 d;
    };
    f64 skin_ = 0;
    std::vector<f64> heavyAt_;
    std::vector<u32> heavyStart_;        // per group, its first entry of heavy_, then the end
    std::vector<u32> nearFrom_, nearTo_; // per centre, its list in near_ (kNotListed: none)
    std::vector<NearGroup> near_;
    std::vector<f64> least_; // per group, scratch of NearList (-1: not reached)
    std::vector<u32> touched_;
    f64 listCut_ = -1;
    f64 moved_ = 0;
    static constexpr u32 kNotListed = 0xFFFFFFFFu;
    void BuildLists(f64 cutoff);
    void NearList(u16 u);
    // The pairs of the atom in hand, gathered for the kernel, and the kernel's results.
    struct PairBlock {
        std::vector<u32> atom;
        std::vector<u16> group;
        std::vector<f64> bx, by, bz, c6, c12, qq;
        std::vector<f64> dx, dy, dz, lj, cl, f;
        void Room(std::size_t want);
    };
    PairBlock block_;
    bool AnyPairWithin(u16 u, u32 v, f64 cut2) const;
};

} // namespace ormex
