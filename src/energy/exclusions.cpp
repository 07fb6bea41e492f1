// The per-atom exclusion lists of the non-bonded pair loop: built from the topology
// templates and the junction entries, then sorted in pair-loop order.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "energy/assembly.h"
#include "energy/topology.h"

namespace ormex {

namespace {

// Builds, extends and sorts the lists of partners that an atom excludes or treats as third
// neighbours. A list is a heap array closed by an entry of kind kExclusionEnd, and a null list is
// an empty one; ListLength counts up to that mark. FillExclusionList replaces a list,
// AppendExclusion adds single partners at its end, and sorting belongs after both, since it also
// blanks repeated and absent partners.
u32 ListLength(const ExclusionEntry *list) {
    u32 n = 0;
    while (list && list[n].kind != kExclusionEnd)
        ++n;
    return n;
}

struct ModeEntry {
    u16 slot;
    u16 kind;
};

// Entries across the peptide bond for an atom of slot `mode` (partners in the next group).
std::vector<ModeEntry> ModeEntries(u16 mode, u16 h) {
    switch (mode) {
    case 1:
        return {{0, kExclusionExcluded}, {1, kExclusionThirdNeighbour}};
    case 2: {
        std::vector<ModeEntry> e = {{0, kExclusionExcluded},
                                    {1, kExclusionExcluded},
                                    {2, kExclusionThirdNeighbour},
                                    {4, kExclusionThirdNeighbour}};
        // h is the one partner slot that varies; kExclusionEnd stands for no such partner.
        if (h != kExclusionEnd) e.push_back({h, kExclusionExcluded});
        return e;
    }
    case 3:
        return {{0, kExclusionExcluded}, {1, kExclusionThirdNeighbour}};
    case 4:
        return {{0, kExclusionThirdNeighbour}};
    default:
        return {};
    }
}

} // namespace

i32 FillExclusionList(u16 g, u16 mode, u16 h, ExclusionEntry **list, const u16 *tmpl) {
    std::free(*list);
    *list = nullptr;
    std::vector<ExclusionEntry> e;
    if (tmpl) {
        const u16 *p = tmpl;
        // The template holds two runs, each closed by kTermEnd: 5 6 END 7 END excludes slots 5 and
        // 6 and makes 7 a third neighbour. Both marks must be there, even for an empty run.
        for (; *p != kTermEnd; ++p)
            e.push_back({g, *p, kExclusionExcluded});
        for (++p; *p != kTermEnd; ++p)
            e.push_back({g, *p, kExclusionThirdNeighbour});
    }
    for (const ModeEntry &m : ModeEntries(mode, h))
        e.push_back({static_cast<u16>(g + 1), m.slot, m.kind});
    if (e.empty()) return 0;
    auto *block =
        static_cast<ExclusionEntry *>(std::malloc((e.size() + 1) * sizeof(ExclusionEntry)));
    if (!block) return 1;
    std::copy(e.begin(), e.end(), block);
    block[e.size()] = {kExclusionEnd, kExclusionEnd, kExclusionEnd};
    *list = block;
    return 0;
}

bool AppendExclusion(ExclusionEntry **list, u16 group, u16 slot, u16 kind) {
    const u32 n = ListLength(*list);
    // Room for the n old entries, the new one and the end mark: with n = 3 the new entry replaces
    // the old mark at index 3. If realloc fails, the old list is unchanged and still belongs to
    // the caller.
    auto *grown =
        static_cast<ExclusionEntry *>(std::realloc(*list, (n + 2) * sizeof(ExclusionEntry)));
    if (!grown) return false;
    grown[n] = {group, slot, kind};
    grown[n + 1] = {kExclusionEnd, kExclusionEnd, kExclusionEnd};
    *list = grown;
    return true;
}

void SortGroupExclusions(i16 layer, u16 g) {
    LayerRecord &L = PDB[layer];
    const GroupRecord *G = L.groups[g];
    const u32 n = AtomsOf(*G);
    for (u32 a = 0; a < n; ++a) {
        ExclusionEntry *list = L.atoms[g][a].exclusions;
        const u32 len = ListLength(list);
        if (len == 0) continue;
        // A partner listed both ways counts as excluded: the excluded entry sorts first and
        // the repeat after it is dropped.
        std::stable_sort(list, list + len, [](const ExclusionEntry &x, const ExclusionEntry &y) {
            if (x.group != y.group) return x.group < y.group;
            if (x.slot != y.slot) return x.slot < y.slot;
            return x.kind < y.kind;
        });
        u16 lastGroup = kExclusionNoPartner, lastSlot = kExclusionNoPartner;
        for (u32 k = 0; k < len; ++k) {
            ExclusionEntry &e = list[k];
            // Entries made for group g + 1 can point past the last group or at a slot the partner
            // lacks; they are caught here.
            const bool exists =
                e.group < L.nbGroups && L.groups[e.group] && e.slot < AtomsOf(*L.groups[e.group]);
            if (!exists || (e.group == lastGroup && e.slot == lastSlot)) {
                // Only the group is overwritten. The kind stays, so ListLength still counts this
                // entry and does not stop before those behind it.
                e.group = kExclusionNoPartner;
                continue;
            }
            lastGroup = e.group;
            lastSlot = e.slot;
        }
    }
}

void SortExclusionList(i16 layer) {
    LayerRecord &L = PDB[layer];
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g)
        SortGroupExclusions(layer, static_cast<u16>(g));
}

} // namespace ormex
