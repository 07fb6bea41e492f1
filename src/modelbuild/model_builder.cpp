// The comparative-model builder: backbone assignment from one or several templates, side
// chains copied by residue-type equivalence and completed with rotamers, loop completion,
// side-chain repair, B-factors from the distance to the reference, and the trimmed model
// written for an outside minimisation.
#include "modelbuild/model_builder.h"
#include "modelbuild/model_loops.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "align/columns.h"
#include "align/matrix.h"
#include "align/threading.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/redraw.h"
#include "energy/polar_h.h"
#include "model/clash.h"
#include "model/geometry.h"
#include "model/hbond_grid.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "model/selection.h"
#include "model/structure_edit.h"
#include "model/terminal_groups.h"
#include "modelling/bond_rotation.h"
#include "modelling/naming.h"
#include "modelling/placement.h"
#include "modelling/sidechain_completion.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr u32 kNoGroup = 0xFFFFFFFFu;
constexpr u32 kTerminalGroup = kGroupHHT | kGroupOXT;

// The equivalence table, row = target letter, column = template letter, 'A'..'Y'. Each row
// lists template letter = slots copied ('*': SpecialCase).
constexpr const char *kEquivRows[25] = {
    /* A */ "A=1",
    /* B */ "",
    /* C */ "C=2 D=2 E=2 F=2 H=2 K=2 L=2 M=2 N=2 P=2 Q=2 R=2 S=2 W=2 Y=2",
    /* D */ "C=2 D=4 E=2 F=4 H=4 K=2 L=4 M=2 P=2 Q=2 R=2 S=2 W=2 Y=2",
    /* E */ "C=2 D=2 E=5 F=2 H=2 K=3 L=2 M=3 N=2 P=2 R=3 S=2 W=2 Y=2",
    /* F */ "C=2 D=4 E=2 F=7 H=6 K=2 L=4 M=2 N=4 P=2 Q=2 R=2 S=2 W=6 Y=7",
    /* G */ "",
    /* H */ "C=2 D=4 E=2 F=6 H=6 K=2 L=4 M=2 N=* P=2 Q=2 R=2 S=2 W=* Y=6",
    /* I */ "I=4 K=* M=* P=* R=* V=3",
    /* J */ "",
    /* K */ "C=2 D=2 E=3 F=2 H=2 I=* K=5 L=2 M=4 N=2 P=2 Q=3 R=5 S=2 W=4 Y=2",
    /* L */ "C=2 D=4 E=2 F=4 H=4 I=2 K=2 L=4 M=2 N=4 P=2 Q=2 R=2 S=2 W=2 Y=4",
    /* M */ "C=2 D=2 E=3 F=2 H=2 I=* K=4 L=2 M=4 N=2 P=2 Q=3 R=4 S=2 Y=2",
    /* N */ "C=2 D=4 E=2 F=4 H=* K=2 L=4 M=2 N=4 P=2 Q=2 R=2 S=2 W=2 Y=2",
    /* O */ "",
    /* P */ "P=3",
    /* Q */ "C=2 D=2 E=5 F=2 H=2 K=3 L=2 M=3 N=2 P=2 Q=5 R=3 S=2 W=2 Y=2",
    /* R */ "C=2 D=2 E=3 F=2 H=2 I=3 K=5 L=2 M=4 N=2 P=2 Q=2 R=7 S=2 W=2 Y=2",
    /* S */ "C=2 D=2 E=2 F=2 H=2 K=2 L=2 M=2 N=2 P=2 Q=2 R=2 S=2 W=2 Y=2",
    /* T */ "I=3 P=2 T=3 V=3",
    /* U */ "",
    /* V */ "I=3 T=3 V=3",
    /* W */ "C=2 D=4 E=2 F=6 H=6 K=* L=4 M=2 N=4 P=2 Q=2 R=* S=2 W=10 Y=6",
    /* X */ "",
    /* Y */ "C=2 D=4 E=2 F=6 H=5 K=* L=4 M=2 N=4 P=2 Q=2 R=* S=2 W=6 Y=8",
};

struct EquivTable {
    u8 v[25][25]{};
};

constexpr EquivTable BuildEquiv() {
    EquivTable t{};
    for (int r = 0; r < 25; ++r) {
        const char *p = kEquivRows[r];
        while (*p) {
            if (*p == ' ') {
                ++p;
                continue;
            }
            const int column = p[0] - 'A';
            p += 2;
            u8 value = 0;
            if (*p == '*') {
                value = kSpecialMapping;
                ++p;
            } else {
                while (*p >= '0' && *p <= '9')
                    value = static_cast<u8>(value * 10 + (*p++ - '0'));
            }
            t.v[r][column] = value;
        }
    }
    return t;
}

constexpr EquivTable kEquiv = BuildEquiv();

bool Terminal(const GroupRecord *G) {
    return (G->flags & kTerminalGroup) != 0;
}

// A template residue that can give a backbone: an amino acid with the four backbone slots,
// no terminal pseudo-group.
bool UsableTemplateResidue(const GroupRecord *G) {
    return G && IsAminoAcidKind(G->kind) && !Terminal(G) && G->atomCount >= 4;
}

// The group of a layer facing each target group (kNoGroup when none).
std::vector<u32> FacingGroups(i16 layer, i16 target) {
    const std::vector<u32> at = LayerGroupsByColumn(layer);
    const LayerRecord &T = PDB[target];
    std::vector<u32> facing(T.nbGroups, kNoGroup);
    for (u32 g = 0; g < T.nbGroups; ++g) {
        const GroupRecord *G = T.groups[g];
        if (IsPlacedGroup(G) && G->alignColumn < at.size()) facing[g] = at[G->alignColumn];
    }
    return facing;
}

void Progress(const char *text) {
    std::fputs(text, stderr);
}

// Selects in each chain of the target the groups before its first and after its last group
// facing a residue of the reference (a last facing residue that is a terminal pseudo-group
// counts from the group before it). A chain with no facing group is left unselected. True
// when some group of the target faces the reference.
bool SelectUnalignedEnds(i16 ref, i16 target) {
    const std::vector<u32> facing = FacingGroups(ref, target);
    const std::vector<u32> limits = ModelChainLimits(target);
    LayerRecord &T = PDB[target];
    for (u32 g = 0; g < T.nbGroups; ++g)
        T.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    bool any = false;
    for (std::size_t c = 0; c + 1 < limits.size(); ++c) {
        const u32 f = limits[c], e = limits[c + 1];
        u32 first = kNoGroup, last = kNoGroup;
        for (u32 g = f; g < e; ++g)
            if (facing[g] != kNoGroup) {
                if (first == kNoGroup) first = g;
                last = g;
            }
        if (first == kNoGroup) continue;
        any = true;
        if (last > first && Terminal(PDB[ref].groups[facing[last]])) --last;
        for (u32 g = f; g < e; ++g)
            if (g < first || g > last) T.groups[g]->flags |= kGroupSelected;
    }
    return any;
}

// Every atom of the target loses its position and what was read for it: the model's atoms
// are made anew (occupancy 1.00, B-factor unknown until the templates give theirs), and the
// hydrogens read or placed on the old atoms go with them (a build with loops places the
// polar hydrogens again).
void ResetCoordinates(i16 layer) {
    LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        for (u32 s = 0; s < G->atomCount; ++s) {
            for (int c = 0; c < 3; ++c)
                G->coords()[s][c] = kUndefinedCoord;
            if (L.atoms[g]) {
                L.atoms[g][s].bfactor = kBfactorUnknown;
                L.atoms[g][s].occupancy = 100;
            }
        }
    }
    if (L.nbHydrogens || L.nbHbonds) DestroyHandHbonds(layer);
}

// What one target residue receives from its templates.
struct Assignment {
    explicit Assignment(u16 slots) : slotCount(slots, 0) {}
    u32 templates = 0;     // contributing template residues
    bool shown = false;    // some contributing residue is shown
    bool received = false; // side-chain atoms were received
    u8 onlyLetter = 0;     // the letter of the contributing residue when there is one
    std::vector<u16> slotCount;
};

enum class AssignStop { kNone, kTooManyAtoms };

