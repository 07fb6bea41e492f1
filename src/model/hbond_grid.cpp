// Spatial index of the groups of a layer (see hbond_grid.h).
#include "model/hbond_grid.h"

#include <algorithm>
#include <cmath>

#include "model/records.h"

namespace ormex {

long long GridCellOf(f64 v, f64 cell) {
    const f64 c = std::floor(v / cell);
    if (c > static_cast<f64>(kGridCellLimit)) return kGridCellLimit;
    if (c < -static_cast<f64>(kGridCellLimit)) return -kGridCellLimit;
    return static_cast<long long>(c);
}

long long GridCellKey(long long ix, long long iy, long long iz) {
    const long long off = 1LL << 20;
    return ((ix + off) << 42) | ((iy + off) << 21) | (iz + off);
}

void GroupGrid::Measure(const Source &src, std::size_t g, Entry &e) const {
    e.defined = false;
    e.radius = 0.0;
    u16 n = src.SlotCount(g);
    const f64 *ref = nullptr;
    u16 pref = src.PreferredReference(g);
    if (pref < n && !IsUndefinedCoord(src.Slot(g, pref))) ref = src.Slot(g, pref);
    for (u16 s = 0; s < n && !ref; ++s)
        if (!IsUndefinedCoord(src.Slot(g, s))) ref = src.Slot(g, s);
    if (!ref) return;
    e.defined = true;
    for (int k = 0; k < 3; ++k)
        e.ref[k] = ref[k];
    f64 r2 = 0.0;
    for (u16 s = 0; s < n; ++s) {
        const f64 *p = src.Slot(g, s);
        if (IsUndefinedCoord(p)) continue;
        f64 dx = p[0] - e.ref[0], dy = p[1] - e.ref[1], dz = p[2] - e.ref[2];
        r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
    }
    // A little slack covers rounding in the distance tests of the searches.
    e.radius = std::sqrt(r2) + 1e-6;
}

void GroupGrid::Place(std::size_t g) {
    Entry &e = entries_[g];
    if (!e.defined) return;
    e.big = e.radius > maxSmallRadius_;
    if (e.big) {
        big_.insert(std::lower_bound(big_.begin(), big_.end(), static_cast<u32>(g)),
                    static_cast<u32>(g));
        return;
    }
    e.key = GridCellKey(CellOf(e.ref[0]), CellOf(e.ref[1]), CellOf(e.ref[2]));
    smallReach_ = std::max(smallReach_, e.radius);
    // Groups placed by Build go to the sorted cells; a group placed again by Update goes to
    // the map of moved groups.
    if (building_)
        sorted_.push_back({e.key, static_cast<u32>(g)});
    else
        moved_[e.key].push_back(static_cast<u32>(g));
}

void GroupGrid::Unplace(std::size_t g) {
    Entry &e = entries_[g];
    if (!e.defined) return;
    if (e.big) {
        auto it = std::lower_bound(big_.begin(), big_.end(), static_cast<u32>(g));
        if (it != big_.end() && *it == g) big_.erase(it);
        return;
    }
    auto c = moved_.find(e.key);
    if (c != moved_.end()) {
        auto &v = c->second;
        const auto before = v.size();
        v.erase(std::remove(v.begin(), v.end(), static_cast<u32>(g)), v.end());
        const bool found = v.size() != before;
        if (v.empty()) moved_.erase(c);
        if (found) return;
    }
    // In the sorted cells: marked as left (the searches skip it) rather than erased.
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), CellEntry{e.key, 0});
    for (; it != sorted_.end() && it->key == e.key; ++it)
        if (it->group == g) it->group = kLeft;
}

void GroupGrid::Build(const Source &src) {
    entries_.assign(src.GroupCount(), Entry{});
    sorted_.clear();
    moved_.clear();
    big_.clear();
    smallReach_ = 0.0;
    building_ = true;
    for (std::size_t g = 0; g < entries_.size(); ++g) {
        Measure(src, g, entries_[g]);
        Place(g);
    }
    building_ = false;
    std::sort(sorted_.begin(), sorted_.end());
    occupied_ = 0;
    for (std::size_t k = 0; k < sorted_.size(); ++k)
        if (k == 0 || sorted_[k].key != sorted_[k - 1].key) ++occupied_;
}

void GroupGrid::Update(const Source &src, std::size_t g) {
    if (g >= entries_.size()) return;
    Entry fresh;
    Measure(src, g, fresh);
    Entry &e = entries_[g];
    if (e.defined && fresh.defined && !e.big && fresh.radius <= maxSmallRadius_ &&
        GridCellKey(CellOf(fresh.ref[0]), CellOf(fresh.ref[1]), CellOf(fresh.ref[2])) == e.key) {
        // Still in its cell (a side chain rebuilt about the same CA): the group stays where it
        // is listed and only its sphere changes. Moving it to the map of moved groups would
        // make every later search look at it, and a pass that updates every group quadratic.
        for (int k = 0; k < 3; ++k)
            e.ref[k] = fresh.ref[k];
        e.radius = fresh.radius;
        smallReach_ = std::max(smallReach_, e.radius);
        return;
    }
    Unplace(g);
    Measure(src, g, entries_[g]);
    Place(g);
}

