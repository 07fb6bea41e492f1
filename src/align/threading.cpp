// Threading the modelling target onto its template, the multimer link of identical chains,
// chain links, the ignore-in-the-model mark and the column lookups of the modelling engine.
#include "align/threading.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "align/align_window.h"
#include "align/columns.h"
#include "align/msf.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "model/geometry.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Carries a modelling target onto the template it is aligned with, using alignment columns as the
// only link between the two layers. A table from column to group pairs residues, coordinates are
// copied or rebuilt from a rotamer, and an optional energy callback runs before unpaired residues
// lose their positions. Other code here gives repeated chains matching columns, sets the bond
// flags along a chain, and answers which residue stands at a column. Changes are announced by
// setting bits in gMustRedrawWindow, which the drawing code shares.
void (*gThreadingEnergy)(i16 model) = nullptr;

// Groups flagged HHT or OXT count as chain-end pseudo-groups: threading gives them no coordinates
// and the column lookup reports them as 'c'.
bool Terminal(const GroupRecord *G) {
    return (G->flags & (kGroupHHT | kGroupOXT)) != 0;
}

} // namespace

std::vector<u32> LayerGroupsByColumn(i16 layer) {
    std::vector<u32> at;
    if (!LayerHasGroups(layer)) return at;
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!IsPlacedGroup(G)) continue;
        // The table grows just far enough for the highest column met, so a caller must compare a
        // column with its size before indexing. If two groups share a column, the later one wins.
        if (at.size() <= G->alignColumn) at.resize(G->alignColumn + 1u, 0xFFFFFFFFu);
        at[G->alignColumn] = g;
    }
    return at;
}

namespace {

// The first rotamer of the group's letter and class, in place on its backbone.
void BuildFirstRotamer(GroupRecord *G) {
    // Slots 0 to 3 hold the backbone and the side chain starts at slot 4. Leaving here with four
    // atoms or fewer also keeps the unsigned n below from wrapping.
    if (G->atomCount <= 4) return;
    f64(*xyz)[3] = G->coords();
    const f64 *N = xyz[0], *CA = xyz[1], *C = xyz[2];
    if (IsUndefinedCoord(N) || IsUndefinedCoord(CA) || IsUndefinedCoord(C)) return;
    InitRotamerLib(G->kind, static_cast<i32>(G->flags));
    const u32 n = G->atomCount - 4u;
    const u32 first = gMutation.firstAtom;
    // The rotamer's atoms must lie wholly inside the loaded table and fit the 64-entry buffer;
    // otherwise the side chain keeps its present coordinates.
    if (gMutation.rotamerCount == 0 || !RotolibAtm || first + n > gRotolibAtmCount || n > 64)
        return;
    f64 ax = 0, ay = 0, az = 0;
    FindTransformation(CA[0], CA[1], CA[2], N[0], N[1], N[2], C[0], C[1], C[2], &ax, &ay, &az);
    f64 pos[64][3];
    const f64(*const atm)[3] = RotolibAtm; // the library is in: read the table once
    for (u32 k = 0; k < n; ++k)
        for (int c = 0; c < 3; ++c)
            pos[k][c] = atm[first + k][c];
    // The angles found from CA, N and C are undone in the order x, y, z. The atoms turn about the
    // origin, so CA is added afterwards to move them onto the residue.
    xRot(-ax, pos, static_cast<i16>(n));
    yRot(-ay, pos, static_cast<i16>(n));
    zRot(-az, pos, static_cast<i16>(n));
    for (u32 k = 0; k < n; ++k)
        for (int c = 0; c < 3; ++c)
            xyz[4 + k][c] = pos[k][c] + CA[c];
}

void CopySlots(GroupRecord *to, const GroupRecord *from, u32 slots) {
    // Clamping to both atom counts keeps the copy inside either record. Slots the source lacks
    // keep their old coordinates in the target.
    slots = std::min<u32>({slots, to->atomCount, from->atomCount});
    for (u32 s = 0; s < slots; ++s)
        for (int c = 0; c < 3; ++c)
            to->coords()[s][c] = from->coords()[s][c];
}

// The chain starts of a layer (a change of the chain character), with the group count as
// the end entry.
std::vector<u32> ChainStarts(i16 layer) {
    std::vector<u32> starts;
    const LayerRecord &L = PDB[layer];
    char prev = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        // The test for group 0 opens the first chain even when its chain character equals the
        // initial value of prev. Two chains of 100 groups give 0, 100, 200, so the list has one
        // entry more than there are chains.
        if (g == 0 || L.groups[g]->chain != prev) starts.push_back(g);
        prev = L.groups[g]->chain;
    }
    starts.push_back(L.nbGroups);
    return starts;
}