// Adds (or copies, the first time) the template residue into the target residue: the
// backbone times weight, the side chain slot by slot as the residue types allow.
AssignStop AddTemplateResidue(GroupRecord *T, const GroupRecord *S, f64 weight, Assignment &a) {
    f64(*to)[3] = T->coords();
    const f64(*from)[3] = S->coords();
    const bool first = a.templates == 0;
    ++a.templates;
    a.shown = a.shown || (S->flags & kGroupShown);
    a.onlyLetter = S->kind;
    for (u32 s = 0; s < 4 && s < T->atomCount; ++s)
        for (int c = 0; c < 3; ++c)
            to[s][c] = first ? from[s][c] * weight : to[s][c] + from[s][c] * weight;
    const u8 n = SidechainEquiv(T->kind, S->kind);
    if (n == 0) return AssignStop::kNone;
    auto addSlot = [&](u32 targetSlot, u32 templateSlot) {
        // a slot the template's file did not hold is not received
        if (templateSlot >= S->atomCount) return;
        for (int c = 0; c < 3; ++c)
            to[targetSlot][c] = a.slotCount[targetSlot] == 0
                                    ? from[templateSlot][c]
                                    : to[targetSlot][c] + from[templateSlot][c];
        ++a.slotCount[targetSlot];
    };
    if (n == kSpecialMapping) {
        u16 map[10];
        SpecialCase(S->kind, T->kind, map);
        for (u32 i = 0; i < 10; ++i)
            if (map[i] && 4 + i < T->atomCount) addSlot(4 + i, map[i]);
    } else {
        if (4u + n > T->atomCount) return AssignStop::kTooManyAtoms;
        for (u32 i = 0; i < n; ++i)
            addSlot(4 + i, 4 + i);
    }
    a.received = true;
    return AssignStop::kNone;
}

// The averaging and B-factors after the templates of one target residue, and the side
// chain kept, completed close to what it received, or left to be built later (0x2000).
// True when the residue keeps its only template's observed side chain whole (same residue
// type, every side-chain slot received): that side chain is final, whatever flag 0x2000 the
// target's residue carried (a raw sequence's residues come with it set).
bool FinishResidue(i16 layer, u16 g, const Assignment &a, bool divideBackbone) {
    GroupRecord *G = PDB[layer].groups[g];
    AtomRecord *atoms = PDB[layer].atoms[g];
    if (a.templates == 0) {
        G->flags &= ~static_cast<u32>(kGroupSideIncomplete | kGroupShown);
        return false;
    }
    f64(*xyz)[3] = G->coords();
    const u16 backboneB = static_cast<u16>(5000 / a.templates);
    for (u32 s = 0; s < 4 && s < G->atomCount; ++s) {
        if (divideBackbone && a.templates > 1)
            for (int c = 0; c < 3; ++c)
                xyz[s][c] /= a.templates;
        if (atoms) atoms[s].bfactor = backboneB;
    }
    for (u32 s = 4; s < G->atomCount; ++s) {
        const u16 n = a.slotCount[s];
        if (n > 1)
            for (int c = 0; c < 3; ++c)
                xyz[s][c] /= n;
        if (atoms) atoms[s].bfactor = static_cast<u16>(n > 1 ? 5000 / n : 5000);
    }
    bool whole = a.templates == 1 && a.onlyLetter == G->kind;
    for (u32 s = 4; whole && s < G->atomCount; ++s)
        whole = a.slotCount[s] > 0;
    if (G->kind == 'G' || whole) {
        G->flags &= ~static_cast<u32>(kGroupSideIncomplete);
    } else if (a.received) {
        // a template of the same type that lacks side-chain atoms is completed as a
        // different type is: the rotamer closest to what it gave
        CompleteSidechain(layer, g, 1);
    } else {
        G->flags |= kGroupSideIncomplete;
    }
    G->flags = (G->flags & ~static_cast<u32>(kGroupShown)) | (a.shown ? kGroupShown : 0u);
    return whole && G->kind != 'G';
}

// The residues of [from, to) left with flag 0x2000 get their best rotamer, one after the
// other, each scored against one grid of the layer that follows the residues placed.
void CompleteIncompleteSidechains(i16 layer, u32 from, u32 to) {
    const LayerRecord &L = PDB[layer];
    LayerGridSession placing(layer);
    for (u32 g = from; g < to && g < L.nbGroups; ++g)
        if (L.groups[g]->flags & kGroupSideIncomplete)
            CompleteSidechain(layer, static_cast<u16>(g), 0);
}

enum class ResidueStart { kAssign, kSkip, kStop };

// The assignment's checks of a target residue: a kind outside 'A'..'Y' stops the assignment
// (after its message); a terminal pseudo-group only loses flag 0x2000 and is passed over.
ResidueStart StartResidue(GroupRecord *G) {
    if (G->kind > 'Y' || G->kind < 'A') {
        ShowMessage(G->kind > 'Y' ? "bug: kind > Y" : "bug: kind < A", 0);
        return ResidueStart::kStop;
    }
    if (Terminal(G)) {
        G->flags &= ~static_cast<u32>(kGroupSideIncomplete);
        return ResidueStart::kSkip;
    }
    return ResidueStart::kAssign;
}

// Links the residues of every chain of the target, each to the next.
void ConnectTargetChains(i16 target) {
    const std::vector<u32> limits = ModelChainLimits(target);
    for (std::size_t c = 0; c + 1 < limits.size(); ++c)
        if (limits[c + 1] > limits[c])
            ConnectChain(target, static_cast<u16>(limits[c]), static_cast<u16>(limits[c + 1] - 1));
}

// Links every chain of the target and, in homo-multimer mode, its identical chains.
void LinkChains(i16 target) {
    ConnectTargetChains(target);
    if (gMultimerLink) MultimerLink();
}

// The residues that keep their template's observed side chain, by their records (a record
// stays with its residue when groups are added or removed before it; only compared, never
// read).
using KeptSidechains = std::vector<const GroupRecord *>;

bool IsKept(const KeptSidechains &kept, const GroupRecord *G) {
    return std::binary_search(kept.begin(), kept.end(), G);
}

// Gives the best rotamer to the residues whose side chains clash, the worst first; locked
// residues, those keeping their template's side chain, terminal pseudo-groups and residues
// the library has no rotamer for (glycine, alanine) are left as they are.
void RepairClashingSidechains(i16 target, const KeptSidechains &kept) {
    LayerRecord &T = PDB[target];
    LayerGridSession searching(target);
    SelectClashes(target, 0, 0, 0);
    std::vector<i32> count(T.nbGroups, 0);
    for (u32 g = 0; g < T.nbGroups; ++g) {
        const GroupRecord *G = T.groups[g];
        if (!(G->flags & kGroupSelected) || (G->flags & (kGroupLocked | kTerminalGroup)) ||
            IsKept(kept, G))
            continue;
        i16 score = 0;
        DetectClashForOneGroup(target, static_cast<u16>(g), 0, T.nbGroups, nullptr, nullptr,
                               &score);
        count[g] = score;
    }
    for (;;) {
        u32 worst = kNoGroup;
        for (u32 g = 0; g < T.nbGroups; ++g)
            if (count[g] > 0 && count[g] < 32768 && (worst == kNoGroup || count[g] > count[worst]))
                worst = g;
        if (worst == kNoGroup) break;
        count[worst] = 0;
        const GroupRecord *G = T.groups[worst];
        if (!IsPlaceableResidue(target, static_cast<u16>(worst)) || G->kind == 'G') continue;
        InitRotamerLib(G->kind, static_cast<i32>(G->flags));
        if (gMutation.rotamerCount == 0) continue;
        gMutation.layer = target;
        gMutation.group = static_cast<u16>(worst);
        MutateSidechain(0, kBestRotamer);
        // a batch placement: nothing is left to accept or cancel
        gMutateInProgress = 0;
    }
}

// The atoms ModelCloseContacts looks at: the heavy atoms with a position of amino acids.
bool IsCloseContactGroup(const LayerRecord &L, u32 g) {
    return IsAminoAcidKind(L.groups[g]->kind) && L.atoms[g];
}

bool IsCloseContactAtom(const LayerRecord &L, u32 g, u32 s) {
    const char *n = L.atoms[g][s].name;
    return !(n[0] == 'H' || n[1] == 'H' || IsUndefinedCoord(L.groups[g]->coords()[s]));
}

// Bonded atoms are not contacts: the peptide bond, the terminal groups' bonds, the
// disulfide.
bool CloseContactBonded(const LayerRecord &L, u32 g1, u32 s1, u32 g2, u32 s2) {
    const GroupRecord *A = L.groups[g1], *B = L.groups[g2];
    if ((A->flags | B->flags) & kTerminalGroup) return g1 + 1 == g2 || g2 + 1 == g1;
    if (g1 + 1 == g2 && s1 == 2 && s2 == 0) return true;
    if (g2 + 1 == g1 && s2 == 2 && s1 == 0) return true;
    return A->kind == 'C' && B->kind == 'C' && s1 == 5 && s2 == 5;
}

