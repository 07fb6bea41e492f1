// A spatial index of the groups of one layer, used by the H-bond, clash, disulfide and
// proximity searches to find, for a query, the groups that can hold an atom within a
// given distance. The searches then run their usual loops over these groups only, in
// increasing group order, so that they find exactly what a loop over every group finds.
//
// Each group is indexed by a reference point (its CA when it has one, else its first
// defined atom) and the radius of the sphere around that point that holds all its
// defined atoms. Undefined slots (any coordinate of magnitude above 9e80) are left out:
// the searches never pair them.
#pragma once
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "model/records.h"
#include "platform/types.h"

namespace ormex {

// The cells of a grid `cell` wide: the cell number of coordinate v on one axis. Numbers
// saturate at +-kGridCellLimit, so coordinates far outside any structure share the
// outermost cells, which keeps the cells around a point a superset of its true neighbours.
constexpr long long kGridCellLimit = (1LL << 20) - 2;
long long GridCellOf(f64 v, f64 cell);
// The key of cell (ix, iy, iz), each number within kGridCellLimit + 1 of 0: 21 bits per
// axis, x highest, so that sorted keys hold the cells of one (x, y) column together in
// increasing z.
long long GridCellKey(long long ix, long long iy, long long iz);

class GroupGrid {
  public:
    // coords(g) gives the slot coordinates of group g; count(g) its slot count.
    struct Source {
        virtual ~Source() = default;
        virtual std::size_t GroupCount() const = 0;
        virtual u16 SlotCount(std::size_t g) const = 0;
        virtual const f64 *Slot(std::size_t g, u16 slot) const = 0;
        // Slot used as reference point when defined (CA of amino acids); 65535: none.
        virtual u16 PreferredReference(std::size_t g) const = 0;
    };

    explicit GroupGrid(f64 cellSize = 8.0) : cell_(cellSize) {}

    void Build(const Source &src);
    // Re-reads one group after its coordinates changed.
    void Update(const Source &src, std::size_t g);

    // Groups (increasing order, no duplicates) that may hold an atom within `cutoff`
    // of the box [lo, hi]. Groups without defined atoms are never returned.
    void Candidates(const f64 lo[3], const f64 hi[3], f64 cutoff, std::vector<u32> &out) const;
    // The same around one point.
    void CandidatesNear(const f64 *p, f64 cutoff, std::vector<u32> &out) const;

    std::size_t Size() const { return entries_.size(); }
    // Radius of group g's sphere around its reference point (0 for groups without any
    // defined atom).
    f64 Radius(std::size_t g) const { return g < entries_.size() ? entries_[g].radius : 0.0; }

  private:
    struct Entry {
        f64 ref[3];
        f64 radius;
        bool defined;
        bool big; // kept in the list searched on every query
        long long key;
    };
    void Place(std::size_t g);
    void Unplace(std::size_t g);
    void Measure(const Source &src, std::size_t g, Entry &e) const;
    long long CellOf(f64 v) const { return GridCellOf(v, cell_); }

    struct CellEntry {
        long long key;
        u32 group;
        bool operator<(const CellEntry &o) const {
            return key != o.key ? key < o.key : group < o.group;
        }
    };
    static constexpr u32 kLeft = 0xFFFFFFFFu; // a sorted entry whose group moved away

    f64 cell_;
    // Groups with a larger radius go to the list searched on every query, so that the
    // cell search can stop at radius + cutoff.
    f64 maxSmallRadius_ = 12.0;
    // The largest radius of the groups in the cells (never lowered by Update): the cell
    // search goes that far around the query, not the whole 12 A.
    f64 smallReach_ = 0.0;
    std::vector<Entry> entries_;
    // The groups placed by Build by cell key (then group), and the groups placed again by
    // Update, by cell.
    std::vector<CellEntry> sorted_;
    std::size_t occupied_ = 0; // cells of sorted_
    std::unordered_map<long long, std::vector<u32>> moved_;
    bool building_ = false;
    std::vector<u32> big_;
};

// The groups of one layer of PDB as a grid source.
struct LayerRecord;
class LayerGridSource : public GroupGrid::Source {
  public:
    explicit LayerGridSource(const LayerRecord &layer) : layer_(layer) {}
    std::size_t GroupCount() const override;
    u16 SlotCount(std::size_t g) const override;
    const f64 *Slot(std::size_t g, u16 slot) const override;
    u16 PreferredReference(std::size_t g) const override;