void LinkChain(i16 layer, u32 first, u32 last) {
    LayerRecord &L = PDB[layer];
    if (first >= L.nbGroups || last >= L.nbGroups || last < first) return;
    // Both ends are inclusive. Inner groups get both bond flags, while the loop leaves out the
    // ends, whose outward flags are cleared below so that the chain does not join its neighbours.
    for (u32 g = first + 1; g < last; ++g)
        L.groups[g]->flags |= kGroupBondedPrev | kGroupBondedNext;
    L.groups[first]->flags |= kGroupBondedNext;
    L.groups[first]->flags &= ~static_cast<u32>(kGroupBondedPrev);
    L.groups[last]->flags |= kGroupBondedPrev;
    L.groups[last]->flags &= ~static_cast<u32>(kGroupBondedNext);
}

} // namespace

void InstallThreadingEnergy(void (*energy)(i16 model)) {
    gThreadingEnergy = energy;
}

void RunThreadingEnergy(i16 model) {
    if (gThreadingEnergy) gThreadingEnergy(model);
}

void ThreadRefOntoQuery(i16 ref, i16 model) {
    if (!LayerHasGroups(ref) || !LayerHasGroups(model) || ref == model) return;
    DoMenuRemoveH(model, model, 0);
    const std::vector<u32> refAt = LayerGroupsByColumn(ref);
    LayerRecord &M = PDB[model];
    const LayerRecord &R = PDB[ref];
    // Gives the template group in the same column, or null when the target group has no column,
    // its column lies past the table's end, or the template has nothing there.
    auto partner = [&](const GroupRecord *G) -> GroupRecord * {
        if (!IsPlacedGroup(G) || G->alignColumn >= refAt.size() ||
            refAt[G->alignColumn] == 0xFFFFFFFFu)
            return nullptr;
        return R.groups[refAt[G->alignColumn]];
    };
    for (u32 g = 0; g < M.nbGroups; ++g) {
        GroupRecord *G = M.groups[g];
        // A locked residue keeps its coordinates and shown flag in this pass, but the last loop
        // does not test the lock and can still clear its position.
        if (G->flags & kGroupLocked) continue;
        const GroupRecord *P = partner(G);
        if (!P || Terminal(G)) {
            G->flags &= ~static_cast<u32>(kGroupShown);
            continue;
        }
        if (std::strncmp(G->name, P->name, 3) == 0) {
            CopySlots(G, P, G->atomCount);
        } else {
            // With differing names just the four backbone slots are comparable, so the side chain
            // is rebuilt from the residue's own letter on the copied backbone.
            CopySlots(G, P, 4);
            if (G->kind != 'G') BuildFirstRotamer(G);
        }
        G->flags = (G->flags & ~static_cast<u32>(kGroupShown)) | (P->flags & kGroupShown);
    }
    // The energy runs before the loop below wipes the unpaired residues, so it still sees the
    // coordinates they had.
    RunThreadingEnergy(model);
    for (u32 g = 0; g < M.nbGroups; ++g) {
        GroupRecord *G = M.groups[g];
        const GroupRecord *P = partner(G);
        // A target residue keeps its coordinates if its partner is a real amino acid; facing a
        // pseudo-group counts as facing nothing.
        if (P && IsAlignedGroup(P) && !Terminal(P)) continue;
        for (u32 s = 0; s < G->atomCount; ++s) {
            for (int c = 0; c < 3; ++c)
                G->coords()[s][c] = kUndefinedCoord;
            if (M.atoms[g]) M.atoms[g][s].bfactor = kBfactorUnknown;
        }
    }
    gMustRedrawWindow |= kRedrawGraphic | kRedrawAlignment;
}