// Whether a heavy atom of the groups from..to lies closer than limit to another heavy atom
// (of another residue and not bonded to it, or of its own residue closer than 1.0 A): the
// contacts ModelCloseContacts lists that involve those groups. With slots, only the atoms
// of the range's groups in slots below it are looked at (5: the backbone and CB), against
// every atom of the other groups.
bool RangeHasCloseContact(i16 layer, u32 from, u32 to, f64 limit, u16 slots = 0xFFFF) {
    const LayerRecord &L = PDB[layer];
    for (u32 g = from; g <= to && g < L.nbGroups; ++g) {
        if (!IsCloseContactGroup(L, g)) continue;
        const GroupRecord *G = L.groups[g];
        const f64 *ca = G->atomCount > 1 ? G->coords()[1] : nullptr;
        for (u32 j = 0; j < L.nbGroups; ++j) {
            // each pair of two groups of the range once
            if ((j >= from && j < g) || !IsCloseContactGroup(L, j)) continue;
            const GroupRecord *J = L.groups[j];
            // two residues whose CA lie 20 A apart hold no atoms within the limit
            if (ca && J->atomCount > 1 && !IsUndefinedCoord(ca) &&
                !IsUndefinedCoord(J->coords()[1]) && Dist2(ca, J->coords()[1]) > 400.0)
                continue;
            const f64 within2 = j == g ? 1.0 : limit * limit;
            const u16 jSlots = j >= from && j <= to ? slots : 0xFFFF;
            for (u16 a = 0; a < G->atomCount && a < slots; ++a) {
                if (!IsCloseContactAtom(L, g, a)) continue;
                for (u16 b = j == g ? static_cast<u16>(a + 1) : 0; b < J->atomCount && b < jSlots;
                     ++b)
                    if (IsCloseContactAtom(L, j, b) &&
                        Dist2(G->coords()[a], J->coords()[b]) < within2 &&
                        !CloseContactBonded(L, g, a, j, b))
                        return true;
            }
        }
    }
    return false;
}

// Of the atoms in slots first..last - 1 of group g, the one closest to another heavy atom
// (of another residue, bonds left out, or of its own residue closer than 1.0 A): the
// smallest such distance (limit when none is closer). The contacts are those
// ModelCloseContacts lists, searched among the groups near g only.
f64 NearestContact(i16 layer, u16 g, u16 first, u16 last, f64 limit) {
    const LayerRecord &L = PDB[layer];
    const GroupRecord *G = L.groups[g];
    f64 nearest = limit;
    if (!IsCloseContactGroup(L, g)) return nearest;
    last = std::min<u16>(last, G->atomCount);
    auto against = [&](u32 j) {
        if (!IsCloseContactGroup(L, j)) return true;
        const GroupRecord *J = L.groups[j];
        const f64 within = j == g ? 1.0 : limit;
        for (u16 a = first; a < last; ++a) {
            if (!IsCloseContactAtom(L, g, a)) continue;
            for (u16 b = 0; b < J->atomCount; ++b) {
                if ((j == g && b == a) || !IsCloseContactAtom(L, j, b)) continue;
                const f64 d = std::sqrt(Dist2(G->coords()[a], J->coords()[b]));
                if (d < within && d < nearest && !CloseContactBonded(L, g, a, j, b)) nearest = d;
            }
        }
        return true;
    };
    f64 lo[3], hi[3];
    if (!DefinedBox(L, g, first, last, lo, hi)) return nearest;
    WithGroupGrid(L, g, [&](const GroupGrid *grid) {
        std::vector<u32> near;
        if (grid) grid->Candidates(lo, hi, limit, near);
        // g itself is searched whatever the grid holds of it
        against(g);
        ForPartners(grid ? &near : nullptr, 0, L.nbGroups,
                    [&](u32 j) { return j == g || against(j); });
        return 0;
    });
    return nearest;
}

// The side-chain atoms (from CG on) of group g: their nearest contact.
f64 NearestSidechainContact(i16 layer, u16 g, f64 limit) {
    return NearestContact(layer, g, 5, PDB[layer].groups[g]->atomCount, limit);
}

// A residue as the notes name it: its name, number and insertion code ("TYR 100B": an
// antibody numbered with insertion codes has residues 100, 100A, 100B ...).
std::string ResidueLabel(i16 layer, u16 g) {
    const GroupRecord *G = PDB[layer].groups[g];
    std::string n = G->resNum;
    n.erase(0, n.find_first_not_of(' '));
    n.erase(n.find_last_not_of(' ') + 1);
    const AtomRecord *atoms = PDB[layer].atoms[g];
    const char code = G->atomCount > 0 && atoms ? atoms[0].insertionCode : ' ';
    if (code != ' ' && code != 0) n += code;
    return std::string(G->name, strnlen(G->name, 3)) + " " + n;
}

std::string AtomLabel(i16 layer, u16 g, u16 s) {
    std::string a(PDB[layer].atoms[g][s].name, 4);
    a.erase(0, a.find_first_not_of(' '));
    a.erase(a.find_last_not_of(' ') + 1);
    return ResidueLabel(layer, g) + " " + a;
}

// A residue's side chain as it stands (every slot, the template hydrogens included, the
// B-factors and the flags), to be put back when no rotamer does better.
struct SavedSidechain {
    std::vector<f64> xyz;
    std::vector<u16> b;
    u32 flags = 0;
    void Save(i16 layer, u16 g) {
        const GroupRecord *G = PDB[layer].groups[g];
        const u32 n = AtomsOf(*G);
        xyz.assign(G->coords()[0], G->coords()[0] + 3u * n);
        b.clear();
        for (u32 s = 0; PDB[layer].atoms[g] && s < n; ++s)
            b.push_back(PDB[layer].atoms[g][s].bfactor);
        flags = G->flags;
    }
    // false when the residue no longer has the slots it had
    bool Restore(i16 layer, u16 g) const {
        GroupRecord *G = PDB[layer].groups[g];
        if (3u * AtomsOf(*G) != xyz.size()) return false;
        std::memcpy(G->coords()[0], xyz.data(), xyz.size() * sizeof(f64));
        for (u32 s = 0; s < b.size(); ++s)
            PDB[layer].atoms[g][s].bfactor = b[s];
        G->flags = flags;
        return true;
    }
    // The summed squared displacement of the heavy side-chain atoms (from CB on) of the
    // residue as it stands from the saved ones.
    f64 Displacement(i16 layer, u16 g) const {
        const GroupRecord *G = PDB[layer].groups[g];
        f64 sum = 0;
        for (u32 s = 4; s < G->atomCount && 3u * s + 2 < xyz.size(); ++s)
            if (!IsUndefinedCoord(G->coords()[s]) && !IsUndefinedCoord(&xyz[3u * s]))
                sum += Dist2(G->coords()[s], &xyz[3u * s]);
        return sum;
    }
};

// Turns the side-chain atoms of group g past slot `moving` about the bond from slot `axis` to
// slot `moving` by `degrees` (the template hydrogens stay, as the side-chain placement
// places them anew).
void TurnAbout(i16 layer, u16 g, u16 axis, u16 moving, f64 degrees) {
    if (degrees != 0)
        TurnAboutBond(layer, g, axis, moving, degrees * 3.14159265358979323846 / 180.0);
}

// Group g as placed (base: its slots) with chi2 turned by chi2 degrees, then chi1 by chi1
// degrees. chi2 turns only side chains whose atoms past CG all hang on CG (not isoleucine).
void TurnSidechain(i16 layer, u16 g, const std::vector<f64> &base, f64 chi1, f64 chi2) {
    GroupRecord *G = PDB[layer].groups[g];
    if (3u * AtomsOf(*G) != base.size()) return;
    std::memcpy(G->coords()[0], base.data(), base.size() * sizeof(f64));
    TurnAbout(layer, g, 4, 5, chi2);
    TurnAbout(layer, g, 1, 4, chi1);
}