void GroupGrid::Candidates(const f64 lo[3], const f64 hi[3], f64 cutoff,
                           std::vector<u32> &out) const {
    out.clear();
    if (!(cutoff >= 0.0)) cutoff = 0.0;
    auto nearBox = [&](const Entry &e) {
        f64 d2 = 0.0;
        for (int k = 0; k < 3; ++k) {
            f64 d = 0.0;
            if (e.ref[k] < lo[k])
                d = lo[k] - e.ref[k];
            else if (e.ref[k] > hi[k])
                d = e.ref[k] - hi[k];
            d2 += d * d;
        }
        f64 reach = e.radius + cutoff + 1e-6;
        return d2 <= reach * reach;
    };
    auto consider = [&](u32 g) {
        if (g != kLeft && nearBox(entries_[g])) out.push_back(g);
    };
    const f64 reach = smallReach_ + cutoff + 1e-6;
    long long c0[3], c1[3];
    for (int k = 0; k < 3; ++k) {
        c0[k] = CellOf(lo[k] - reach);
        c1[k] = CellOf(hi[k] + reach);
    }
    const long long columns = (c1[0] - c0[0] + 1) * (c1[1] - c0[1] + 1);
    if (columns > static_cast<long long>(occupied_)) {
        // A box wider than the structure: look at every group instead.
        for (const CellEntry &c : sorted_)
            consider(c.group);
    } else {
        // The cells of one (x, y) column are consecutive in the sorted order, z increasing.
        for (long long ix = c0[0]; ix <= c1[0]; ++ix)
            for (long long iy = c0[1]; iy <= c1[1]; ++iy) {
                const long long last = GridCellKey(ix, iy, c1[2]);
                auto it = std::lower_bound(sorted_.begin(), sorted_.end(),
                                           CellEntry{GridCellKey(ix, iy, c0[2]), 0});
                for (; it != sorted_.end() && it->key <= last; ++it)
                    consider(it->group);
            }
    }
    // The moved groups: those of the cells in range, looked up one cell at a time when the
    // range has fewer cells than the map holds (a job that moves most groups of a layer one
    // by one would otherwise look at all of them on every search), else all of them.
    const f64 cellsInRange = static_cast<f64>(c1[0] - c0[0] + 1) *
                             static_cast<f64>(c1[1] - c0[1] + 1) *
                             static_cast<f64>(c1[2] - c0[2] + 1);
    if (cellsInRange < static_cast<f64>(moved_.size())) {
        for (long long ix = c0[0]; ix <= c1[0]; ++ix)
            for (long long iy = c0[1]; iy <= c1[1]; ++iy)
                for (long long iz = c0[2]; iz <= c1[2]; ++iz) {
                    const auto c = moved_.find(GridCellKey(ix, iy, iz));
                    if (c == moved_.end()) continue;
                    for (u32 g : c->second)
                        consider(g);
                }
    } else {
        for (const auto &[key, groups] : moved_)
            for (u32 g : groups)
                consider(g);
    }
    for (u32 g : big_)
        if (nearBox(entries_[g])) out.push_back(g);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void GroupGrid::CandidatesNear(const f64 *p, f64 cutoff, std::vector<u32> &out) const {
    Candidates(p, p, cutoff, out);
}

std::size_t LayerGridSource::GroupCount() const {
    return layer_.groups ? layer_.nbGroups : 0;
}

u16 LayerGridSource::SlotCount(std::size_t g) const {
    const GroupRecord *gr = layer_.groups[g];
    return gr ? gr->atomCount : 0;
}

const f64 *LayerGridSource::Slot(std::size_t g, u16 slot) const {
    return layer_.groups[g]->coords()[slot];
}

u16 LayerGridSource::PreferredReference(std::size_t g) const {
    const GroupRecord *gr = layer_.groups[g];
    return (gr && IsAminoAcidKind(gr->kind)) ? 1 : 65535;
}

bool DefinedBox(const LayerRecord &layer, u16 g, u16 first, u16 last, f64 lo[3], f64 hi[3]) {
    const GroupRecord *gr = layer.groups[g];
    if (!gr) return false;
    if (last > gr->atomCount) last = gr->atomCount;
    bool any = false;
    for (u16 s = first; s < last; ++s) {
        const f64 *p = gr->coords()[s];
        if (IsUndefinedCoord(p)) continue;
        for (int k = 0; k < 3; ++k) {
            if (!any || p[k] < lo[k]) lo[k] = p[k];
            if (!any || p[k] > hi[k]) hi[k] = p[k];
        }
        any = true;
    }
    return any;
}

namespace {
LayerGridSession *gOpenSession = nullptr;
bool gSessionsEnabled = true;
} // namespace

void LayerGridSession::SetEnabled(bool on) {
    gSessionsEnabled = on;
}

LayerGridSession::LayerGridSession(i16 layer) : layer_(PDB[layer]), outer_(gOpenSession) {
    gOpenSession = this;
}

LayerGridSession::~LayerGridSession() {
    gOpenSession = outer_;
}

bool LayerGridSession::Current() {
    if (built_ && (!layer_.groups || layer_.nbGroups != groups_)) dead_ = true;
    return !dead_;
}

void LayerGridSession::Moved(u16 g) {
    if (built_ && Current() && g < groups_) grid_.Update(LayerGridSource(layer_), g);
}

const GroupGrid *LayerGridSession::For(const LayerRecord &layer, u16 g) {
    LayerGridSession *s = gOpenSession;
    if (!gSessionsEnabled || !s || &s->layer_ != &layer || !layer.groups ||
        layer.nbGroups < kGridMinGroups || !s->Current())
        return nullptr;
    if (!s->built_) {
        s->grid_.Build(LayerGridSource(layer));
        s->groups_ = layer.nbGroups;
        s->built_ = true;
    } else {
        s->Moved(g);
    }
    return &s->grid_;
}

void GroupGridMoved(const LayerRecord &layer, u16 g) {
    if (gOpenSession && &gOpenSession->layer_ == &layer) gOpenSession->Moved(g);
}

} // namespace ormex
