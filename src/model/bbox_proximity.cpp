// Proximity selections: groups near the selection, contacts between chains and between
// layers. A spatial index of each layer gives the groups that can hold an atom within the
// radius; the usual comparisons then run on those groups only, in index order, so the
// marks (and the count of marked layer pairs) are those of the comparison of every pair.
// Undefined atoms are never in contact.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/alerts.h"
#include "core/progress.h"
#include "core/ui_services.h"
#include "model/bbox.h"
#include "model/hbond_grid.h"
#include "model/pdb_support.h"
#include "model/records.h"
#include "model/selection.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

// Marks groups by the distance between their atoms, in three searches that share one course. Each
// clears the flags its action replaces, takes the box of a group's defined atoms, gets the
// candidates of a layer from LayerCandidates and settles each candidate by comparing atoms. The
// button number decides which flags are cleared and set, and those flags on the group records are
// the real result. Coordinates are read but not changed, so an index built during a search holds
// to its end.
bool gProximityUsesIndex = true;

namespace {

// Buttons 0 and 1 set both shown bits, buttons 2 and 3 the selection bit.
u32 ActionBits(i16 button) {
    return (button >= 2) ? kGroupSelected : (kGroupShown | kGroupSideChainShown);
}

// Only the "only" actions clear anything: button 1 the shown flag, button 2 the selection. Buttons
// 0 and 3 add to what is there, so they pass through untouched.
void ClearForAction(i16 button, i16 first, i16 last) {
    if (button == 1)
        AndAttributeFlag(first, last, ~static_cast<u32>(kGroupShown));
    else if (button == 2)
        AndAttributeFlag(first, last, ~static_cast<u32>(kGroupSelected));
}

// Candidate groups of one layer for a query box; every group when the index is off.
class LayerCandidates {
  public:
    // The grid is built only if gProximityUsesIndex is set at this moment, and Near reads the
    // setting again, so it must not change while an object is in use.
    explicit LayerCandidates(i16 layer) : layer_(layer) {
        if (gProximityUsesIndex) grid_.Build(LayerGridSource(PDB[layer]));
    }
    // The answer is a superset that the caller still has to test atom by atom. It refers to out_,
    // which the next call on the same object overwrites.
    const std::vector<u32> &Near(const f64 lo[3], const f64 hi[3], f64 cutoff) {
        out_.clear();
        if (gProximityUsesIndex) {
            grid_.Candidates(lo, hi, cutoff, out_);
        } else {
            for (u32 g = 0; g < PDB[layer_].nbGroups; ++g)
                out_.push_back(g);
        }
        return out_;
    }

  private:
    i16 layer_;
    GroupGrid grid_;
    std::vector<u32> out_;
};

// Compares the atoms of two groups in slot order: 1 when a pair is within r2, 0 when a
// pair lies beyond giveUp2 first (or none is within r2). Pairs with an undefined atom are
// passed over.
int Contact(const GroupRecord *g, const GroupRecord *h, f64 r2, f64 giveUp2) {
    for (u16 a = 0; a < g->atomCount; ++a) {
        const f64 *pa = g->coords()[a];
        if (IsUndefinedCoord(pa)) continue;
        for (u16 b = 0; b < h->atomCount; ++b) {
            const f64 *pb = h->coords()[b];
            if (IsUndefinedCoord(pb)) continue;
            const f64 d2 = Dist2(pa, pb);
            // The first pair beyond the limit decides for the whole pair of groups, so slot order
            // matters. With a radius of 4 the callers' usual limit is (4 + 16) squared = 400, that
            // is 20 A.
            if (d2 > giveUp2) return 0;
            if (d2 <= r2) return 1;
        }
    }
    return 0;
}

} // namespace