// Gives group g the rotamer that clears its side chain's contacts under limit: of the
// rotamers that leave none, the best-scoring one, or for an observed side chain (keep) the
// one closest to it; when none leaves none, the one that leaves its nearest contact
// farthest, except that an observed side chain then stays as it was. True when the residue
// is left free of such contacts.
bool RepackForContacts(i16 target, u16 g, f64 limit, bool keep, LayerGridSession &grid) {
    GroupRecord *G = PDB[target].groups[g];
    InitRotamerLib(G->kind, static_cast<i32>(G->flags));
    const u32 count = gMutation.rotamerCount;
    if (count == 0) return false;
    SavedSidechain before;
    before.Save(target, g);
    // each rotamer as the library gives it, then turned a little about chi1 and chi2 (not
    // a proline's ring, which closes on its N)
    static constexpr f64 kTurns[] = {0, -15, 15, -30, 30};
    const bool ring = G->kind == 'P';
    const bool chi2 =
        !ring && G->atomCount > 6 && G->kind != 'I' && G->kind != 'V' && G->kind != 'T';
    const u32 turns1 = ring ? 1 : 5, turns2 = chi2 ? 5 : 1;
    u32 best = count, bestTurn1 = 0, bestTurn2 = 0;
    f64 bestKey = 0, bestNearest = -1;
    std::vector<f64> base;
    for (u32 r = 0; r < count; ++r) {
        gMutation.layer = target;
        gMutation.group = g;
        const i32 score = MutateSidechain(0, static_cast<u16>(r));
        gMutateInProgress = 0;
        G = PDB[target].groups[g];
        base.assign(G->coords()[0], G->coords()[0] + 3u * AtomsOf(*G));
        for (u32 t1 = 0; t1 < turns1; ++t1)
            for (u32 t2 = 0; t2 < turns2; ++t2) {
                TurnSidechain(target, g, base, kTurns[t1], kTurns[t2]);
                grid.Moved(g);
                const f64 nearest = NearestSidechainContact(target, g, limit);
                const bool free = nearest >= limit;
                const bool bestFree = bestNearest >= limit;
                // an observed side chain: the closest to what it was; a new one: the best
                // score, each 15 degrees of turn costing one contact
                const f64 key = keep ? before.Displacement(target, g)
                                     : static_cast<f64>(score) +
                                           (std::fabs(kTurns[t1]) + std::fabs(kTurns[t2])) / 15.0;
                if (best == count || (free && !bestFree) || (free && bestFree && key < bestKey) ||
                    (!free && !bestFree && nearest > bestNearest)) {
                    best = r;
                    bestTurn1 = t1;
                    bestTurn2 = t2;
                    bestKey = key;
                    bestNearest = nearest;
                }
            }
    }
    if (keep && bestNearest < limit && before.Restore(target, g)) {
        grid.Moved(g);
        return false;
    }
    gMutation.layer = target;
    gMutation.group = g;
    MutateSidechain(0, static_cast<u16>(best));
    gMutateInProgress = 0;
    G = PDB[target].groups[g];
    base.assign(G->coords()[0], G->coords()[0] + 3u * AtomsOf(*G));
    TurnSidechain(target, g, base, kTurns[bestTurn1], kTurns[bestTurn2]);
    grid.Moved(g);
    return bestNearest >= limit;
}

// The carbonyl O of group g put in the plane of its peptide (CA and C of g, N of the next
// residue), 1.229 A from C opposite the bisector of the C-CA and C-N bonds: where a model
// joins residues from two places of its template (or a loop's end), the O copied with
// its residue can point at the next residues. Kept only when the O then has no contact
// under limit; true when kept.
bool PlaceCarbonylInPlane(i16 target, u16 g, f64 limit) {
    LayerRecord &L = PDB[target];
    if (g + 1u >= L.nbGroups) return false;
    GroupRecord *G = L.groups[g];
    const GroupRecord *N = L.groups[g + 1];
    if (G->atomCount < 4 || N->atomCount < 1 || !IsAminoAcidKind(N->kind) ||
        ((G->flags | N->flags) & kTerminalGroup))
        return false;
    const f64 *ca = G->coords()[1], *c = G->coords()[2], *n = N->coords()[0];
    if (IsUndefinedCoord(ca) || IsUndefinedCoord(c) || IsUndefinedCoord(n) ||
        Dist2(c, n) > 1.6 * 1.6)
        return false;
    f64 u[3], v[3], w[3];
    for (int k = 0; k < 3; ++k)
        u[k] = ca[k] - c[k], v[k] = n[k] - c[k];
    const f64 lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    const f64 lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k)
        w[k] = -(u[k] / lu + v[k] / lv);
    const f64 lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (lu < 1e-6 || lv < 1e-6 || lw < 1e-6) return false;
    f64 *o = G->coords()[3];
    const f64 was[3] = {o[0], o[1], o[2]};
    for (int k = 0; k < 3; ++k)
        o[k] = c[k] + 1.229 * w[k] / lw;
    GroupGridMoved(L, g);
    if (NearestContact(target, g, 3, 4, limit) < limit) {
        for (int i = 0; i < 3; ++i)
            o[i] = was[i];
        GroupGridMoved(L, g);
        return false;
    }
    return true;
}

// The residues whose CA carries the unknown B-factor: those a loop built.
bool LoopBuilt(i16 layer, u32 g) {
    const LayerRecord &L = PDB[layer];
    return L.atoms[g] && L.groups[g]->atomCount > 1 && L.atoms[g][1].bfactor == kBfactorUnknown;
}

// The angle a-b-c in degrees.
f64 BondAngle(const f64 *a, const f64 *b, const f64 *c) {
    return CalcAngle(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]);
}

// Turns the peptide unit between residues g and g + 1 (C and O of g, N of g + 1) about the
// axis through their CA atoms, which stay where they are (so do the side chains): psi of g
// and phi of g + 1 change together. Of the turns by 10, 20 ... 60 degrees either way, the
// smallest that leaves no heavy atom of the two residues closer than limit to another is
// kept, provided the N-CA-C angles of both residues stay within 10 degrees of what they
// were (a proline after the peptide gets its ring placed anew); true when one is kept.
bool TurnPeptideForContacts(i16 target, u16 g, f64 limit) {
    LayerRecord &L = PDB[target];
    if (g + 1u >= L.nbGroups) return false;
    GroupRecord *A = L.groups[g], *B = L.groups[g + 1];
    if (!IsCloseContactGroup(L, g) || !IsCloseContactGroup(L, g + 1u) || A->atomCount < 4 ||
        B->atomCount < 3 || ((A->flags | B->flags) & (kTerminalGroup | kGroupLocked)) ||
        A->chain != B->chain)
        return false;
    for (u32 s = 0; s < 4; ++s)
        if (IsUndefinedCoord(A->coords()[s]) || (s < 3 && IsUndefinedCoord(B->coords()[s])))
            return false;
    f64 *const moving[] = {A->coords()[2], A->coords()[3], B->coords()[0]};
    if (Dist2(moving[0], moving[2]) > 1.6 * 1.6) return false; // no peptide bond
    const f64 *o = A->coords()[1], *z = B->coords()[1];
    f64 u[3] = {z[0] - o[0], z[1] - o[1], z[2] - o[2]};
    const f64 len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (len < 1e-6) return false;
    for (f64 &c : u)
        c /= len;
    f64 was[3][3];
    for (int k = 0; k < 3; ++k)
        std::memcpy(was[k], moving[k], sizeof was[k]);
    const f64 tauA = BondAngle(A->coords()[0], A->coords()[1], A->coords()[2]);
    const f64 tauB = BondAngle(B->coords()[0], B->coords()[1], B->coords()[2]);
    // a proline after the peptide closes its ring on the N that moves: its ring is placed
    // anew at each turn (and put back when no turn is kept)
    const bool ring = B->kind == 'P';
    SavedSidechain proline;
    if (ring) proline.Save(target, static_cast<u16>(g + 1));
    auto put = [&](f64 degrees) {
        const f64 t = degrees * 3.14159265358979323846 / 180.0;
        for (int k = 0; k < 3; ++k) {
            std::memcpy(moving[k], was[k], sizeof was[k]);
            TurnPointAbout(moving[k], o, u, std::cos(t), std::sin(t));
        }
        if (ring && degrees != 0) CompleteSidechain(target, static_cast<u16>(g + 1), 0);
    };
    for (int step = 1; step <= 6; ++step)
        for (const int sign : {1, -1}) {
            put(sign * step * 10.0);
            const bool angles =
                std::fabs(BondAngle(A->coords()[0], A->coords()[1], A->coords()[2]) - tauA) <=
                    10.0 &&
                std::fabs(BondAngle(B->coords()[0], B->coords()[1], B->coords()[2]) - tauB) <= 10.0;
            if (angles && !RangeHasCloseContact(target, g, g + 1u, limit)) return true;
        }
    put(0);
    if (ring) proline.Restore(target, static_cast<u16>(g + 1));
    return false;
}

// Whether a contact is the template's own: between two observed side chains.
bool TemplateContact(const LayerRecord &L, const KeptSidechains &kept, const CloseContact &k) {
    return k.slot1 >= 4 && k.slot2 >= 4 && IsKept(kept, L.groups[k.group1]) &&
           IsKept(kept, L.groups[k.group2]);
}

// The residues a loop rebuilds for a contact: those between its two atoms when they lie
// within 8 residues of one chain, else the residue a loop built (or the one whose backbone
// is involved, or the later one), with the loop-built residues next to them (at most 9 in
// all).
std::pair<u32, u32> ContactRegion(i16 target, const CloseContact &k) {
    const LayerRecord &L = PDB[target];
    u32 a = std::min(k.group1, k.group2), b = std::max(k.group1, k.group2);
    const bool local = b - a <= 8 && L.groups[a]->chain == L.groups[b]->chain;
    if (!local) {
        const u16 s1 = k.group1 < k.group2 ? k.slot1 : k.slot2;
        const u16 s2 = k.group1 < k.group2 ? k.slot2 : k.slot1;
        // the loop-built residue, else the backbone's, else the later one
        if (LoopBuilt(target, b) && !LoopBuilt(target, a))
            a = b;
        else if (!(LoopBuilt(target, a) && !LoopBuilt(target, b)) && !(s1 < 4 && s2 >= 4))
            a = b;
        b = a;
    }
    // the loop residues next to the region come with it
    while (a > 0 && b - a < 8 && L.groups[a - 1]->chain == L.groups[a]->chain &&
           LoopBuilt(target, a - 1))
        --a;
    while (b + 1 < L.nbGroups && b - a < 8 && L.groups[b + 1]->chain == L.groups[b]->chain &&
           LoopBuilt(target, b + 1))
        ++b;
    return {a, b};
}

