// A model keeps the observed side chain of every residue identical to its template's, by
// both ways a target reaches the builder: a sequence file loaded as the raw sequence (its
// residues come flagged for side-chain rebuilding) and fitted onto the template, or a
// structure moved into the raw-sequence place; with the loop options off and on. The pair:
// the yeast cytochrome c sequence on the horse-family cytochrome c d1m60a_.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "align/align_select.h"
#include "align/raw_fit.h"
#include "model/pdb_in.h"
#include "modelbuild/loop_scoring.h"
#include "modelbuild/model_builder.h"
#include "modelbuild_fixture.h"
#include "modelling/loop_geometry.h"
#include "modelling/sidechain_opt.h"
#include "platform/headless/headless.h"

namespace ormex::align_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The dihedral angle a-b-c-d in degrees.
double Dihedral(const f64 *a, const f64 *b, const f64 *c, const f64 *d) {
    auto sub = [](const f64 *p, const f64 *q) {
        return std::vector<double>{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    };
    auto cross = [](const std::vector<double> &u, const std::vector<double> &v) {
        return std::vector<double>{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                   u[0] * v[1] - u[1] * v[0]};
    };
    auto dot = [](const std::vector<double> &u, const std::vector<double> &v) {
        return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    };
    const auto b1 = sub(b, a), b2 = sub(c, b), b3 = sub(d, c);
    const auto n1 = cross(b1, b2), n2 = cross(b2, b3);
    const double len = std::sqrt(dot(b2, b2));
    const auto m = cross(n1, std::vector<double>{b2[0] / len, b2[1] / len, b2[2] / len});
    return std::atan2(dot(m, n2), dot(n1, n2)) * 180.0 / kPi;
}

bool Defined(const GroupRecord *G, u32 s) {
    return s < G->atomCount && !IsUndefinedCoord(G->coords()[s]);
}

enum class Route { kSequenceFile, kMovedStructure };

struct Case {
    const char *name;
    Route route;
    bool loops;
};

class KeptSidechains : public ModelBuildTest, public ::testing::WithParamInterface<Case> {};

TEST_P(KeptSidechains, IdenticalResiduesKeepTheTemplatesSideChain) {
    const Case c = GetParam();
    i16 tpl = -1, raw = -1;
    if (c.route == Route::kSequenceFile) {
        ASSERT_EQ(LoadEntry(Fixture("modelbuild/d1m60a_.pdb.gz")), 1);
        tpl = nbLayer;
        gLoadRawSeqFlag = 1;
        const i32 n = LoadEntry(Fixture("sequences/cyc_yeast.fasta"));
        gLoadRawSeqFlag = 0;
        ASSERT_EQ(n, 1);
        raw = nbLayer;
        ASSERT_TRUE(PDB[raw].flags & kLayerRawSequence);
        ResetAlignPos(tpl);
        ResetAlignPos(raw);
        UpdateDrawOrder();
        gAlignRefSeq = tpl;
        DoFitRawSequence(raw);
    } else {
        ASSERT_TRUE(LoadPair(Fixture("modelbuild/d1m60a_.pdb.gz"),
                             Fixture("modelbuild/d1cih__.pdb.gz"), &tpl, &raw));
    }
    if (c.loops) {
        UseInstalledFolders();
        gBuildInsertedLoopsModel = 1;
        gBuildDeletetedLoopsModel = 1;
    }
    // the template residue facing each target residue, by column, before the build
    ASSERT_EQ(AverageBackbone(static_cast<u16>(tpl), static_cast<u16>(raw)), 0);
    const LayerRecord &M = PDB[raw], &T = PDB[tpl];
    u32 identical = 0, kept = 0;
    for (u32 g = 0; g < M.nbGroups; ++g) {
        const GroupRecord *G = M.groups[g];
        if (!IsAminoAcidKind(G->kind) || (G->flags & (kGroupHHT | kGroupOXT)) || G->atomCount < 6 ||
            !IsPlacedGroup(G))
            continue;
        const GroupRecord *S = nullptr;
        for (u32 t = 0; t < T.nbGroups; ++t)
            if (T.groups[t]->alignColumn == G->alignColumn) S = T.groups[t];
        if (!S || S->kind != G->kind || S->atomCount != G->atomCount) continue;
        bool whole = true;
        for (u32 s = 0; s < S->atomCount; ++s)
            whole = whole && Defined(S, s);
        // a residue a loop rebuilt has a new backbone and so a new side chain
        const bool onTemplate =
            Defined(G, 1) && std::fabs(G->coords()[1][0] - S->coords()[1][0]) +
                                     std::fabs(G->coords()[1][1] - S->coords()[1][1]) +
                                     std::fabs(G->coords()[1][2] - S->coords()[1][2]) <
                                 1e-6;
        if (!whole || !onTemplate) continue;
        ++identical;
        ASSERT_TRUE(Defined(G, 4) && Defined(G, 5)) << G->name << G->resNum;
        const double model =
            Dihedral(G->coords()[0], G->coords()[1], G->coords()[4], G->coords()[5]);
        const double templ =
            Dihedral(S->coords()[0], S->coords()[1], S->coords()[4], S->coords()[5]);
        double d = std::fabs(model - templ);
        if (d > 180.0) d = 360.0 - d;
        EXPECT_LE(d, 5.0) << G->name << " " << G->resNum << ": chi1 " << model << " in the model, "
                          << templ << " in the template";
        if (d <= 5.0) ++kept;
    }
    // about 60 % of the 103 aligned residues are identical, 47 of them with a chi1
    EXPECT_GE(identical, 40u);
    EXPECT_EQ(kept, identical);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, KeptSidechains,
    ::testing::Values(Case{"SequenceFile", Route::kSequenceFile, false},
                      Case{"SequenceFileWithLoops", Route::kSequenceFile, true},
                      Case{"MovedStructure", Route::kMovedStructure, false},
                      Case{"MovedStructureWithLoops", Route::kMovedStructure, true}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
} // namespace ormex::align_test

namespace ormex::align_test {
namespace {

class CloseContacts : public ModelBuildTest, public ::testing::WithParamInterface<Case> {
  protected:
    // Builds raw on tpl as the program does: both loop options, the systematic loops ranked
    // by the force field.
    static void BuildWithLoopsAndForceField(i16 tpl, i16 raw) {
        UseInstalledFolders();
        InstallLoopScoringFunctions();
        gBuildInsertedLoopsModel = 1;
        gBuildDeletetedLoopsModel = 1;
        ASSERT_EQ(AverageBackbone(static_cast<u16>(tpl), static_cast<u16>(raw)), 0);
        InstallLoopScoring(LoopScoringFunctions{});
        InstallSidechainEnergy(nullptr);
    }
    // Each pair of heavy atoms of the model closer than 2.0 A, as a failure.
    static void ExpectNoCloseContacts(i16 raw) {
        for (const CloseContact &k : ModelCloseContacts(raw))
            ADD_FAILURE() << PDB[raw].groups[k.group1]->name << PDB[raw].groups[k.group1]->resNum
                          << " slot " << k.slot1 << " - " << PDB[raw].groups[k.group2]->name
                          << PDB[raw].groups[k.group2]->resNum << " slot " << k.slot2 << ": "
                          << k.distance << " A";
    }
};

TEST_P(CloseContacts, AModelHoldsNoTwoHeavyAtomsCloserThanTwoAngstroms) {
    const Case c = GetParam();
    i16 tpl = -1, raw = -1;
    if (c.route == Route::kSequenceFile) {
        ASSERT_TRUE(LoadSequenceFileOnto(Fixture("modelbuild/d1m60a_.pdb.gz"),
                                         Fixture("sequences/cyc_yeast.fasta"), &tpl, &raw));
    } else {
        ASSERT_TRUE(LoadPair(Fixture("modelbuild/d1m60a_.pdb.gz"),
                             Fixture("modelbuild/d1cih__.pdb.gz"), &tpl, &raw));
    }
    if (c.loops) {
        UseInstalledFolders();
        gBuildInsertedLoopsModel = 1;
        gBuildDeletetedLoopsModel = 1;
    }
    ASSERT_EQ(AverageBackbone(static_cast<u16>(tpl), static_cast<u16>(raw)), 0);
    ExpectNoCloseContacts(raw);
}

// The close-contact repair tells the residues a loop built by the unknown B-factor (99.99)
// a loop gives their atoms. A B-factor of 99.99 read from a file never reaches a model
// residue: the builder gives every target atom the unknown B-factor and the residues copied
// from a template 50.00 (divided among the templates). Both entries here carry 99.99 on
// every atom, as a file written so would give; the cytochrome pair has no break or gap, so
// every residue is a copy and none may read as loop-built.
TEST_F(CloseContacts, AFilesUnknownBFactorNeverMarksACopiedResidueAsLoopBuilt) {
    i16 tpl = -1, raw = -1;
    ASSERT_TRUE(LoadPair(Fixture("modelbuild/d1m60a_.pdb.gz"), Fixture("modelbuild/d1cih__.pdb.gz"),
                         &tpl, &raw));
    for (const i16 l : {tpl, raw})
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            for (u32 s = 0; PDB[l].atoms[g] && s < PDB[l].groups[g]->atomCount; ++s)
                PDB[l].atoms[g][s].bfactor = kBfactorUnknown;
    UseInstalledFolders();
    gBuildInsertedLoopsModel = 1;
    gBuildDeletetedLoopsModel = 1;
    ASSERT_EQ(AverageBackbone(static_cast<u16>(tpl), static_cast<u16>(raw)), 0);
    u32 copies = 0;
    for (u32 g = 0; g < PDB[raw].nbGroups; ++g) {
        const GroupRecord *G = PDB[raw].groups[g];
        if (!IsAminoAcidKind(G->kind) || (G->flags & (kGroupHHT | kGroupOXT)) || !Defined(G, 1))
            continue;
        ++copies;
        EXPECT_EQ(PDB[raw].atoms[g][1].bfactor, 5000) << G->name << G->resNum;
    }
    EXPECT_GE(copies, 100u);
}

// The backbone against backbone contacts no side chain clears, on a lactate/malate
// dehydrogenase pair (1civ_A, 34 % identical, on 1b8p_A; both entries of the public data):
// built the user's way with both loop options, the model held the ring of PRO 283 0.68 A
// from the C before it (the template's residue there is no proline) and, where the target
// inserts residue 314, CYS 313 C 1.33 A from SER 315 N with residue 314 left without a
// position. The repair rebuilds both places as loops, so no pair under 2.0 A is left and
// every residue between the model's ends is built.
TEST_F(CloseContacts, ABackboneContactIsRebuiltAsALoopAndTheInsertionBuilt) {
    i16 tpl = -1, raw = -1;
    ASSERT_TRUE(LoadPair(Fixture("modelbuild/1b8p_A.pdb.gz"), Fixture("modelbuild/1civ_A.pdb.gz"),
                         &tpl, &raw, true));
    BuildWithLoopsAndForceField(tpl, raw);
    ExpectNoCloseContacts(raw);
    // the inserted residue (325 in the crystal's numbering, between CYS 324 and SER 326)
    // built: no chain break there (the break GLY 80 - SER 81, a deletion no loop of span
    // 10 closes, is another matter)
    for (const auto &[from, to] : ModelChainBreaks(raw)) {
        const int n = std::atoi(PDB[raw].groups[from]->resNum);
        EXPECT_FALSE(n >= 320 && n <= 330)
            << "chain break " << PDB[raw].groups[from]->name << PDB[raw].groups[from]->resNum
            << " - " << PDB[raw].groups[to]->name << PDB[raw].groups[to]->resNum;
    }
    bool inserted = false;
    for (u32 g = 0; g < PDB[raw].nbGroups; ++g) {
        const GroupRecord *G = PDB[raw].groups[g];
        if (std::atoi(G->resNum) == 325 && G->atomCount > 1 && !IsUndefinedCoord(G->coords()[1]))
            inserted = true;
    }
    EXPECT_TRUE(inserted);
}

// The notes the build showed since `from`, as one text.
std::string NotesSince(std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < headless::Messages().size(); ++i)
        text += headless::Messages()[i] + "\n";
    return text;
}

// The pair of the antibody heavy chains: 3ggw chain B (residues 16-137, the variable domain
// from its second strand on and the start of the constant domain) built on 3qhz chain H
// (residues 17-120), both numbered with insertion codes; the template's chain holds two
// residues (35A, 35B) beside the strand after its first loop that the target has not, and
// a longer loop (95-100F) before the last strand. Built the user's way with both loop
// options, the loops that close those places go through the sheet: 34 pairs of atoms
// closer than 2.0 A, four under 1.0 A (VAL 37 CA 0.70 A from LEU 94 CB), which no loop of
// at most ten residues clears. The repair's last resort, loops past ten residues to the
// ends of the strands around them and the database's loops, leaves none.
TEST_F(CloseContacts, AnAntibodyLoopThroughTheSheetIsRebuiltLonger) {
    i16 tpl = -1, raw = -1;
    ASSERT_TRUE(LoadPair(Fixture("modelbuild/3qhz_H_17_120.pdb.gz"),
                         Fixture("modelbuild/3ggw_B_16_137.pdb.gz"), &tpl, &raw, true));
    const std::size_t notes = headless::Messages().size();
    BuildWithLoopsAndForceField(tpl, raw);
    ExpectNoCloseContacts(raw);
    EXPECT_EQ(NotesSince(notes).find("closer than"), std::string::npos) << NotesSince(notes);
    // every residue of the target's chain is built, as a peptide
    EXPECT_TRUE(ModelChainBreaks(raw).empty());
}

// Residues holding atoms closer than 1.0 A that nothing removes are named as not usable in
// the build's note, by name, number and insertion code. Without the loop options the
// backbone is the template's copy: the template's CA of THR 82A (target ASN 82A) is put
// 0.5 A from the CA of PRO 40 (target SER 40), on the side of its missing hydrogen.
TEST_F(CloseContacts, ResiduesWithAtomsUnderOneAngstromAreNamedNotUsable) {
    i16 tpl = -1, raw = -1;
    ASSERT_TRUE(LoadPair(Fixture("modelbuild/3qhz_H_17_120.pdb.gz"),
                         Fixture("modelbuild/3ggw_B_16_137.pdb.gz"), &tpl, &raw, true));
    const auto find = [&](const char *number, char code) {
        for (u32 g = 0; g < PDB[tpl].nbGroups; ++g)
            if (std::atoi(PDB[tpl].groups[g]->resNum) == std::atoi(number) &&
                PDB[tpl].atoms[g][0].insertionCode == code)
                return PDB[tpl].groups[g];
        return static_cast<GroupRecord *>(nullptr);
    };
    GroupRecord *moved = find("82", 'A');
    const GroupRecord *onto = find("40", ' ');
    ASSERT_TRUE(moved && onto);
    // the CA's hydrogen side: away from N, C and CB
    const f64 *ca = onto->coords()[1];
    f64 u[3] = {0, 0, 0};
    for (const u32 s : {0u, 2u, 4u})
        for (int i = 0; i < 3; ++i)
            u[i] -= onto->coords()[s][i] - ca[i];
    const double len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (int i = 0; i < 3; ++i)
        moved->coords()[1][i] = ca[i] + 0.5 * u[i] / len;
    const std::size_t notes = headless::Messages().size();
    ASSERT_EQ(AverageBackbone(static_cast<u16>(tpl), static_cast<u16>(raw)), 0);
    std::vector<std::string> unusable;
    for (const CloseContact &k : ModelCloseContacts(raw, 1.0))
        for (const u16 g : {k.group1, k.group2}) {
            const GroupRecord *G = PDB[raw].groups[g];
            std::string label = std::string(G->name, 3) + " " + G->resNum;
            label.erase(label.find_last_not_of(' ') + 1);
            if (PDB[raw].atoms[g][0].insertionCode != ' ')
                label += PDB[raw].atoms[g][0].insertionCode;
            if (std::find(unusable.begin(), unusable.end(), label) == unusable.end())
                unusable.push_back(label);
        }
    ASSERT_EQ(unusable, (std::vector<std::string>{"SER 40", "ASN 82A"}));
    const std::string text = NotesSince(notes);
    EXPECT_NE(text.find("that no side-chain rotamer removes: SER 40 CA - ASN 82A CA (0.50 A)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nThese residues of the model of 3ggw_B_16_137 hold atoms closer than "
                        "1.0 A and are not usable: SER 40, ASN 82A\n"),
              std::string::npos)
        << text;
}

INSTANTIATE_TEST_SUITE_P(
    Routes, CloseContacts,
    ::testing::Values(Case{"SequenceFile", Route::kSequenceFile, false},
                      Case{"SequenceFileWithLoops", Route::kSequenceFile, true},
                      Case{"MovedStructure", Route::kMovedStructure, false},
                      Case{"MovedStructureWithLoops", Route::kMovedStructure, true}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
} // namespace ormex::align_test

namespace ormex::align_test {
namespace {

// The two routes give the same model from the same alignment: the sequence file fitted onto
// the template (Fit > Fit Raw Sequence) and the target structure moved into the raw-sequence
// place and fitted the same way, built with both loop options. Residue numbers and chain ids
// differ (the file's residues are numbered from 1); every residue's kind and every slot's
// position must agree. A sequence file's residues once lacked the polar flag of their type,
// so the side chains' H-bonds did not count in the rotamer scores of that route only.
class SameModelByBothRoutes : public ModelBuildTest {
  protected:
    struct Residue {
        u8 kind;
        std::vector<std::array<f64, 3>> xyz;
        bool polar;
    };
    static std::vector<Residue> Model(i16 layer) {
        std::vector<Residue> out;
        for (u32 g = 0; g < PDB[layer].nbGroups; ++g) {
            const GroupRecord *G = PDB[layer].groups[g];
            Residue r{G->kind, {}, (G->flags & kGroupPolar) != 0};
            for (u32 s = 0; s < G->atomCount; ++s)
                r.xyz.push_back({G->coords()[s][0], G->coords()[s][1], G->coords()[s][2]});
            out.push_back(r);
        }
        return out;
    }
    std::vector<Residue> Build(bool sequenceFile) {
        StartAgain();
        i16 tpl = -1, raw = -1;
        if (sequenceFile) {
            EXPECT_TRUE(LoadSequenceFileOnto(Fixture("modelbuild/d1m60a_.pdb.gz"),
                                             Fixture("sequences/cyc_yeast.fasta"), &tpl, &raw));
        } else {
            EXPECT_TRUE(LoadPair(Fixture("modelbuild/d1m60a_.pdb.gz"),
                                 Fixture("modelbuild/d1cih__.pdb.gz"), &tpl, &raw, true));
        }
        if (raw < 0) return {};
        EXPECT_EQ(AverageBackbone(static_cast<u16>(tpl), static_cast<u16>(raw)), 0);
        return Model(raw);
    }
};

TEST_F(SameModelByBothRoutes, SequenceFileAndMovedStructureGiveOneModel) {
    const std::vector<Residue> file = Build(true), moved = Build(false);
    ASSERT_GT(file.size(), 100u);
    ASSERT_EQ(file.size(), moved.size());
    u32 polar = 0;
    for (std::size_t g = 0; g < file.size(); ++g) {
        ASSERT_EQ(file[g].kind, moved[g].kind) << "residue " << g;
        EXPECT_EQ(file[g].polar, moved[g].polar) << "residue " << g << " " << file[g].kind;
        polar += file[g].polar;
        ASSERT_EQ(file[g].xyz.size(), moved[g].xyz.size()) << "residue " << g;
        for (std::size_t s = 0; s < file[g].xyz.size(); ++s)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(file[g].xyz[s][c], moved[g].xyz[s][c], 1e-6)
                    << "residue " << g << " " << file[g].kind << " slot " << s;
    }
    // the cytochrome is rich in lysines, glutamates, asparagines, threonines...
    EXPECT_GT(polar, 40u);
}

} // namespace
} // namespace ormex::align_test
