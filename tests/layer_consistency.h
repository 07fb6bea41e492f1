// The consistency check of a layer's records, run by the editing tests after every edit:
// group and atom tables, atom slots, explicit bonds, disulfide partners, chain links, the
// H-bond list, the hydrogen table, user labels, alignment columns, selection bits, the chain
// table, SS vectors and surface vertices. Each problem is one line naming the record.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/records.h"

namespace ormex::testing_util {

// Returns one line of text for each broken rule, so an empty vector means the layer is consistent.
// The layer is only read. A problem does not end the walk, except where the index or the tables
// that later checks read through are missing.
inline std::vector<std::string> LayerProblems(i16 layer) {
    std::vector<std::string> out;
    auto fail = [&](const std::string &what) { out.push_back(what); };
    if (!LayerIndexValid(layer)) return {"layer index out of range"};
    const LayerRecord &L = PDB[layer];
    if (!L.groups || !L.atoms) {
        // Missing tables are allowed only for a layer that counts no groups; either way the walk
        // ends here, since the checks below index both tables.
        if (L.nbGroups != 0) fail("groups counted without tables");
        return out;
    }
    const u32 n = L.nbGroups;
    if (n > L.groupCapacity) fail("more groups than the tables hold");
    // Entries from the count up to the capacity must be null in both tables: with 3 groups and a
    // capacity of 5, entries 3 and 4. An edit that removes a group therefore has to clear the
    // entry it vacates.
    for (u32 g = n; g < L.groupCapacity; ++g)
        if (L.groups[g] || L.atoms[g]) fail("table entry past the count " + std::to_string(g));
    // Gives 0 for a group out of range or null, so that a comparison such as atom >= 0 reports the
    // reference instead of following it.
    auto atomsOf = [&](u32 g) -> u32 { return g < n && L.groups[g] ? AtomsOf(*L.groups[g]) : 0; };
    auto slotsOf = [&](u32 g) -> u32 { return g < n && L.groups[g] ? L.groups[g]->atomCount : 0; };
    // Meaningful only once anyColumn is set; without that flag a first group in column 0 would be
    // reported as not after the previous one.
    u16 lastColumn = 0;
    bool anyColumn = false;
    for (u32 g = 0; g < n; ++g) {
        const std::string at = "group " + std::to_string(g);
        const GroupRecord *G = L.groups[g];
        if (!G || !L.atoms[g]) {
            fail(at + ": null entry");
            continue;
        }
        if (G->slotCapacity && G->atomCount > G->slotCapacity) fail(at + ": slots past the block");
        if (G->bondCount > 0 && !G->bonds) fail(at + ": bonds counted without a list");
        if (G->bondCapacity && G->bondCount > G->bondCapacity) fail(at + ": bonds past the list");
        for (u32 b = 0; G->bonds && b < G->bondCount; ++b) {
            const BondRecord &r = G->bonds[b];
            const std::string bond = at + " bond " + std::to_string(b);
            if (r.atom >= AtomsOf(*G)) fail(bond + ": atom out of range");
            // The group is tested first, so a bad partner group gives one line and not a second
            // one about its atom. The atom is bounded by the partner's group, not by G.
            if (r.partnerGroup >= n)
                fail(bond + ": partner group " + std::to_string(r.partnerGroup) + " out of range");
            else if (r.partnerAtom >= atomsOf(r.partnerGroup))
                fail(bond + ": partner atom out of range");
        }
        // The link must be mutual: if group 3 names 10, group 10 must name 3.
        if (G->ssPartner != kNone16) {
            if (G->ssPartner >= n)
                fail(at + ": disulfide partner out of range");
            else if (L.groups[G->ssPartner]->ssPartner != g)
                fail(at + ": disulfide partner does not name it back");
        }
        // chain links: a link to the next group is a link from it
        const bool next = G->flags & kGroupBondedNext;
        // False for the last group, so a forward link from it is reported as one-sided.
        const bool nextBack =
            g + 1 < n && L.groups[g + 1] && (L.groups[g + 1]->flags & kGroupBondedPrev);
        if (next != nextBack) fail(at + ": chain link to the next group is one-sided");
        // The comparison above looks only from a group to its successor, which leaves a backward
        // link of group 0 to be tested here.
        if (g == 0 && (G->flags & kGroupBondedPrev)) fail(at + ": first group linked backwards");
        if ((G->flags & kGroupOwnsOXT) &&
            !(g + 1 < n && L.groups[g + 1] && (L.groups[g + 1]->flags & kGroupOXT)))
            fail(at + ": owns an OXT group that does not follow it");
        if ((G->flags & kGroupOwnsHHT) &&
            !(g > 0 && L.groups[g - 1] && (L.groups[g - 1]->flags & kGroupHHT)))
            fail(at + ": owns an HHT group that does not precede it");
        // Only the three lowest bits may be set: flags of 9 leave 8 after the mask and are
        // reported.
        for (u32 a = 0; a < AtomsOf(*G); ++a)
            if (L.atoms[g][a].flags & ~0x7u) fail(at + ": atom flags with unknown bits");
        if (G->alignColumn != kNone16) {
            // An alignment length of 0 switches off this upper bound, but the order of the columns
            // is still checked.
            if (G->alignColumn >= L.alignLength && L.alignLength != 0)
                fail(at + ": alignment column past the alignment length");
            // Columns must rise strictly, though gaps are fine and groups without a column are
            // skipped: 0, none, 4 passes, while 0, 4, 4 is reported.
            if (anyColumn && G->alignColumn <= lastColumn)
                fail(at + ": alignment column not after the previous one");
            lastColumn = G->alignColumn;
            anyColumn = true;
        }
    }
    if (L.nbHydrogens > 0 && !L.hydrogens) fail("hydrogens counted without a table");
    if (L.hydrogenCapacity && L.nbHydrogens > L.hydrogenCapacity) fail("hydrogens past the table");
    for (u32 k = 0; L.hydrogens && k < L.nbHydrogens; ++k) {
        const HydrogenRecord &h = L.hydrogens[k];
        if (h.group >= n)
            fail("hydrogen " + std::to_string(k) + ": group out of range");
        else if (h.parentAtom >= atomsOf(h.group))
            fail("hydrogen " + std::to_string(k) + ": parent atom out of range");
    }
    if (L.nbHbonds > 0 && !L.hbonds) fail("H-bonds counted without a list");
    for (u32 k = 0; L.hbonds && k < L.nbHbonds; ++k) {
        const HBondRecord &r = L.hbonds[k];
        const std::string at = "H-bond " + std::to_string(k);
        if (r.donorGroup >= n || r.acceptorGroup >= n) {
            fail(at + ": group out of range");
            continue;
        }
        // donorAtom has two meanings: an index into the layer's hydrogen table when
        // donorIsHydrogen is set, otherwise an atom of donorGroup.
        if (r.donorIsHydrogen ? r.donorAtom >= L.nbHydrogens : r.donorAtom >= atomsOf(r.donorGroup))
            fail(at + ": donor atom out of range");
        if (r.acceptorAtom >= atomsOf(r.acceptorGroup)) fail(at + ": acceptor atom out of range");
    }
    for (u32 k = 0; L.userLabels && k < L.nbUserLabels; ++k) {
        const UserLabelRecord &r = L.userLabels[k];
        if (r.group1 >= n || r.group2 >= n) fail("label " + std::to_string(k) + ": group gone");
        // kNone16 stands for no atom and is accepted, whereas both groups must always exist.
        if ((r.atom1 != kNone16 && r.atom1 >= atomsOf(r.group1)) ||
            (r.atom2 != kNone16 && r.atom2 >= atomsOf(r.group2)))
            fail("label " + std::to_string(k) + ": atom out of range");
    }
    if (L.chains) {
        if (L.nbChains > 0 && L.chains[0].firstGroup != 0)
            fail("chain table: first chain not at 0");
        // The table holds one entry more than there are chains, the last marking the end. Two
        // chains over 12 groups may start at 0 and 5, followed by 12; equal neighbours would mean
        // an empty chain.
        for (u32 c = 0; c < L.nbChains; ++c)
            if (L.chains[c].firstGroup >= L.chains[c + 1].firstGroup)
                fail("chain table: chain " + std::to_string(c) + " empty or out of order");
        if (L.chains[L.nbChains].firstGroup != n) fail("chain table: end is not the group count");
    }
    // Both ends are inclusive, so a vector over a single group is valid and last must stay below
    // the group count.
    for (u32 v = 0; L.ssVectors && v < L.nbSSVectors; ++v)
        if (L.ssVectors[v].first > L.ssVectors[v].last || L.ssVectors[v].last >= n)
            fail("SS vector " + std::to_string(v) + " out of range");
    for (u32 v = 0; L.surfVertices && v < L.nbSurfaceVertices; ++v)
        if (L.surfVertices[v].group >= n ||
            L.surfVertices[v].atom >= slotsOf(L.surfVertices[v].group)) {
            fail("surface vertex " + std::to_string(v) + ": atom out of range");
            // Only the first bad vertex is reported, unlike the checks above, which list each one.
            break;
        }
    return out;
}

// Fails the test with every problem of the layer.
#define EXPECT_LAYER_CONSISTENT(layer)                                                             \
    do {                                                                                           \
        const auto problems_ = ::ormex::testing_util::LayerProblems(layer);                        \
        std::string text_;                                                                         \
        for (std::size_t i_ = 0; i_ < problems_.size() && i_ < 20; ++i_)                           \
            text_ += problems_[i_] + "\n";                                                         \
        EXPECT_TRUE(problems_.empty()) << "layer " << (layer) << ":\n" << text_;                   \
    } while (0)

} // namespace ormex::testing_util
