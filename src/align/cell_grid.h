// Points in cubic cells of a given width, for the searches of the points closer than that
// width to a place: every such point lies in the place's cell or one of its 26 neighbours.
// The cells are one flat list sorted by cell key, looked up by binary search (no hashing);
// the three cells along z of one column have consecutive keys, so a look-up costs nine
// searches.
#pragma once
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "model/hbond_grid.h"
#include "platform/types.h"

namespace ormex {

class CellGrid {
  public:
    CellGrid() = default;
    explicit CellGrid(f64 width) : width_(width) {}

    // Adds point p under index; Sort must follow the last Add before any look-up.
    void Add(const f64 *p, u32 index) { cells_.push_back({Key(Cell(p)), index}); }
    void Sort() { std::sort(cells_.begin(), cells_.end()); }

    // Calls fn(index) for every point in p's cell and the 26 around it (a superset of the
    // points closer than the width), in no particular order.
    template <class Fn> void ForNear(const f64 *p, Fn &&fn) const {
        const CellIndex c = Cell(p);
        for (i64 dx = -1; dx <= 1; ++dx)
            for (i64 dy = -1; dy <= 1; ++dy) {
                const u64 first = Key({c[0] + dx, c[1] + dy, c[2] - 1}), last = first + 2;
                auto it =
                    std::lower_bound(cells_.begin(), cells_.end(), std::pair<u64, u32>{first, 0});
                for (; it != cells_.end() && it->first <= last; ++it)
                    fn(it->second);
            }
    }

  private:
    // The cells and keys of the groups' grid (model/hbond_grid.h): cell numbers saturate so
    // that neighbours stay within one cell of each other and z - 1 and z + 1 stay inside the
    // key's 21 bits; the cells of one (x, y) column have consecutive keys.
    using CellIndex = std::array<long long, 3>;
    CellIndex Cell(const f64 *p) const {
        return {GridCellOf(p[0], width_), GridCellOf(p[1], width_), GridCellOf(p[2], width_)};
    }
    static u64 Key(const CellIndex &c) { return static_cast<u64>(GridCellKey(c[0], c[1], c[2])); }
    f64 width_ = 1.0;
    std::vector<std::pair<u64, u32>> cells_; // (cell key, index), sorted
};

} // namespace ormex