// Works in two stages: everything is tested and the new columns are computed in local arrays, then
// flags and columns are written. Keep each refusal ahead of the first write, so that a refused
// call leaves both layers as they were.
u32 MultimerLink() {
    const i16 raw = FindRawSequenceLayer();
    const i16 ref = gAlignRefSeq;
    if (raw < 0 || nbLayer < 1 || ref < 0 || ref > nbLayer || ref == raw || !LayerHasGroups(raw) ||
        !LayerHasGroups(ref)) {
        ShowMessage("Sorry: to link chains while modelling you need to have a raw seq and a "
                    "template.",
                    0);
        return 1;
    }
    // Index 0 must stay the raw sequence, because the linking step further down takes its chain
    // starts from starts[0].
    const i16 layers[2] = {raw, ref};
    std::vector<u32> starts[2];
    i32 M = -1;
    for (int k = 0; k < 2; ++k) {
        const i16 l = layers[k];
        starts[k] = ChainStarts(l);
        const std::vector<u32> &s = starts[k];
        if (s.size() < 3) {
            ShowMessage("Sorry: can't do that as there is only one chain.", 0);
            return 1;
        }
        // Each chain is compared with the next in length and in three-character names, which is
        // enough to prove them all equal.
        for (std::size_t c = 0; c + 2 < s.size(); ++c) {
            const u32 len = s[c + 1] - s[c];
            bool same = s[c + 2] - s[c + 1] == len;
            for (u32 i = 0; same && i < len; ++i)
                same = std::strncmp(PDB[l].groups[s[c] + i]->name,
                                    PDB[l].groups[s[c + 1] + i]->name, 3) == 0;
            if (!same) {
                ShowMessage("Sorry: can't do that as all chains of do not have exactly the "
                            "same sequence.",
                            0);
                return 1;
            }
        }
        // Walks the first chain backwards to its last placed group. M keeps the larger result of
        // the two layers, so both are shifted by the same amount and their later chains still face
        // each other.
        for (u32 g = s[1]; g-- > s[0];)
            if (IsPlacedGroup(PDB[l].groups[g])) {
                M = std::max<i32>(M, PDB[l].groups[g]->alignColumn);
                break;
            }
    }
    // The columns every further chain takes, checked against the column limit first.
    std::vector<std::vector<i32>> newColumns[2];
    for (int k = 0; k < 2; ++k) {
        const LayerRecord &L = PDB[layers[k]];
        std::vector<i32> col(L.nbGroups);
        for (u32 g = 0; g < L.nbGroups; ++g)
            col[g] = IsPlacedGroup(L.groups[g]) ? L.groups[g]->alignColumn : -1;
        const std::vector<u32> &s = starts[k];
        for (std::size_t c = 0; c + 2 < s.size(); ++c)
            for (u32 i = 0; i < s[c + 1] - s[c]; ++i) {
                const u32 from = s[c] + i, to = s[c + 1] + i;
                if (!IsAlignedGroup(L.groups[to])) continue;
                // The source chain's entry is already final here, so the shifts add up. With M =
                // 104, a residue at column 10 in the first chain puts its counterparts at 115 and
                // 220. One without a column passes that on as -1.
                col[to] = col[from] < 0 ? -1 : col[from] + M + 1;
                if (col[to] > static_cast<i32>(kMaxColumn)) {
                    ShowMessage("The alignment cannot grow beyond 65535 columns: the chains were "
                                "not linked.",
                                0);
                    return 1;
                }
            }
        newColumns[k].push_back(col);
    }
    const std::vector<u32> &rs = starts[0];
    for (std::size_t c = 0; c + 1 < rs.size(); ++c)
        LinkChain(raw, rs[c], rs[c + 1] - 1);
    gMustRedrawWindow |= kRedrawGraphic;
    for (int k = 0; k < 2; ++k) {
        LayerRecord &L = PDB[layers[k]];
        const std::vector<i32> &col = newColumns[k][0];
        i32 last = -1;
        for (u32 g = 0; g < L.nbGroups; ++g) {
            if (!IsAlignedGroup(L.groups[g])) continue;
            L.groups[g]->alignColumn = col[g] < 0 ? kNoColumn : static_cast<u16>(col[g]);
            last = std::max(last, col[g]);
        }
        // The length is one past the highest column in use, or 0 when no group has a column.
        L.alignLength = static_cast<u16>(std::max<i32>(last + 1, 0));
    }
    updateAlignScrollbar();
    return 0;
}

void ConnectChain(i16 layer, u16 first, u16 last) {
    if (!LayerHasGroups(layer)) return;
    LinkChain(layer, first, last);
    gMustRedrawWindow |= kRedrawGraphic;
}

u16 FindAAalignedwithQuery(i16 layer, u16 column, u16 *cursor, u8 *code) {
    if (code) *code = ' ';
    if (!LayerHasGroups(layer)) return kNoColumn;
    const LayerRecord &L = PDB[layer];
    // The scan resumes at the cursor, so successive calls must ask for columns that do not
    // decrease. The early break relies on placed groups standing in ascending column order. A miss
    // leaves the cursor where it was, so the next call loses nothing.
    for (u32 g = cursor ? *cursor : 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!IsPlacedGroup(G)) continue;
        if (G->alignColumn > column) break;
        if (G->alignColumn == column) {
            if (cursor) *cursor = static_cast<u16>(g);
            if (code) *code = Terminal(G) ? 'c' : G->kind;
            return static_cast<u16>(g);
        }
    }
    return kNoColumn;
}

char FindAAPos4Tecton(i16 layer, i32 column) {
    if (!LayerHasGroups(layer)) return '-';
    const LayerRecord &L = PDB[layer];
    if (column >= L.alignLength) return '-';
    char name[4];
    const u16 g = FindAAInQuery(layer, column, name);
    if (g == kNoColumn) return '-';
    const GroupRecord *G = L.groups[g];
    // In a layer flagged kLayerNothin, residues numbered below zero are reported as empty, and
    // this takes precedence over the '*' mark.
    if ((L.flags & kLayerNothin) && std::atoi(G->resNum) < 0) return '-';
    if (G->flags & kGroupIgnoredInModelling) return '*';
    return static_cast<char>(G->kind);
}

void SwitchMark2Ignore(i16 layer, u8 on) {
    if (!gDrawAAtoIgnoreAsStar || !LayerHasGroups(layer) || (PDB[layer].flags & kLayerRawSequence))
        return;
    LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (!(G->flags & kGroupSelected)) continue;
        if (on)
            G->flags |= kGroupIgnoredInModelling;
        else
            G->flags &= ~static_cast<u32>(kGroupIgnoredInModelling);
    }
    updateAlignScrollbar();
    gMustRedrawWindow |= kRedrawAlignment;
}

} // namespace ormex