i32 DisplayGroupRadius(u32 options) {
    if ((options & 0x1) && GetReal(0) != 0) return 1;
    const f64 r = gViewSphereRadius;
    const f64 r2 = r * r;
    const i16 cur = currentControlLayer;
    if (cur < 0 || cur > nbLayer) return 1;
    const i16 first = gLastGetRealActForAllLayers ? 0 : cur;
    const i16 last = gLastGetRealActForAllLayers ? nbLayer : cur;
    LayerRecord &C = PDB[cur];
    // The selection is copied to the saved bit before any flag changes. Button 2 is about to clear
    // the selection, and groups marked during the search must not become sources themselves.
    for (u32 g = 0; C.groups && g < C.nbGroups; ++g) {
        GroupRecord *G = C.groups[g];
        if (G->flags & kGroupSelected)
            G->flags |= kGroupSavedSelection;
        else
            G->flags &= ~static_cast<u32>(kGroupSavedSelection);
    }
    ClearForAction(gLastGetRealButtonState, first, last);
    if (!C.groups || C.nbGroups == 0) return 1;
    const bool sideOnly = options & 0x2;
    const bool show = gLastGetRealButtonState <= 1;
    const u32 bits = ActionBits(gLastGetRealButtonState);
    std::vector<std::unique_ptr<LayerCandidates>> index;
    // One index per layer, built before the loop over the sources and reused for each of them; the
    // entry of layer l is at l - first.
    for (i16 l = first; l <= last; ++l)
        index.push_back(std::make_unique<LayerCandidates>(l));
    bool marked = false;
    for (u32 c = 0; c < C.nbGroups; ++c) {
        const GroupRecord *G = C.groups[c];
        if (!(G->flags & kGroupSavedSelection)) continue;
        if (sideOnly && !IsAminoAcidKind(G->kind)) continue;
        // Slots 0 to 3 hold the backbone of an amino acid, so side chains start at slot 4.
        const u16 from = sideOnly ? 4 : 0;
        f64 lo[3], hi[3];
        if (!DefinedBox(C, static_cast<u16>(c), from, G->atomCount, lo, hi)) continue;
        for (i16 l = first; l <= last; ++l) {
            LayerRecord &L = PDB[l];
            if (!L.groups) continue;
            for (u32 h : index[static_cast<size_t>(l - first)]->Near(lo, hi, r)) {
                GroupRecord *H = L.groups[h];
                // A group passed over here does not count as marked, so the answer can be 1
                // although shown groups lie within the radius.
                if (show && (H->flags & 0x3) == 0x3) continue;
                if (sideOnly && !IsAminoAcidKind(H->kind)) continue;
                bool hit = false;
                for (u16 a = from; a < G->atomCount && !hit; ++a) {
                    const f64 *pa = G->coords()[a];
                    if (IsUndefinedCoord(pa)) continue;
                    for (u16 b = sideOnly ? 4 : 0; b < H->atomCount; ++b) {
                        const f64 *pb = H->coords()[b];
                        // A source group is also its own candidate in its own layer, at distance
                        // 0. That is how compared sources stay selected after button 2 has cleared
                        // the selection.
                        if (!IsUndefinedCoord(pb) && Dist2(pa, pb) <= r2) {
                            hit = true;
                            break;
                        }
                    }
                }
                if (hit) {
                    H->flags |= bits;
                    marked = true;
                }
            }
        }
    }
    return marked ? 0 : 1;
}

i32 DoSelectClose2OtherChain(u8 ask) {
    if (ask && GetReal(0) != 0) return 1;
    const f64 r = gViewSphereRadius;
    const f64 r2 = r * r;
    const f64 giveUp2 = (r + 16.0) * (r + 16.0);
    const i16 cur = currentControlLayer;
    const i16 first = gLastGetRealActForAllLayers ? 0 : cur;
    const i16 last = gLastGetRealActForAllLayers ? nbLayer : cur;
    // Tested before the flags are cleared, so a current layer out of range leaves everything as it
    // was.
    if (first < 0 || last > nbLayer) return 1;
    ClearForAction(gLastGetRealButtonState, first, last);
    const u32 bits = ActionBits(gLastGetRealButtonState);
    bool marked = false;
    for (i16 l = first; l <= last; ++l) {
        LayerRecord &L = PDB[l];
        if (!L.groups) continue;
        LayerCandidates index(l);
        for (u32 i = 0; i < L.nbGroups; ++i) {
            GroupRecord *I = L.groups[i];
            if (I->kind == kKindHetero) continue;
            f64 lo[3], hi[3];
            if (!DefinedBox(L, static_cast<u16>(i), 0, I->atomCount, lo, hi)) continue;
            for (u32 j : index.Near(lo, hi, r)) {
                // Both groups are marked on a contact, so each pair needs one visit only, from its
                // lower index.
                if (j <= i) continue;
                GroupRecord *J = L.groups[j];
                if (J->kind == kKindHetero || J->chain == I->chain) continue;
                if (Contact(I, J, r2, giveUp2)) {
                    I->flags |= bits;
                    J->flags |= bits;
                    marked = true;
                }
            }
        }
    }
    return marked ? 0 : 1;
}