  private:
    const LayerRecord &layer_;
};

// The box [lo, hi] of the defined slots [first, last) of group g; false when none is defined.
bool DefinedBox(const LayerRecord &layer, u16 g, u16 first, u16 last, f64 lo[3], f64 hi[3]);

// Walks the partner groups j of [from, to) in increasing order: only the candidates (sorted,
// as Candidates gives them) when given, else every group. fn(j) returns false to stop.
template <class Fn> void ForPartners(const std::vector<u32> *candidates, u32 from, u32 to, Fn fn) {
    if (candidates) {
        for (u32 j : *candidates) {
            if (j < from) continue;
            if (j >= to) break;
            if (!fn(j)) return;
        }
        return;
    }
    for (u32 j = from; j < to; ++j)
        if (!fn(j)) return;
}

// Layers of fewer groups are searched without an index: a loop over them all is as fast as
// building one.
constexpr u16 kGridMinGroups = 64;

// Runs search(grid) for a one-off search around one group: with a grid of the layer's
// groups, or with none (a null grid) for a layer of a few groups.
template <class Search> auto WithOneOffGrid(const LayerRecord &layer, Search search) {
    if (!layer.groups || layer.nbGroups < kGridMinGroups) return search(nullptr);
    GroupGrid grid;
    grid.Build(LayerGridSource(layer));
    return search(static_cast<const GroupGrid *>(&grid));
}

// A grid of one layer's groups kept over a job that moves one group at a time (a model
// build places its residues one by one), in place of a grid of the whole layer built for
// every search. While it is open, the searches around one group g of that layer
// (WithGroupGrid) use it after re-reading g, which gives them the grid a one-off build
// would give as long as every other group's entry is current: the searches re-read g again
// when they have moved it (GroupGridMoved), and the job calls Moved for every group it
// changes by other means. The grid is built at the first search; a layer whose group count
// changed meanwhile is searched with one-off grids again. One session at a time.
class LayerGridSession {
  public:
    explicit LayerGridSession(i16 layer);
    ~LayerGridSession();
    LayerGridSession(const LayerGridSession &) = delete;
    LayerGridSession &operator=(const LayerGridSession &) = delete;
    void Moved(u16 g);

    // The open session's grid for this layer with group g re-read; null when there is none
    // (or the layer's groups are too few for a grid).
    static const GroupGrid *For(const LayerRecord &layer, u16 g);
    // Off: every search builds its own grid, as without a session (the tests compare both).
    static void SetEnabled(bool on);

  private:
    friend void GroupGridMoved(const LayerRecord &layer, u16 g);
    // False once the layer's group count changed: the entries no longer name its groups.
    bool Current();

    const LayerRecord &layer_;
    GroupGrid grid_;
    bool built_ = false;
    bool dead_ = false;
    std::size_t groups_ = 0;
    LayerGridSession *outer_ = nullptr;
};

// Re-reads group g in the open session of this layer (nothing when there is none).
void GroupGridMoved(const LayerRecord &layer, u16 g);

// A search around group g: with the open session's grid when there is one, else as
// WithOneOffGrid.
template <class Search> auto WithGroupGrid(const LayerRecord &layer, u16 g, Search search) {
    if (const GroupGrid *grid = LayerGridSession::For(layer, g)) return search(grid);
    return WithOneOffGrid(layer, search);
}

} // namespace ormex