// The test a repair loop passes: no heavy atom of its residues (its N-terminal anchor
// included) closer than limit to another.
LoopCandidateTest ContactFreeLoop(f64 limit, u16 slots = 0xFFFF) {
    return [limit, slots](i16 layer, u16 first, u16 span) {
        return !RangeHasCloseContact(layer, first, first + span - 1u, limit, slots);
    };
}

// The state of one backbone repair: the pairs of residues whose contact was taken up, and
// how many more times a choice of loop may be taken back.
struct BackboneRepair {
    i16 target;
    const KeptSidechains &kept;
    f64 limit;
    std::vector<std::pair<u16, u16>> tried;
    int retries = 6;
    bool any = false;
    // the regions for which LoopsAround found no loop since the model last changed: the
    // same model gives them none again
    std::vector<std::pair<u32, u32>> fruitless;
};

// The contacts the side chains could not clear, repaired on the backbone, one after another
// (the nearest first). First the peptide unit of a backbone atom involved (C or O of its
// residue, N of the one before) is turned about its CA-CA axis (TurnPeptideForContacts: no
// CA moves). Else a loop is rebuilt: the residues between the two atoms when they lie within
// 8 residues of one chain, else the residue a loop built (or the one whose backbone is
// involved), with the loop-built residues next to them; of the loops that leave no heavy atom
// of the loop closer than limit to another (LoopsAround), the one that moves the template's
// residues least is applied. When the contacts after it are not all cleared, the next loop
// is tried in its place (a few times in all), and the choice that leaves the fewest
// contacts kept (of equal ones, the least moving). Returns the contacts left that are not
// the template's own; a contact nothing clears stays, for the note.
std::size_t RepairBackboneFrom(BackboneRepair &r) {
    const LayerRecord &L = PDB[r.target];
    for (;;) {
        const std::vector<CloseContact> contacts = ModelCloseContacts(r.target, r.limit);
        const CloseContact *next = nullptr;
        for (const CloseContact &k : contacts) {
            if (TemplateContact(L, r.kept, k)) continue;
            const std::pair<u16, u16> key{std::min(k.group1, k.group2),
                                          std::max(k.group1, k.group2)};
            if (std::find(r.tried.begin(), r.tried.end(), key) != r.tried.end()) continue;
            r.tried.push_back(key);
            next = &k;
            break;
        }
        if (!next) // every contact left was taken up: those that are not the template's stay
            return static_cast<std::size_t>(
                std::count_if(contacts.begin(), contacts.end(), [&](const CloseContact &k) {
                    return !TemplateContact(L, r.kept, k);
                }));
        // first the peptide units of the backbone atoms involved, turned about their CA-CA
        // axes: no CA moves
        bool turned = false;
        for (const auto &[g, s] :
             {std::pair{next->group1, next->slot1}, {next->group2, next->slot2}}) {
            if (turned) break;
            if (s == 2 || s == 3)
                turned = TurnPeptideForContacts(r.target, g, r.limit);
            else if (s == 0 && g > 0)
                turned = TurnPeptideForContacts(r.target, static_cast<u16>(g - 1), r.limit);
        }
        if (turned) {
            r.any = true;
            r.fruitless.clear();
            continue;
        }
        const std::pair<u32, u32> region = ContactRegion(r.target, *next);
        const auto [a, b] = region;
        if (std::find(r.fruitless.begin(), r.fruitless.end(), region) != r.fruitless.end())
            continue;
        const auto accept = ContactFreeLoop(r.limit);
        const std::vector<RepairLoop> loops =
            LoopsAround(r.target, static_cast<u16>(a), static_cast<u16>(b), accept);
        if (loops.empty()) {
            r.fruitless.push_back(region);
            continue;
        }
        r.any = true;
        r.fruitless.clear();
        if (loops.size() == 1 || r.retries <= 0) {
            loops.front().chain.RestoreWithFlags();
            continue;
        }
        // each loop in turn with the repairs after it, until one leaves no contact
        const SavedGroups before(r.target, 0, L.nbGroups - 1);
        const std::vector<std::pair<u16, u16>> tried = r.tried;
        std::size_t fewest = 0;
        std::optional<SavedGroups> best;
        for (const RepairLoop &loop : loops) {
            if (best && r.retries-- <= 0) break;
            loop.chain.RestoreWithFlags();
            r.tried = tried;
            r.fruitless.clear();
            const std::size_t n = RepairBackboneFrom(r);
            if (n == 0) return 0;
            if (!best || n < fewest) {
                fewest = n;
                best.emplace(r.target, 0, L.nbGroups - 1);
            }
            before.RestoreWithFlags();
        }
        best->RestoreWithFlags();
        r.fruitless.clear();
        return fewest;
    }
}

// Atoms closer than this are not a model's: such a residue is not usable.
constexpr f64 kUnusableLimit = 1.0;

// The backbone repair (RepairBackboneFrom), then its last resort for every contact under
// 1.0 A it leaves, nearest first: the contact's region (ContactRegion) rebuilt by a longer
// loop (WideLoopsAround: past ten residues, to the ends of the strands or helices around
// it, systematic and database loops), the least moving one applied and the repair run
// again after it. Each region is widened once.
void RepairBackboneContacts(i16 target, const KeptSidechains &kept, f64 limit) {
    BackboneRepair r{target, kept, limit, {}, 6, false, {}};
    RepairBackboneFrom(r);
    std::vector<std::pair<u32, u32>> widened;
    for (;;) {
        const LayerRecord &L = PDB[target];
        std::pair<u32, u32> region{0, 0};
        bool found = false;
        for (const CloseContact &k : ModelCloseContacts(target, kUnusableLimit)) {
            if (TemplateContact(L, kept, k)) continue;
            region = ContactRegion(target, k);
            if (std::find(widened.begin(), widened.end(), region) != widened.end()) continue;
            found = true;
            break;
        }
        if (!found) break;
        widened.push_back(region);
        const std::vector<RepairLoop> loops =
            WideLoopsAround(target, static_cast<u16>(region.first), static_cast<u16>(region.second),
                            ContactFreeLoop(limit), ContactFreeLoop(limit, 5));
        if (loops.empty()) continue;
        r.any = true;
        loops.front().chain.RestoreWithFlags();
        r.tried.clear();
        r.fruitless.clear();
        RepairBackboneFrom(r);
    }
    if (r.any) DoAddPolarH(target);
}

// Heavy atoms closer than 2.0 A after the build. A carbonyl O in such a contact is first
// put in its peptide's plane when that frees it. Then, in two stages, each side chain
// involved (from CG on) that is not an observed one takes, of its rotamers, the
// best-scoring one that leaves no such contact, or else the one that leaves its nearest
// contact farthest; the rotamers are tried as the library gives them and turned by 15 and
// 30 degrees about chi1 and chi2. Then, for the contacts left (against a rebuilt loop or a
// new side chain that could not move away), the observed side chains of residues identical
// to their template's involved take the rotamer closest to what they were that leaves no
// such contact; one that no rotamer frees stays as it was. A contact between two observed
// side chains is the template's own and stays; locked residues never move.
void RepairCloseContactSidechains(i16 target, const KeptSidechains &kept, f64 kLimit) {
    LayerGridSession searching(target);
    std::vector<u8> tried(PDB[target].nbGroups, 0);
    {
        std::vector<u16> carbonyls;
        for (const CloseContact &k : ModelCloseContacts(target, kLimit))
            for (const auto &[g, s] : {std::pair{k.group1, k.slot1}, {k.group2, k.slot2}})
                if (s == 3 && !(PDB[target].groups[g]->flags & kGroupLocked) &&
                    std::find(carbonyls.begin(), carbonyls.end(), g) == carbonyls.end())
                    carbonyls.push_back(g);
        for (const u16 g : carbonyls)
            PlaceCarbonylInPlane(target, g, kLimit);
    }
    for (const bool observed : {false, true}) {
        for (int round = 0; round < 8; ++round) {
            const std::vector<CloseContact> contacts = ModelCloseContacts(target, kLimit);
            if (contacts.empty()) return;
            std::vector<u16> movable;
            for (const CloseContact &k : contacts) {
                // two observed side chains: the template's own contact
                if (observed && IsKept(kept, PDB[target].groups[k.group1]) &&
                    IsKept(kept, PDB[target].groups[k.group2]))
                    continue;
                for (const auto &[g, s] : {std::pair{k.group1, k.slot1}, {k.group2, k.slot2}}) {
                    const GroupRecord *G = PDB[target].groups[g];
                    if (s < 5 || tried[g] || IsKept(kept, G) != observed ||
                        (G->flags & (kGroupLocked | kTerminalGroup)) ||
                        !IsPlaceableResidue(target, g))
                        continue;
                    if (std::find(movable.begin(), movable.end(), g) == movable.end())
                        movable.push_back(g);
                    break;
                }
            }
            if (movable.empty()) break;
            for (const u16 g : movable) {
                tried[g] = 1;
                RepackForContacts(target, g, kLimit, observed, searching);
            }
        }
    }
}

