// Points in cubic cells of a given width, for the searches of the points closer than that
// width to a place: every such point lies in the place's cell or one of its 26 neighbours.
// The cells are one flat list sorted by cell key, looked up by binary search (no hashing);
// the three cells along z of one column have consecutive keys, so a look-up costs nine
// searches.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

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
    // Cells beyond this (3,000 km at 2.8 A) share one: clamping keeps neighbours within one
    // cell of each other, and keeps z - 1 and z + 1 inside the key's 21 bits.
    static constexpr i64 kClamp = (i64{1} << 20) - 2;
    using CellIndex = std::array<i64, 3>;
    CellIndex Cell(const f64 *p) const {
        CellIndex c;
        for (int k = 0; k < 3; ++k) {
            const f64 v = std::floor(p[k] / width_);
            c[k] = v > kClamp ? kClamp : v < -kClamp ? -kClamp : static_cast<i64>(v);
        }
        return c;
    }
    static u64 Key(const CellIndex &c) {
        u64 key = 0;
        for (int k = 0; k < 3; ++k)
            key = (key << 21) | static_cast<u64>(c[k] + (i64{1} << 20));
        return key;
    }
    f64 width_ = 1.0;
    std::vector<std::pair<u64, u32>> cells_; // (cell key, index), sorted
};

} // namespace ormex