i32 DoSelectClose2OtherLayer(u8 ask) {
    // The answer is a number of pairs, so 0 here means that nothing was marked, unlike the 1 of
    // the other two searches.
    if (ask && GetReal(0) != 0) return 0;
    return SelectClose2OtherLayer({gLastGetRealButtonState, gLastGetRealActForAllLayers != 0,
                                   gViewSphereRadius, currentControlLayer});
}

i32 SelectClose2OtherLayer(const ProximityAction &action) {
    ProgressGuard progress;
    SetCursorShape(kWatchCursor);
    LongJob job(26);
    const f64 r = action.radius;
    const f64 r2 = r * r;
    const f64 giveUp = (r + 16.0) * (r + 16.0);
    const bool all = action.allLayers;
    const i16 cur = action.layer;
    if (nbLayer < 0 || (!all && (cur < 0 || cur > nbLayer))) {
        SetCursorShape(kArrowCursor);
        return 0;
    }
    std::vector<std::pair<i16, i16>> pairs;
    f64 total = 0;
    if (all) {
        for (i16 a = 0; a <= nbLayer; ++a) {
            for (i16 b = static_cast<i16>(a + 1); b <= nbLayer; ++b)
                pairs.push_back({a, b});
            // Layer a comes first in nbLayer - a pairs, and each pair takes one progress step per
            // group of its first layer. Three layers of 100 groups give 200 + 100 + 0 = 300 steps.
            total += static_cast<f64>(nbLayer - a) * PDB[a].nbGroups;
        }
    } else {
        f64 groups = 0;
        for (i16 l = 0; l <= nbLayer; ++l) {
            groups += PDB[l].nbGroups;
            if (l != cur) pairs.push_back({cur, l});
        }
        total = static_cast<f64>(nbLayer) * groups;
    }
    // Flags are cleared in every layer even when only one is compared with the others, because
    // marks can fall on both sides of a pair.
    ClearForAction(action.button, 0, nbLayer);
    const u32 bits = ActionBits(action.button);
    std::vector<std::unique_ptr<LayerCandidates>> index(static_cast<size_t>(nbLayer + 1));
    i32 count = 0;
    f64 counter = 0;
    bool stop = false;
    for (const auto &[A, B] : pairs) {
        LayerRecord &LA = PDB[A];
        LayerRecord &LB = PDB[B];
        if (!LA.groups || !LB.groups) continue;
        // Only the second layer of a pair is searched through an index, so it is built at first
        // use and kept for later pairs. With all layers compared, layer 0 never needs one.
        if (!index[static_cast<size_t>(B)])
            index[static_cast<size_t>(B)] = std::make_unique<LayerCandidates>(B);
        for (u32 g = 0; g < LA.nbGroups && !stop; ++g) {
            GroupRecord *G = LA.groups[g];
            f64 lo[3], hi[3];
            if (DefinedBox(LA, static_cast<u16>(g), 0, G->atomCount, lo, hi)) {
                for (u32 h : index[static_cast<size_t>(B)]->Near(lo, hi, r)) {
                    GroupRecord *H = LB.groups[h];
                    const bool het = G->kind == kKindHetero || H->kind == kKindHetero;
                    // Pairs with a hetero group get a far wider limit, 100000 or about 316 A, so
                    // that a distant first pair of atoms does not end the comparison early.
                    if (Contact(G, H, r2, het ? 100000.0 : giveUp)) {
                        G->flags |= bits;
                        H->flags |= bits;
                        ++count;
                    }
                }
            }
            counter += 1;
            // A stop keeps the marks already set, and the count returned covers the pairs found so
            // far.
            if (job.Cancelled(total, counter)) stop = true;
        }
        if (stop) break;
    }
    progress.Close();
    SetCursorShape(kArrowCursor);
    return count;
}

} // namespace ormex
