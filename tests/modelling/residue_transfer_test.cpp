// Residue transfer between two layers of ubiquitin: the copy's clipboard text, pasted whole
// residues keeping their atoms, names and B-factors, coordinates only onto the same residues,
// backbone only and side chains only, the append when the selections differ in size, one
// undo step that gives the destination back bit for bit, and the refusals that change
// nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/undo.h"
#include "model/selection.h"
#include "modelling/residue_transfer.h"
#include "platform/platform.h"
#include "sidechain_fixture.h"

namespace ormex {
namespace {

using namespace sidechain_test;

class ResidueTransferTest : public SidechainTest {
  protected:
    void SetUp() override {
        SidechainTest::SetUp();
        ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
        ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
        ASSERT_EQ(nbLayer, 1);
        // The source differs from the destination: moved by (1, -2, 0.5) A, other B-factors.
        for (u16 g = 0; g < PDB[0].nbGroups; ++g) {
            GroupRecord &G = *PDB[0].groups[g];
            for (u32 s = 0; s < G.atomCount; ++s) {
                if (IsUndefinedCoord(G.coords()[s])) continue;
                G.coords()[s][0] += 1.0;
                G.coords()[s][1] -= 2.0;
                G.coords()[s][2] += 0.5;
                PDB[0].atoms[g][s].bfactor = static_cast<u16>(1000 + g);
            }
        }
    }
    static void Select(i16 layer, u16 first, u16 last) {
        SelectNone(layer, layer);
        SelectFromTo(layer, first, last);
    }
    // Copies source residues from..to of layer 0 and pastes them (mode) onto dest residues
    // from..to of layer 1; returns layer 1 as it was before the paste.
    static std::vector<ResidueSnapshot> Transfer(u16 srcFirst, u16 srcLast, u16 dstFirst,
                                                 u16 dstLast, i16 mode) {
        Select(0, srcFirst, srcLast);
        DoCopyResidues(0);
        Select(1, dstFirst, dstLast);
        std::vector<ResidueSnapshot> before = Layer(1);
        DoPasteResidues(1, mode);
        return before;
    }
    static std::vector<ResidueSnapshot> Layer(i16 layer) {
        std::vector<ResidueSnapshot> all;
        for (u16 g = 0; g < PDB[layer].nbGroups; ++g)
            all.push_back(ResidueSnapshot::Of(layer, g));
        return all;
    }
    static bool SameLayer(i16 layer, const std::vector<ResidueSnapshot> &before) {
        if (PDB[layer].nbGroups != before.size()) return false;
        for (u16 g = 0; g < PDB[layer].nbGroups; ++g)
            if (!(ResidueSnapshot::Of(layer, g) == before[g])) return false;
        return true;
    }
    static bool SameCoords(i16 la, u16 ga, i16 lb, u16 gb, u32 first, u32 end) {
        const GroupRecord &A = *PDB[la].groups[ga];
        const GroupRecord &B = *PDB[lb].groups[gb];
        return std::memcmp(A.coords()[first], B.coords()[first], (end - first) * 3 * sizeof(f64)) ==
               0;
    }
    std::string LastMessage() const {
        return headless::Messages().empty() ? "" : headless::Messages().back();
    }
};

// Whole residues onto other residues: the destination's selected residues become copies of
// the source's, atoms, names, B-factors and coordinates exactly, in their own chain place;
// undo gives the layer back bit for bit, redo the pasted residues again.
TEST_F(ResidueTransferTest, WholeResiduesKeepAtomsNamesAndBfactorsAndUndoExactly) {
    Select(0, 10, 14);
    DoCopyResidues(0);
    std::string kinds;
    for (u16 g = 10; g <= 14; ++g)
        kinds += static_cast<char>(PDB[0].groups[g]->kind);
    EXPECT_EQ(GetClipboardText(), kinds);
    Select(1, 40, 44);
    std::vector<std::string> numbers;
    for (u16 g = 40; g <= 44; ++g) {
        ASSERT_NE(PDB[1].groups[g]->kind, PDB[0].groups[g - 30]->kind) << g;
        numbers.emplace_back(PDB[1].groups[g]->resNum);
    }
    const std::vector<ResidueSnapshot> before = Layer(1);
    DoPasteResidues(1, 0);
    EXPECT_EQ(UndoCode, 40);
    for (u16 i = 0; i < 5; ++i) {
        const ResidueSnapshot src = ResidueSnapshot::Of(0, 10 + i);
        const ResidueSnapshot dst = ResidueSnapshot::Of(1, 40 + i);
        EXPECT_EQ(dst.name, src.name);
        EXPECT_EQ(dst.kind, src.kind);
        EXPECT_EQ(dst.names, src.names);
        EXPECT_EQ(dst.bfactors, src.bfactors);
        EXPECT_EQ(dst.occupancies, src.occupancies);
        EXPECT_EQ(dst.coords.size(), src.coords.size());
        EXPECT_TRUE(SameCoords(0, 10 + i, 1, 40 + i, 0, PDB[0].groups[10 + i]->atomCount));
        EXPECT_EQ(std::string(PDB[1].groups[40 + i]->resNum), numbers[i]);
        EXPECT_TRUE(PDB[1].groups[40 + i]->flags & kGroupSelected);
    }
    // the rest of the layer is untouched
    for (u16 g = 0; g < PDB[1].nbGroups; ++g)
        if (g < 40 || g > 44) {
            EXPECT_TRUE(ResidueSnapshot::Of(1, g) == before[g]) << g;
        }
    const std::vector<ResidueSnapshot> pasted = Layer(1);
    DoBiDoUndo();
    EXPECT_TRUE(SameLayer(1, before));
    DoBiDoRedo();
    EXPECT_TRUE(SameLayer(1, pasted));
}

// The same residues: coordinates only; the destination keeps its atom records (B-factors).
TEST_F(ResidueTransferTest, SameResiduesTakeCoordinatesOnly) {
    const std::vector<ResidueSnapshot> before = Transfer(20, 29, 20, 29, 0);
    for (u16 g = 20; g <= 29; ++g) {
        EXPECT_TRUE(SameCoords(0, g, 1, g, 0, PDB[1].groups[g]->atomCount)) << g;
        EXPECT_EQ(ResidueSnapshot::Of(1, g).bfactors, before[g].bfactors);
        EXPECT_EQ(ResidueSnapshot::Of(1, g).names, before[g].names);
    }
    DoBiDoUndo();
    EXPECT_TRUE(SameLayer(1, before));
}

// Backbone only (N, CA, C, O) and side chains only, onto matching residues.
TEST_F(ResidueTransferTest, BackboneOnlyAndSideChainsOnly) {
    const std::vector<ResidueSnapshot> before = Transfer(30, 35, 30, 35, 1);
    for (u16 g = 30; g <= 35; ++g) {
        EXPECT_TRUE(SameCoords(0, g, 1, g, 0, 4)) << g;
        const GroupRecord &D = *PDB[1].groups[g];
        if (D.atomCount > 4) {
            EXPECT_EQ(std::memcmp(D.coords()[4], &before[g].coords[12],
                                  (D.atomCount - 4) * 3 * sizeof(f64)),
                      0)
                << g;
        }
    }
    DoBiDoUndo();
    ASSERT_TRUE(SameLayer(1, before));

    DoPasteResidues(1, 2);
    for (u16 g = 30; g <= 35; ++g) {
        const GroupRecord &D = *PDB[1].groups[g];
        EXPECT_EQ(std::memcmp(D.coords(), before[g].coords.data(), 4 * 3 * sizeof(f64)), 0) << g;
        EXPECT_TRUE(SameCoords(0, g, 1, g, 4, D.atomCount)) << g;
    }
    DoBiDoUndo();
    EXPECT_TRUE(SameLayer(1, before));
}

// Side chains onto other residues: each destination takes the source's kind and side chain
// (its coordinates and B-factors); its backbone stays.
TEST_F(ResidueTransferTest, SideChainsOntoOtherResiduesChangeTheirKind) {
    const std::vector<ResidueSnapshot> before = Transfer(40, 44, 10, 14, 2);
    for (u16 i = 0; i < 5; ++i) {
        const GroupRecord &S = *PDB[0].groups[40 + i];
        const GroupRecord &D = *PDB[1].groups[10 + i];
        EXPECT_EQ(D.kind, S.kind);
        EXPECT_EQ(D.atomCount, S.atomCount);
        EXPECT_EQ(std::memcmp(D.coords(), before[10 + i].coords.data(), 4 * 3 * sizeof(f64)), 0);
        EXPECT_TRUE(SameCoords(0, 40 + i, 1, 10 + i, 4, S.atomCount));
        for (u32 s = 4; s < S.atomCount; ++s) {
            EXPECT_EQ(std::string(PDB[1].atoms[10 + i][s].name),
                      std::string(PDB[0].atoms[40 + i][s].name));
            EXPECT_EQ(PDB[1].atoms[10 + i][s].bfactor, PDB[0].atoms[40 + i][s].bfactor);
        }
    }
    EXPECT_EQ(gMutateInProgress, 0);
    DoBiDoUndo();
    EXPECT_TRUE(SameLayer(1, before));
}

// Selections of different sizes: with a yes the copied residues are appended, exactly; with
// the question cancelled nothing changes. Undo takes the appended groups away.
TEST_F(ResidueTransferTest, DifferentCountsAppendOnYes) {
    Select(0, 5, 7);
    DoCopyResidues(0);
    Select(1, 0, 0);
    const std::vector<ResidueSnapshot> before = Layer(1);
    const u16 n = PDB[1].nbGroups;
    headless::AnswerAlertCancel();
    DoPasteResidues(1, 0);
    EXPECT_TRUE(SameLayer(1, before));

    headless::AnswerAlert(1);
    DoPasteResidues(1, 0);
    ASSERT_EQ(PDB[1].nbGroups, n + 3);
    for (u16 i = 0; i < 3; ++i) {
        // the atom slots (the template hydrogens without positions are not appended)
        const ResidueSnapshot src = ResidueSnapshot::Of(0, 5 + i);
        const ResidueSnapshot dst = ResidueSnapshot::Of(1, n + i);
        const u32 slots = PDB[0].groups[5 + i]->atomCount;
        ASSERT_EQ(PDB[1].groups[n + i]->atomCount, slots);
        for (u32 s = 0; s < slots; ++s) {
            EXPECT_EQ(dst.names[s], src.names[s]);
            EXPECT_EQ(dst.bfactors[s], src.bfactors[s]);
        }
        EXPECT_EQ(std::memcmp(dst.coords.data(), src.coords.data(), slots * 3 * sizeof(f64)), 0);
    }
    DoBiDoUndo();
    EXPECT_TRUE(SameLayer(1, before));
    EXPECT_TRUE(headless::Failures().empty());
}

// The refusals: each gives its note and leaves both layers as they were.
TEST_F(ResidueTransferTest, RefusalsChangeNothing) {
    SelectNone(0, 1);
    const std::vector<ResidueSnapshot> l0 = Layer(0), l1 = Layer(1);
    Select(1, 10, 12);
    DoPasteResidues(1, 0);
    EXPECT_NE(LastMessage().find("no copied residues"), std::string::npos) << LastMessage();

    Select(0, 10, 12);
    DoCopyResidues(0);
    DoPasteResidues(0, 0);
    EXPECT_NE(LastMessage().find("same as Source layer"), std::string::npos) << LastMessage();

    Select(0, 10, 13);
    DoPasteResidues(1, 0);
    EXPECT_NE(LastMessage().find("no longer the same"), std::string::npos) << LastMessage();

    // the last residues and the terminal oxygen group after them: backbone and side chains
    // go between amino acids only
    const u16 last = static_cast<u16>(PDB[0].nbGroups - 1);
    ASSERT_TRUE(PDB[0].groups[last]->flags & kGroupOXT);
    Select(0, static_cast<u16>(last - 2), last);
    const u32 count = static_cast<u32>(CountSelected(0));
    DoCopyResidues(0);
    Select(1, 0, static_cast<u16>(count - 1));
    for (u32 mode : {1u, 2u}) {
        DoPasteResidues(1, mode);
        EXPECT_NE(LastMessage().find("Paste aborted"), std::string::npos) << LastMessage();
    }
    SelectNone(0, 1);
    EXPECT_TRUE(SameLayer(0, l0));
    EXPECT_TRUE(SameLayer(1, l1));
    EXPECT_EQ(UndoCode, 0);
    EXPECT_TRUE(headless::Failures().empty());
}

// A destination layer without room for the appended groups (a layer holds at most 65534):
// a note, and nothing changes.
TEST_F(ResidueTransferTest, AFullLayerRefusesTheAppend) {
    const i16 full = 2;
    nbLayer = full;
    ResetLayerInfos(full);
    ASSERT_EQ(AllocateMemoryForNewLayer(full), 0);
    LayerRecord &F = PDB[full];
    const u32 n = 65533;
    F.groups = static_cast<GroupRecord **>(std::realloc(F.groups, n * sizeof(GroupRecord *)));
    F.atoms = static_cast<AtomRecord **>(std::realloc(F.atoms, n * sizeof(AtomRecord *)));
    F.groupCapacity = n;
    for (u32 g = 0; g < n; ++g) {
        F.groups[g] = NewGroupRecord(1);
        F.groups[g]->atomCount = 1;
        F.groups[g]->kind = kKindHetero;
        std::memcpy(F.groups[g]->name, "HOH", 4);
        F.atoms[g] = static_cast<AtomRecord *>(std::calloc(1, sizeof(AtomRecord)));
    }
    F.nbGroups = static_cast<u16>(n);
    F.groups[0]->flags |= kGroupSelected;
    Select(0, 3, 5);
    DoCopyResidues(0);
    headless::AnswerAlert(1);
    DoPasteResidues(full, 0);
    EXPECT_NE(LastMessage().find("no room"), std::string::npos) << LastMessage();
    EXPECT_EQ(PDB[full].nbGroups, n);
    EXPECT_EQ(UndoCode, 0);
    EXPECT_TRUE(headless::Failures().empty());
}

// The copied selection follows the layer table: removing a layer before it moves it down;
// removing the copied layer forgets the copy.
TEST_F(ResidueTransferTest, TheCopyFollowsLayerRemoval) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    Select(1, 3, 4);
    DoCopyResidues(1);
    DoRemoveLayer(0);
    EXPECT_EQ(copyFromLayer, 0);
    Select(1, 3, 4);
    DoPasteResidues(1, 0);
    EXPECT_EQ(UndoCode, 40);
    DoRemoveLayer(0);
    EXPECT_EQ(copyFromLayer, -1);
}

} // namespace
} // namespace ormex