// The residues of the contacts, as runs of neighbours in one chain ("GLN 39, PHE 93 -
// LEU 94"), as many runs as fit in room characters with ", ..." after them.
std::string ResidueRuns(i16 layer, const std::vector<CloseContact> &contacts, std::size_t room) {
    std::vector<u16> groups;
    for (const CloseContact &k : contacts) {
        groups.push_back(k.group1);
        groups.push_back(k.group2);
    }
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    const LayerRecord &L = PDB[layer];
    std::string text;
    for (std::size_t i = 0; i < groups.size();) {
        std::size_t j = i;
        while (j + 1 < groups.size() && groups[j + 1] == groups[j] + 1 &&
               L.groups[groups[j + 1]]->chain == L.groups[groups[j]]->chain)
            ++j;
        std::string run = (i ? ", " : "") + ResidueLabel(layer, groups[i]);
        if (j > i) run += " - " + ResidueLabel(layer, groups[j]);
        if (text.size() + run.size() + 5 > room) return text + ", ...";
        text += run;
        i = j + 1;
    }
    return text;
}

// The repair of the heavy atoms closer than 2.0 A after the build: the side chains first;
// then, when the build closes loops (loops set), the backbone (a peptide unit turned, or a
// loop rebuilt, and for a contact under 1.0 A a longer loop) for the contacts left. What
// remains is named in a note; the residues that hold atoms closer than 1.0 A are named as
// not usable in another.
void RepairCloseContacts(i16 target, const KeptSidechains &kept, bool loops) {
    constexpr f64 kLimit = 2.0;
    RepairCloseContactSidechains(target, kept, kLimit);
    std::vector<CloseContact> left = ModelCloseContacts(target, kLimit);
    if (loops && !left.empty()) {
        RepairBackboneContacts(target, kept, kLimit);
        left = ModelCloseContacts(target, kLimit);
    }
    if (left.empty()) return;
    std::string text = "The model of " + std::string(PDB[target].name) + " holds " +
                       std::to_string(left.size()) + (left.size() == 1 ? " pair" : " pairs") +
                       " of atoms closer than 2.0 A that no side-chain rotamer" +
                       (loops ? ", peptide turn or rebuilt loop" : "") + " removes:";
    for (std::size_t i = 0; i < left.size() && i < 20; ++i) {
        char d[32];
        std::snprintf(d, sizeof d, " (%.2f A)", left[i].distance);
        text += (i ? ", " : " ") + AtomLabel(target, left[i].group1, left[i].slot1) + " - " +
                AtomLabel(target, left[i].group2, left[i].slot2) + d;
    }
    if (left.size() > 20) text += ", ...";
    ShowMessage(text.c_str(), 0);
    // the pairs left under 1.0 A get a note of their own, which names their residues (runs
    // of neighbours, about 255 characters of them) where the first lists pairs
    std::vector<CloseContact> unusable;
    std::copy_if(left.begin(), left.end(), std::back_inserter(unusable),
                 [](const CloseContact &k) { return k.distance < kUnusableLimit; });
    if (unusable.empty()) return;
    const std::string head = "These residues of the model of " + std::string(PDB[target].name) +
                             " hold atoms closer than 1.0 A and are not usable: ";
    ShowMessage((head + ResidueRuns(target, unusable, 255 - head.size())).c_str(), 0);
}

// The note that lists the model's chain breaks ("GLY 23 - ALA 27"), the first 20 of them.
void NoteChainBreaks(i16 layer) {
    const std::vector<std::pair<u16, u16>> breaks = ModelChainBreaks(layer);
    if (breaks.empty()) return;
    std::string text = "The model of " + std::string(PDB[layer].name) + " has " +
                       std::to_string(breaks.size()) +
                       (breaks.size() == 1 ? " chain break" : " chain breaks") +
                       " where the alignment leaves residues without a template (close them with "
                       "the loop tools):";
    for (std::size_t i = 0; i < breaks.size() && i < 20; ++i)
        text += (i ? ", " : " ") + ResidueLabel(layer, breaks[i].first) + " - " +
                ResidueLabel(layer, breaks[i].second);
    if (breaks.size() > 20) text += ", ...";
    ShowMessage(text.c_str(), 0);
}

// The last step of every build: selection cleared, the threading energy and its colours.
void FinishBuild(i16 target) {
    NoteChainBreaks(target);
    SelectNone(target, target);
    RunThreadingEnergy(target);
    PDB[target].flags |= kLayerPdbLoadedFlags;
    gMustRedrawWindow |= (KM_Prefs && KM_Prefs->colourByThreading)
                             ? (kRedrawGraphic | kRedrawControlList | kRedrawAlignment)
                             : (kRedrawGraphic | kRedrawAlignment);
    SetCursorShape(kArrowCursor);
}

bool CheckLayers(i16 ref, i16 target) {
    if (LayerHasGroups(ref) && LayerHasGroups(target) && ref != target) return true;
    ShowMessage("To build a model you need a target sequence and a template structure aligned "
                "with it.",
                0);
    return false;
}

// The substitution weight of a target and a template letter, 0 when not positive or when a
// letter has no row in the matrix.
f32 PairWeight(u8 target, u8 templ) {
    const int a = MatrixLetterIndex(target), b = MatrixLetterIndex(templ);
    if (a < 0 || b < 0) return 0;
    const f32 w = wgts[a][b];
    return w > 0 ? w : 0;
}

// One template's entries of the complex mode, one per target group.
struct Position {
    u32 group = kNoGroup;
    f32 weight = 0;
    u8 code = ' ';
    f64 window = 0;
};

void WindowWeights(std::vector<Position> &table, u32 from, u32 to) {
    for (u32 g = from; g < to; ++g) {
        const u32 lo = g >= from + 5 ? g - 5 : from;
        const u32 hi = std::min(g + 5, to - 1);
        f64 sum = 0;
        for (u32 k = lo; k <= hi; ++k)
            sum += table[k].weight;
        table[g].window = sum;
    }
}

} // namespace

std::vector<std::pair<u16, u16>> ModelChainBreaks(i16 layer) {
    std::vector<std::pair<u16, u16>> breaks;
    if (!LayerHasGroups(layer)) return breaks;
    const LayerRecord &L = PDB[layer];
    u32 last = kNoGroup;
    bool gap = false;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!IsAminoAcidKind(G->kind) || Terminal(G)) continue;
        if (last != kNoGroup && L.groups[last]->chain != G->chain) last = kNoGroup, gap = false;
        const bool built = G->atomCount >= 3 && !IsUndefinedCoord(G->coords()[1]);
        if (!built) {
            gap = gap || last != kNoGroup;
            continue;
        }
        if (last != kNoGroup) {
            const GroupRecord *P = L.groups[last];
            if (gap || !DefinedWithin2(P->coords()[2], G->coords()[0], 9.0))
                breaks.emplace_back(static_cast<u16>(last), static_cast<u16>(g));
        }
        last = g;
        gap = false;
    }
    return breaks;
}

