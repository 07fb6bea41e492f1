// The model builder on small constructed layers, where every expected coordinate and
// B-factor follows from the rules by hand: copies in the one-template build, weights and
// the 2.5 A filter with several templates, the ignore mark, unaligned ends, the side-chain
// slot equivalences, the distance B-factors and the file written for minimisation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "align/align_fixture.h"
#include "align/columns.h"
#include "align/matrix.h"
#include "align/msf.h"
#include "model/rotolib.h"
#include "modelbuild/model_builder.h"
#include "modelbuild_fixture.h"
#include "settings/settings.h"

namespace ormex::align_test {
namespace {

class ModelBuilder : public ModelBuildTest {};

struct Res {
    char letter;
    const char *name;
    u16 slots;
};

// A layer of residues on a straight path, each slot a distinct point, placed at the given
// columns (-1 not placed); B-factors 15.00.
i16 ResidueLayer(const std::vector<Res> &residues, const std::vector<int> &columns,
                 const char *name, double shift) {
    const i16 l = NewLayer(name);
    for (std::size_t i = 0; i < residues.size(); ++i) {
        const Res &r = residues[i];
        GroupRecord *G = AddGroup(l, static_cast<u8>(r.letter), r.slots, r.name);
        const double base[4][3] = {{-0.525, 1.361, 0}, {0, 0, 0}, {1.525, 0, 0}, {2.15, -1.05, 0}};
        for (u16 s = 0; s < r.slots; ++s)
            for (int c = 0; c < 3; ++c)
                G->coords()[s][c] =
                    (s < 4 ? base[s][c] : 0.5 * s + 0.3 * c) + (c == 0 ? 3.8 * i : 0) + shift;
        for (u16 s = 0; s < r.slots; ++s)
            PDB[l].atoms[i][s].bfactor = 1500;
        G->flags |= kGroupShown;
        G->alignColumn = columns[i] < 0 ? kNoColumn : static_cast<u16>(columns[i]);
    }
    PDB[l].alignLength = static_cast<u16>(residues.size() + 2);
    return l;
}

const f64 *At(i16 l, u32 g, u32 s) {
    return PDB[l].groups[g]->coords()[s];
}
u16 B(i16 l, u32 g, u32 s) {
    return PDB[l].atoms[g][s].bfactor;
}

TEST(SidechainSlots, EquivalencesAndSpecialMappings) {
    struct Case {
        char target, templ;
        u8 slots;
    };
    const Case cases[] = {{'A', 'A', 1},   {'W', 'W', 10},  {'Y', 'Y', 8}, {'F', 'Y', 7},
                          {'Y', 'F', 6},   {'T', 'V', 3},   {'E', 'N', 2}, {'G', 'A', 0},
                          {'A', 'G', 0},   {'C', 'A', 0},   {'M', 'W', 0}, {'H', 'N', '*'},
                          {'I', 'P', '*'}, {'Y', 'K', '*'}, {'B', 'A', 0}, {'A', 'Z', 0}};
    for (const Case &c : cases)
        EXPECT_EQ(SidechainEquiv(static_cast<u8>(c.target), static_cast<u8>(c.templ)), c.slots)
            << c.target << " from " << c.templ;
    struct Map {
        char target, templ;
        std::vector<u16> map;
    };
    const Map maps[] = {{'H', 'N', {4, 5, 7, 6}},
                        {'H', 'W', {4, 5, 7, 6, 9, 8}},
                        {'I', 'R', {4, 5, 0, 6}},
                        {'M', 'I', {4, 5, 7}},
                        {'W', 'K', {4, 5, 0, 6, 0, 7}},
                        {'Y', 'R', {4, 5, 0, 0, 0, 0, 8}},
                        {'A', 'A', {}},
                        {'H', 'F', {}}};
    for (const Map &m : maps) {
        u16 map[10];
        SpecialCase(static_cast<u8>(m.templ), static_cast<u8>(m.target), map);
        std::vector<u16> want = m.map;
        want.resize(10, 0);
        EXPECT_EQ(std::vector<u16>(map, map + 10), want) << m.target << " from " << m.templ;
    }
    // every special entry has a mapping
    for (u8 t = 'A'; t <= 'Y'; ++t)
        for (u8 s = 'A'; s <= 'Y'; ++s)
            if (SidechainEquiv(t, s) == kSpecialMapping) {
                u16 map[10];
                SpecialCase(s, t, map);
                EXPECT_NE(map[0], 0) << t << " from " << s;
            }
}

TEST_F(ModelBuilder, OneTemplateCopiesBackboneAndIdenticalSideChains) {
    // template: ALA LEU GLY SER LYS at columns 1..5; target: MET(unaligned) ALA LEU GLY TRP
    // (a template gap at column 9) VAL(col 4, facing SER) LYS (col 5), GLU (unaligned end)
    const i16 tpl = ResidueLayer(
        {{'A', "ALA", 5}, {'L', "LEU", 8}, {'G', "GLY", 4}, {'S', "SER", 6}, {'K', "LYS", 9}},
        {1, 2, 3, 4, 5}, "template", 0);
    const i16 raw = ResidueLayer({{'M', "MET", 8},
                                  {'A', "ALA", 5},
                                  {'L', "LEU", 8},
                                  {'G', "GLY", 4},
                                  {'W', "TRP", 14},
                                  {'V', "VAL", 7},
                                  {'K', "LYS", 9},
                                  {'E', "GLU", 9}},
                                 {0, 1, 2, 3, 9, 4, 5, 6}, "target", 40);
    PDB[raw].flags |= kLayerRawSequence;
    PDB[raw].groups[5]->flags |= kGroupLocked;
    gAlignRefSeq = tpl;
    ASSERT_EQ(AverageBackbone(static_cast<u16>(tpl), static_cast<u16>(raw)), 0);
    // the unaligned MET and GLU ends are gone, the TRP inside stays
    ASSERT_EQ(PDB[raw].nbGroups, 6);
    std::string names;
    for (u32 g = 0; g < 6; ++g)
        names += PDB[raw].groups[g]->name, names += ' ';
    EXPECT_EQ(names, "ALA LEU GLY TRP VAL LYS ");
    // same residue type: every slot copied exactly, B 50.00
    for (auto [g, t] : {std::pair<u32, u32>{0, 0}, {1, 1}, {2, 2}, {5, 4}})
        for (u32 s = 0; s < PDB[raw].groups[g]->atomCount; ++s) {
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(At(raw, g, s)[c], At(tpl, t, s)[c]) << g << " slot " << s;
            EXPECT_EQ(B(raw, g, s), 5000) << g << " slot " << s;
        }
    // VAL over SER: backbone exact, CB from the template (slot count 2 of T/V? V from S: 0)
    for (u32 s = 0; s < 4; ++s)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(At(raw, 4, s)[c], At(tpl, 3, s)[c]);
    // the TRP faces nothing: undefined, B unknown, hidden
    for (u32 s = 0; s < 14; ++s) {
        EXPECT_TRUE(IsUndefinedCoord(At(raw, 3, s)));
        EXPECT_EQ(B(raw, 3, s), kBfactorUnknown);
    }
    EXPECT_FALSE(PDB[raw].groups[3]->flags & kGroupShown);
    EXPECT_TRUE(PDB[raw].groups[0]->flags & kGroupShown);
    // the build clears every lock and links the chain
    EXPECT_FALSE(PDB[raw].groups[4]->flags & kGroupLocked);
    EXPECT_TRUE(PDB[raw].groups[0]->flags & kGroupBondedNext);
    EXPECT_TRUE(PDB[raw].groups[5]->flags & kGroupBondedPrev);
}

TEST_F(ModelBuilder, NothingAlignedIsRefusedAndChangesNothing) {
    const i16 tpl = ResidueLayer({{'A', "ALA", 5}}, {7}, "template", 0);
    const i16 raw = ResidueLayer({{'A', "ALA", 5}, {'G', "GLY", 4}}, {0, 1}, "target", 40);
    PDB[raw].flags |= kLayerRawSequence;
    const f64 before = At(raw, 0, 1)[0];
    EXPECT_EQ(AverageBackbone(static_cast<u16>(tpl), static_cast<u16>(raw)), 1);
    EXPECT_TRUE(Shown("no model was built"));
    EXPECT_EQ(PDB[raw].nbGroups, 2);
    EXPECT_EQ(At(raw, 0, 1)[0], before);
}

// Three layers: the complex mode, with the reference, a second template and the target.
class ComplexModel : public ModelBuilder {
  protected:
    i16 ref = -1, second = -1, raw = -1;
    void Build(double secondOffset) {
        const std::vector<Res> res = {
            {'A', "ALA", 5}, {'A', "ALA", 5}, {'A', "ALA", 5}, {'A', "ALA", 5}, {'A', "ALA", 5}};
        ref = ResidueLayer(res, {0, 1, 2, 3, 4}, "reference", 0);
        second = ResidueLayer(res, {0, 1, 2, 3, 4}, "second", 0);
        // the second template lies secondOffset A away along z at residue 2 only
        for (u32 s = 0; s < 5; ++s)
            PDB[second].groups[2]->coords()[s][2] += secondOffset;
        raw = ResidueLayer(res, {0, 1, 2, 3, 4}, "target", 40);
        PDB[raw].flags |= kLayerRawSequence;
        gAlignRefSeq = ref;
        ASSERT_EQ(AverageBackbone(static_cast<u16>(ref), static_cast<u16>(raw)), 0);
    }
};

TEST_F(ComplexModel, TwoTemplatesAverageWithHalfTheBfactor) {
    Build(1.0);
    EXPECT_TRUE(MessageCount() == 0 || !Shown("bug"));
    // equal weights: the backbone is the mean of the two, B 25.00; the CB, copied from both,
    // is then completed with a rotamer close to their mean, B 25.00
    EXPECT_EQ(B(raw, 2, 4), 2500);
    for (u32 s = 0; s < 4; ++s) {
        EXPECT_NEAR(At(raw, 2, s)[2], At(ref, 2, s)[2] + 0.5, 1e-9) << s;
        EXPECT_EQ(B(raw, 2, s), 2500) << s;
    }
    EXPECT_NEAR(At(raw, 0, 1)[0], At(ref, 0, 1)[0], 1e-9);
}

TEST_F(ComplexModel, TemplateStrayingFromTheReferenceIsLeftOut) {
    struct Case {
        double offset;
        u16 backboneB;
    };
    for (const Case c : {Case{2.6, 5000}, Case{2.5, 2500}}) {
        ResetToStartState();
        SetUp();
        Build(c.offset);
        EXPECT_EQ(B(raw, 2, 1), c.backboneB) << c.offset;
        const double want =
            c.backboneB == 5000 ? At(ref, 2, 1)[2] : At(ref, 2, 1)[2] + c.offset / 2;
        EXPECT_NEAR(At(raw, 2, 1)[2], want, 1e-9) << c.offset;
        EXPECT_EQ(B(raw, 1, 1), 2500) << "the neighbours keep both templates";
        TearDown();
    }
    SetUp();
}

TEST_F(ModelBuilder, ComplexModeSkipsIgnoredResiduesSimpleModeDoesNot) {
    const std::vector<Res> res = {{'A', "ALA", 5}, {'A', "ALA", 5}, {'A', "ALA", 5}};
    const i16 ref = ResidueLayer(res, {0, 1, 2}, "reference", 0);
    const i16 other = ResidueLayer(res, {0, 1, 2}, "second", 0);
    PDB[ref].groups[1]->flags |= kGroupIgnoredInModelling;
    PDB[other].groups[1]->flags |= kGroupIgnoredInModelling;
    const i16 raw = ResidueLayer(res, {0, 1, 2}, "target", 40);
    PDB[raw].flags |= kLayerRawSequence;
    gAlignRefSeq = ref;
    ASSERT_EQ(AverageBackbone(static_cast<u16>(ref), static_cast<u16>(raw)), 0);
    EXPECT_TRUE(IsUndefinedCoord(At(raw, 1, 1)));
    EXPECT_FALSE(IsUndefinedCoord(At(raw, 0, 1)));

    ResetToStartState();
    SetUp();
    const i16 ref1 = ResidueLayer(res, {0, 1, 2}, "reference", 0);
    PDB[ref1].groups[1]->flags |= kGroupIgnoredInModelling;
    const i16 raw1 = ResidueLayer(res, {0, 1, 2}, "target", 40);
    PDB[raw1].flags |= kLayerRawSequence;
    ASSERT_EQ(AverageBackbone(static_cast<u16>(ref1), static_cast<u16>(raw1)), 0);
    EXPECT_EQ(At(raw1, 1, 1)[0], At(ref1, 1, 1)[0]);
}

TEST_F(ModelBuilder, BfactorsGrowWithTheDistanceToTheReference) {
    const i16 ref = ResidueLayer({{'A', "ALA", 5}, {'G', "GLY", 4}}, {0, 1}, "reference", 0);
    const i16 raw = ResidueLayer({{'A', "ALA", 5}, {'G', "GLY", 4}}, {0, -1}, "target", 0);
    PDB[ref].atoms[0][1].bfactor = 1234;
    // CA moved 1.27 A along z: its nearest reference atom is the CA (1.27 A) -> 1200 + 1234
    PDB[raw].groups[0]->coords()[1][2] += 1.27;
    PDB[raw].groups[0]->coords()[4][0] = kUndefinedCoord; // unknown position: B kept
    PDB[raw].atoms[0][4].bfactor = 777;
    AttributeBfactor(ref, raw);
    EXPECT_EQ(B(raw, 0, 1), 1200 + 1234);
    EXPECT_EQ(B(raw, 0, 0), 1500) << "on the reference atom: distance 0";
    EXPECT_EQ(B(raw, 0, 4), 777);
    EXPECT_EQ(B(raw, 1, 1), 1500) << "no column: unchanged";
}

TEST_F(ModelBuilder, RebuildFromMarkedTemplatesLocksIdenticalResidues) {
    const i16 ref = ResidueLayer({{'A', "ALA", 5}, {'L', "LEU", 8}, {'S', "SER", 6}}, {1, 2, 3},
                                 "reference", 0);
    PDB[ref].flags |= kLayerTemplate;
    const i16 raw = ResidueLayer(
        {{'G', "GLY", 4}, {'A', "ALA", 5}, {'L', "LEU", 8}, {'V', "VAL", 7}, {'K', "LYS", 9}},
        {0, 1, 2, 3, 4}, "target", 40);
    PDB[raw].groups[0]->flags |= kGroupSelected;
    ASSERT_EQ(NewAverageBackbone(ref, raw), 0);
    EXPECT_EQ(PDB[raw].nbGroups, 5) << "unaligned ends are kept";
    EXPECT_TRUE(PDB[raw].groups[0]->flags & kGroupLocked);
    EXPECT_TRUE(IsUndefinedCoord(At(raw, 0, 1)));
    EXPECT_TRUE(IsUndefinedCoord(At(raw, 4, 1)));
    EXPECT_TRUE(PDB[raw].groups[1]->flags & kGroupLocked);
    EXPECT_TRUE(PDB[raw].groups[2]->flags & kGroupLocked);
    EXPECT_FALSE(PDB[raw].groups[3]->flags & kGroupLocked);
    for (u32 s = 0; s < 8; ++s)
        EXPECT_EQ(At(raw, 2, s)[0], At(ref, 1, s)[0]);
    EXPECT_TRUE(PDB[raw].groups[0]->flags & kGroupSelected) << "the selection is kept";
    EXPECT_FALSE(PDB[raw].groups[1]->flags & kGroupSelected);
}

TEST_F(ModelBuilder, MinimisationFileStartsAtTheFirstBuiltResidue) {
    const i16 tpl = ResidueLayer({{'A', "ALA", 5}, {'G', "GLY", 4}}, {3, 4}, "template", 0);
    const i16 raw =
        ResidueLayer({{'G', "GLY", 4}, {'A', "ALA", 5}, {'G', "GLY", 4}, {'S', "SER", 6}},
                     {2, 3, 4, 5}, "target", 0);
    for (u32 g : {0u, 3u})
        for (u32 s = 0; s < PDB[raw].groups[g]->atomCount; ++s)
            for (int c = 0; c < 3; ++c)
                PDB[raw].groups[g]->coords()[s][c] = kUndefinedCoord;
    char path[1024] = "";
    ASSERT_EQ(PrepareForMinimization(raw, "model", path), 0u);
    EXPECT_EQ(PDB[raw].nbGroups, 3) << "the leading undefined GLY is deleted";
    // every layer's columns drop by the smallest first column (3: the ALA and the template)
    EXPECT_EQ(PDB[raw].groups[0]->alignColumn, 0);
    EXPECT_EQ(PDB[tpl].groups[0]->alignColumn, 0);
    EXPECT_EQ(PDB[raw].groups[2]->alignColumn, 2);
    EXPECT_EQ(PDB[raw].alignLength, 2) << "up to the last residue with a backbone";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string pdb = text.str();
    EXPECT_NE(pdb.find("ALA"), std::string::npos);
    EXPECT_EQ(pdb.find("SER"), std::string::npos) << "the trailing undefined residue is left out";
    std::remove(path);
}

} // namespace
} // namespace ormex::align_test