std::vector<CloseContact> ModelCloseContacts(i16 layer, f64 limit) {
    std::vector<CloseContact> out;
    if (!LayerHasGroups(layer)) return out;
    const LayerRecord &L = PDB[layer];
    struct Atom {
        u16 g, s;
        const f64 *p;
    };
    std::vector<Atom> atoms;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        if (!IsCloseContactGroup(L, g)) continue;
        const GroupRecord *G = L.groups[g];
        for (u32 s = 0; s < G->atomCount; ++s)
            if (IsCloseContactAtom(L, g, s))
                atoms.push_back({static_cast<u16>(g), static_cast<u16>(s), G->coords()[s]});
    }
    // one pass over a grid of cells as wide as the limit
    const f64 cell = std::max(limit, 1.0);
    auto key = [&](const f64 *p) {
        const auto c = [&](f64 v) { return static_cast<i64>(std::floor(v / cell)) & 0x1FFFFF; };
        return (c(p[0]) << 42) | (c(p[1]) << 21) | c(p[2]);
    };
    std::vector<std::pair<i64, u32>> cells(atoms.size());
    for (u32 i = 0; i < atoms.size(); ++i)
        cells[i] = {key(atoms[i].p), i};
    std::sort(cells.begin(), cells.end());
    auto bonded = [&](const Atom &a, const Atom &b) {
        return CloseContactBonded(L, a.g, a.s, b.g, b.s);
    };
    for (const Atom &a : atoms) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const f64 q[3] = {a.p[0] + dx * cell, a.p[1] + dy * cell, a.p[2] + dz * cell};
                    const i64 k = key(q);
                    auto it = std::lower_bound(cells.begin(), cells.end(), std::make_pair(k, 0u));
                    for (; it != cells.end() && it->first == k; ++it) {
                        const Atom &b = atoms[it->second];
                        if (b.g < a.g || (b.g == a.g && b.s <= a.s)) continue;
                        const f64 d = std::sqrt(Dist2(a.p, b.p));
                        const f64 within = a.g == b.g ? 1.0 : limit;
                        if (d < within && !bonded(a, b)) out.push_back({a.g, a.s, b.g, b.s, d});
                    }
                }
    }
    std::sort(out.begin(), out.end(),
              [](const CloseContact &x, const CloseContact &y) { return x.distance < y.distance; });
    return out;
}

u8 SidechainEquiv(u8 targetLetter, u8 templateLetter) {
    if (targetLetter < 'A' || targetLetter > 'Y' || templateLetter < 'A' || templateLetter > 'Y')
        return 0;
    return kEquiv.v[targetLetter - 'A'][templateLetter - 'A'];
}

void SpecialCase(u8 templateLetter, u8 targetLetter, u16 map[10]) {
    for (int i = 0; i < 10; ++i)
        map[i] = 0;
    auto set = [&](std::initializer_list<u16> slots) {
        int i = 0;
        for (u16 s : slots)
            map[i++] = s;
    };
    const bool KR = templateLetter == 'K' || templateLetter == 'R';
    if (targetLetter == 'H' && templateLetter == 'N') set({4, 5, 7, 6});
    if (targetLetter == 'H' && templateLetter == 'W') set({4, 5, 7, 6, 9, 8});
    if (targetLetter == 'I' && (KR || templateLetter == 'M' || templateLetter == 'P'))
        set({4, 5, 0, 6});
    if ((targetLetter == 'K' || targetLetter == 'M') && templateLetter == 'I') set({4, 5, 7});
    if (targetLetter == 'N' && templateLetter == 'H') set({4, 5, 7, 6});
    if (targetLetter == 'W' && KR) set({4, 5, 0, 6, 0, 7});
    if (targetLetter == 'Y' && KR) set({4, 5, 0, 0, 0, 0, 8});
}

i32 AverageBackbone(u16 reference, u16 target) {
    const i16 ref = static_cast<i16>(reference), tgt = static_cast<i16>(target);
    if (!CheckLayers(ref, tgt)) return 1;
    // The build prepares the force field for each loop and each pass of polar hydrogens:
    // what it could not do (a residue without a topology) is told once for the model.
    const OneReportPerJob oneReport;
    bool simple = nbLayer < 2;
    // 2. unaligned chain ends go; with loops the terminal groups and polar hydrogens come
    if (!SelectUnalignedEnds(ref, tgt)) {
        ShowMessage("No residue of the target sequence is aligned with the reference layer: no "
                    "model was built.",
                    0);
        SelectNone(tgt, tgt);
        return 1;
    }
    SetCursorShape(kWatchCursor);
    if (CountSelected(tgt) > 0) DoRemoveGroups(tgt);
    const bool loops = gBuildInsertedLoopsModel || gBuildDeletetedLoopsModel;
    if (loops) {
        // the model's chains are the target sequence's: a structure moved into the raw-
        // sequence place carries the interruptions of its own coordinates (residues its
        // crystal lacks), which the model, built on the templates' coordinates, does not
        // have; terminal groups there would sit on the next residue's N
        ConnectTargetChains(tgt);
        DoAddOXT(tgt);
        DoAddPolarH(tgt);
    }
    ModelChainLimits(tgt);
    LayerRecord &T = PDB[tgt];
    for (u32 g = 0; g < T.nbGroups; ++g)
        T.groups[g]->flags &= ~static_cast<u32>(kGroupLocked);

    // 3. the templates and, with several, their weights at every target group
    std::vector<i16> templates;
    for (i16 l = 0; l <= nbLayer; ++l)
        if (l != tgt && LayerHasGroups(l)) templates.push_back(l);
    std::vector<std::vector<Position>> tables;
    u32 start = 0, end = T.nbGroups;
    if (!simple) {
        bool noted = false;
        try {
            for (i16 l : templates) {
                std::vector<Position> table(T.nbGroups);
                const std::vector<u32> facing = FacingGroups(l, tgt);
                for (u32 g = 0; g < T.nbGroups; ++g) {
                    if (facing[g] == kNoGroup) continue;
                    const GroupRecord *S = PDB[l].groups[facing[g]];
                    table[g].group = facing[g];
                    table[g].code = Terminal(S) ? 'c' : S->kind;
                    if (MatrixLetterIndex(table[g].code) < 0 && !noted) {
                        ShowMessage("Src residue is not amino-acid", 0);
                        noted = true;
                    }
                    table[g].weight = PairWeight(T.groups[g]->kind, table[g].code);
                }
                WindowWeights(table, 0, T.nbGroups);
                tables.push_back(std::move(table));
            }
        } catch (const std::bad_alloc &) {
            tables.clear();
            simple = true;
        }
    }
    Progress(simple ? "TectonII: doing simple assignment of backbone\n"
                    : "TectonII: doing complex assignment of backbone\n");
    if (!simple) {
        // 4. templates straying from the reference, or ignored, leave the position
        const std::vector<u32> refFacing = FacingGroups(ref, tgt);
        start = kNoGroup;
        end = 0;
        for (u32 g = 0; g < T.nbGroups; ++g)
            if (refFacing[g] != kNoGroup) {
                if (start == kNoGroup) start = g;
                end = g + 1;
            }
        std::vector<bool> changed(templates.size(), false);
        for (u32 g = start; g < end; ++g) {
            if (refFacing[g] == kNoGroup) continue;
            const f64 *refCA = PDB[ref].groups[refFacing[g]]->coords()[1];
            const bool refUsable = PDB[ref].groups[refFacing[g]]->atomCount >= 2;
            for (std::size_t t = 0; t < templates.size(); ++t) {
                Position &p = tables[t][g];
                if (p.group == kNoGroup) continue;
                const GroupRecord *S = PDB[templates[t]].groups[p.group];
                bool drop = (S->flags & kGroupIgnoredInModelling) != 0;
                if (!drop && templates[t] != ref)
                    drop = !refUsable || S->atomCount < 2 ||
                           !DefinedWithin2(S->coords()[1], refCA, 6.25);
                if (drop) {
                    p = Position{};
                    changed[t] = true;
                }
            }
        }
        for (std::size_t t = 0; t < templates.size(); ++t)
            if (changed[t]) WindowWeights(tables[t], start, end);
        for (u32 g = start; g < end; ++g) {
            f64 sum = 0;
            u32 n = 0;
            for (auto &table : tables)
                if (table[g].group != kNoGroup) sum += table[g].window, ++n;
            for (auto &table : tables)
                if (table[g].group != kNoGroup)
                    table[g].window = sum > 0 ? table[g].window / sum : 1.0 / n;
        }
    }

    // 5. - 7. every target residue from its templates; the residues completed meanwhile
    // are scored against one grid of the layer, which follows every residue placed
    ResetCoordinates(tgt);
    KeptSidechains kept;
    {
        LayerGridSession placing(tgt);
        for (u32 g = start; g < end; ++g) {
            GroupRecord *G = T.groups[g];
            const ResidueStart begin = StartResidue(G);
            if (begin == ResidueStart::kStop) break;
            if (begin == ResidueStart::kSkip) continue;
            Assignment a(G->atomCount);
            bool stop = false;
            for (std::size_t t = 0; t < templates.size() && !stop; ++t) {
                u32 sg = kNoGroup;
                f64 weight = 1.0;
                if (simple) {
                    u8 code = ' ';
                    const u16 found =
                        IsPlacedGroup(G)
                            ? FindAAalignedwithQuery(templates[t], G->alignColumn, nullptr, &code)
                            : kNone16;
                    sg = found == kNone16 ? kNoGroup : found;
                } else {
                    sg = tables[t][g].group;
                    weight = tables[t][g].window;
                }
                if (sg == kNoGroup) continue;
                const GroupRecord *S = PDB[templates[t]].groups[sg];
                if (!UsableTemplateResidue(S)) continue;
                if (AddTemplateResidue(G, S, weight, a) == AssignStop::kTooManyAtoms) {
                    ShowMessage("bug: too many atoms", 0);
                    stop = true;
                }
            }
            if (stop) break;
            if (FinishResidue(tgt, static_cast<u16>(g), a, simple)) kept.push_back(G);
            placing.Moved(static_cast<u16>(g));
        }
    }
    std::sort(kept.begin(), kept.end());

    // 8. terminal groups in place, the side chains left to build get their best rotamer
    UpdateOXTandHHTpositions(tgt);
    CompleteIncompleteSidechains(tgt, start, end);
    // 9. - 11. chains, loops, clashing side chains
    LinkChains(tgt);
    if (loops) DoAddPolarH(tgt);
    if (loops)
        CompleteModelLoops(tgt, gBuildDeletetedLoopsModel, gBuildInsertedLoopsModel,
                           ContactFreeLoop(2.0));
    RepairClashingSidechains(tgt, kept);
    RepairCloseContacts(tgt, kept, loops);
    FinishBuild(tgt);
    return 0;
}

void AttributeBfactor(i16 reference, i16 target) {
    if (!LayerHasGroups(reference) || !LayerHasGroups(target)) return;
    const std::vector<u32> facing = FacingGroups(reference, target);
    LayerRecord &T = PDB[target];
    for (u32 g = 0; g < T.nbGroups; ++g) {
        const GroupRecord *G = T.groups[g];
        if (!IsAminoAcidKind(G->kind) || facing[g] == kNoGroup || !T.atoms[g]) continue;
        const GroupRecord *R = PDB[reference].groups[facing[g]];
        const AtomRecord *refAtoms = PDB[reference].atoms[facing[g]];
        if (!IsAminoAcidKind(R->kind) || !refAtoms) continue;
        for (u32 s = 0; s < G->atomCount; ++s) {
            const f64 *p = G->coords()[s];
            if (IsUndefinedCoord(p)) continue;
            f64 best = 10000000.0;
            u32 nearest = kNoGroup;
            for (u32 r = 0; r < R->atomCount; ++r) {
                const f64 *q = R->coords()[r];
                if (IsUndefinedCoord(q)) continue;
                const f64 d2 = (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                               (p[2] - q[2]) * (p[2] - q[2]);
                if (d2 < best) best = d2, nearest = r;
            }
            if (nearest == kNoGroup) continue;
            const u32 b = static_cast<u32>(std::trunc(10.0 * std::sqrt(best))) * 100u +
                          refAtoms[nearest].bfactor;
            // the field holds hundredths up to 655.35; a farther atom keeps the largest value
            T.atoms[g][s].bfactor = static_cast<u16>(std::min<u32>(b, 65535u));
        }
    }
}

i32 NewAverageBackbone(i16 reference, i16 target) {
    if (!CheckLayers(reference, target)) return 1;
    const OneReportPerJob oneReport; // told once for the model, as in AverageBackbone
    SetCursorShape(kWatchCursor);
    LayerRecord &T = PDB[target];
    std::vector<u8> saved(T.nbGroups);
    for (u32 g = 0; g < T.nbGroups; ++g)
        saved[g] = (T.groups[g]->flags & kGroupSelected) != 0;
    // 1. the unaligned chain ends are kept, locked and undefined
    SelectUnalignedEnds(reference, target);
    for (u32 g = 0; g < T.nbGroups; ++g) {
        GroupRecord *G = T.groups[g];
        G->flags &= ~static_cast<u32>(kGroupLocked);
        if (G->flags & kGroupSelected) G->flags |= kGroupLocked;
    }
    ResetCoordinates(target);
    std::vector<i16> templates;
    std::vector<std::vector<u32>> facing;
    for (i16 l = 0; l <= nbLayer; ++l)
        if (l != target && LayerHasGroups(l) && (PDB[l].flags & kLayerTemplate)) {
            templates.push_back(l);
            facing.push_back(FacingGroups(l, target));
        }
    {
        LayerGridSession placing(target);
        for (u32 g = 0; g < T.nbGroups; ++g) {
            GroupRecord *G = T.groups[g];
            if (G->flags & kGroupLocked) continue;
            const ResidueStart begin = StartResidue(G);
            if (begin == ResidueStart::kStop) break;
            if (begin == ResidueStart::kSkip) continue;
            Assignment a(G->atomCount);
            bool stop = false, locked = false;
            for (std::size_t t = 0; t < templates.size() && !stop; ++t) {
                if (facing[t][g] == kNoGroup) continue;
                const GroupRecord *S = PDB[templates[t]].groups[facing[t][g]];
                if ((S->flags & kGroupIgnoredInModelling) || !UsableTemplateResidue(S)) continue;
                if (AddTemplateResidue(G, S, 1.0, a) == AssignStop::kTooManyAtoms) {
                    ShowMessage("bug: too many atoms", 0);
                    stop = true;
                }
                if (G->kind == 'G' || G->kind == 'A' || S->kind == G->kind) {
                    if (!locked)
                        std::fprintf(stderr, "ORMEX: locking sidechain %c%c%c %3u\n", G->name[0],
                                     G->name[1], G->name[2], g + 1);
                    locked = true;
                    G->flags |= kGroupLocked;
                }
            }
            if (stop) break;
            FinishResidue(target, static_cast<u16>(g), a, true);
            placing.Moved(static_cast<u16>(g));
        }
    }
    // identical residues are locked here, which the repair already leaves alone
    CompleteIncompleteSidechains(target, 0, T.nbGroups);
    LinkChains(target);
    RepairClashingSidechains(target, {});
    RepairCloseContacts(target, {}, false);
    FinishBuild(target);
    for (u32 g = 0; g < T.nbGroups; ++g)
        if (saved[g]) T.groups[g]->flags |= kGroupSelected;
    return 0;
}

u32 PrepareForMinimization(i16 layer, const char *name, char *path) {
    (void)name;
    if (!LayerHasGroups(layer)) return 1;
    // 1. every chain's leading groups without a backbone N go
    std::vector<u8> gone(PDB[layer].nbGroups, 0);
    const std::vector<u32> limits = ModelChainLimits(layer);
    for (std::size_t c = 0; c + 1 < limits.size(); ++c)
        for (u32 g = limits[c]; g < limits[c + 1]; ++g) {
            const GroupRecord *G = PDB[layer].groups[g];
            if (G->atomCount > 0 && !IsUndefinedCoord(G->coords()[0])) break;
            gone[g] = 1;
        }
    if (std::find(gone.begin(), gone.end(), 1) != gone.end())
        DeleteMarkedGroups(layer, gone.data(), 0);
    if (!LayerHasGroups(layer) || PDB[layer].nbGroups == 0) {
        ShowMessage("The model has no residue with a backbone: nothing was written.", 0);
        return 1;
    }
    // the alignment starts again at column 0
    u32 shift = kNoGroup;
    for (i16 l = 0; l <= nbLayer; ++l)
        if (LayerHasGroups(l) && PDB[l].nbGroups && IsPlacedGroup(PDB[l].groups[0]))
            shift = std::min<u32>(shift, PDB[l].groups[0]->alignColumn);
    if (shift != kNoGroup && shift > 0)
        for (i16 l = 0; l <= nbLayer; ++l) {
            if (!LayerHasGroups(l)) continue;
            for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
                GroupRecord *G = PDB[l].groups[g];
                if (G->alignColumn != kNoColumn)
                    G->alignColumn =
                        static_cast<u16>(G->alignColumn >= shift ? G->alignColumn - shift : 0);
            }
            PDB[l].alignLength =
                static_cast<u16>(PDB[l].alignLength >= shift ? PDB[l].alignLength - shift : 0);
        }
    // 2. the groups up to the last with a backbone N are written
    LayerRecord &L = PDB[layer];
    u32 last = kNoGroup;
    for (u32 g = L.nbGroups; g-- > 0;)
        if (L.groups[g]->atomCount > 0 && !IsUndefinedCoord(L.groups[g]->coords()[0])) {
            last = g;
            break;
        }
    if (last == kNoGroup) {
        ShowMessage("The model has no residue with a backbone: nothing was written.", 0);
        return 1;
    }
    SelectNone(layer, layer);
    SelectFromTo(layer, 0, static_cast<u16>(last));
    u16 renamed = 0;
    FixNamingConvention(layer, &renamed);
    if (L.groups[last]->alignColumn != kNoColumn)
        L.alignLength = static_cast<u16>(L.groups[last]->alignColumn + 1);
    char file[kPathMax];
    SetFilePathInLocal(file, gTempParID, "modB7.pdb");
    if (!file[0]) return 1;
    std::remove(file);
    const u32 result = pdb_Output(layer, file, 0, 0, 0, 0);
    if (path) std::snprintf(path, 1024, "%s", file);
    return result;
}

} // namespace ormex
