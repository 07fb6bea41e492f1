// Colour schemes: the palette entries and named colours each writes, by target kind, and
// what the drawing walk then draws.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/redraw.h"
#include "model/clash.h"
#include "model/pdb_in.h"
#include "model/selection.h"
#include "platform/headless/headless.h"
#include "render/colour_custom.h"
#include "render/colour_schemes.h"
#include "settings/colors.h"
#include "view_fixture.h"

namespace ormex {
namespace {

using viewtest::ViewTest;

class ColourSchemes : public ViewTest {
  protected:
    void TearDown() override {
        EXPECT_TRUE(headless::Failures().empty());
        ViewTest::TearDown();
    }
    static u32 Palette(int k) { return Color2Index(gDefaultColorLayer[k]); }
    static GroupRecord &G(i16 l, u16 g) { return *PDB[l].groups[g]; }
    // Groups of the given kinds and chains, 4 slots each.
    static void Layer(i16 l, const char *kinds, const char *chains = nullptr) {
        NewLayer(l);
        for (int i = 0; kinds[i]; ++i) {
            const u8 kind = kinds[i] == '~' ? kKindHetero : static_cast<u8>(kinds[i]);
            GroupRecord *g = AddSimple(l, kind, 4, 4.0 * i);
            g->chain = chains ? chains[i] : 'A';
            g->ribbonColor = g->labelColor = 7;
        }
    }
    static u32 SelectionBits(i16 l) {
        u32 bits = 0;
        for (u16 g = 0; g < PDB[l].nbGroups && g < 32; ++g)
            if (G(l, g).flags & kGroupSelected) bits |= 1u << g;
        return bits;
    }
};

TEST_F(ColourSchemes, ChainOrderIsTheIdentifierListNotTheFileOrder) {
    Layer(0, "AAAAA", "BBAa ");
    G(0, 1).flags |= kGroupSelected;
    const u32 before = SelectionBits(0);
    const u32 untouched = G(0, 3).sideColor;
    ColorByChain(0, 0);
    EXPECT_EQ(G(0, 2).sideColor, Palette(0)); // A
    EXPECT_EQ(G(0, 0).sideColor, Palette(1)); // B
    EXPECT_EQ(G(0, 1).backboneColor, Palette(1));
    EXPECT_EQ(G(0, 4).sideColor, Palette(2)); // blank, the 37th identifier
    EXPECT_EQ(G(0, 3).sideColor, untouched);  // 'a' is not in the list
    EXPECT_EQ(SelectionBits(0), before);
    EXPECT_EQ(gMustRedrawWindow & 0x6Fu, 0x6Fu);
    // The walk draws the chains in their palette colours.
    rec.Clear();
    Render_Molec(0);
    int seen[3] = {};
    for (const auto &b : Of(RecordKind::Bond))
        for (int k = 0; k < 3; ++k)
            seen[k] += b.colour == Palette(k);
    for (int k = 0; k < 3; ++k)
        EXPECT_GT(seen[k], 0) << "palette entry " << k;
}

TEST_F(ColourSchemes, TypeColoursClassesAndLeavesOthers) {
    Layer(0, "DKSGX~a");
    gControlPanelColorKind = 3;
    ColorByType(0, 0);
    EXPECT_EQ(G(0, 0).ribbonColor, gIndexColor[kColorAcidic]);
    EXPECT_EQ(G(0, 1).ribbonColor, gIndexColor[kColorBasic]);
    EXPECT_EQ(G(0, 2).ribbonColor, gIndexColor[kColorPolar]);
    EXPECT_EQ(G(0, 3).ribbonColor, gIndexColor[kColorNonPolar]);
    for (u16 g = 4; g < 7; ++g)
        EXPECT_EQ(G(0, g).ribbonColor, 7u) << g;
    EXPECT_EQ(G(0, 0).sideColor, blackColorIndex); // only the target slot is written
}

TEST_F(ColourSchemes, LayerColoursTickedLayersOnlyWhenSomeAre) {
    for (i16 l = 0; l < 3; ++l)
        Layer(l, "AA");
    PDB[1].flags |= kLayerMarked;
    ColorByLayer();
    EXPECT_EQ(G(1, 0).sideColor, Palette(1));
    EXPECT_EQ(G(0, 0).sideColor, blackColorIndex);
    EXPECT_EQ(G(2, 1).sideColor, blackColorIndex);
    PDB[1].flags &= ~static_cast<u32>(kLayerMarked);
    ColorByLayer();
    EXPECT_EQ(G(2, 1).backboneColor, Palette(2));
}

TEST_F(ColourSchemes, CpkWritesTheBackgroundIndexIntoTheTarget) {
    Layer(0, "AA");
    G(0, 0).flags |= kGroupSelected;
    gControlPanelColorKind = 3;
    ColorByOther(0, 0, 1, 1);
    EXPECT_EQ(G(0, 0).ribbonColor, Color2Index(Q3DbgColor));
    EXPECT_EQ(G(0, 1).ribbonColor, 7u);
}

TEST_F(ColourSchemes, OtherColourCancelChangesNothingAndDrawsNothing) {
    Layer(0, "AA");
    std::string error;
    ASSERT_TRUE(headless::LoadReplayText("answer color cancel\n", &error)) << error;
    gMustRedrawWindow = 0;
    ColorByOther(0, 0, 0, 0);
    EXPECT_EQ(G(0, 0).sideColor, blackColorIndex);
    EXPECT_EQ(gMustRedrawWindow, 0u);
}

TEST_F(ColourSchemes, BfactorFixedRangeGivesTheRampColours) {
    // Slots N CA C O CB CG of three alanines, a glycine (N CA C O) and a ligand of three
    // atoms, with their B-factors in A^2.
    NewLayer(1);
    const f64 bs[5][6] = {{25, 25, 25, 90, 50, 40},
                          {50, 50, 50, 0, 150, 0},
                          {150, 10, 10, 0, 25, 25},
                          {10, 20, 30, 80, 0, 0},
                          {25, 60, 10, 0, 0, 0}};
    const u8 kinds[5] = {'A', 'A', 'A', 'G', kKindHetero};
    for (int i = 0; i < 5; ++i) {
        GroupRecord *g = AddSimple(
            1, kinds[i], kinds[i] == 'G' ? 4 : (kinds[i] == kKindHetero ? 3 : 6), 5.0 * i);
        for (u16 a = 0; a < g->atomCount; ++a)
            PDB[1].atoms[i][a].bfactor = static_cast<u16>(bs[i][a] * 100.0 + 0.001);
    }
    const u32 cyan = Color2Index(RGBColor{0, 65535, 65535});
    const u32 green = Color2Index(RGBColor{0, 65535, 0}), red = Color2Index(RGBColor{65535, 0, 0});
    gBfactorMinMaxPrefs = 0;
    gControlPanelColorKind = 0;
    ColorByBfactor(1, 1);
    EXPECT_EQ(G(1, 0).backboneColor, cyan); // backbone N CA C at 25
    EXPECT_EQ(G(1, 0).sideColor, green);    // CB 50 (O, slot 3, counts for neither)
    EXPECT_EQ(G(1, 1).backboneColor, green);
    EXPECT_EQ(G(1, 1).sideColor, red); // 150 is above the range: red
    EXPECT_EQ(G(1, 2).backboneColor, red);
    EXPECT_EQ(G(1, 2).sideColor, cyan);
    EXPECT_EQ(G(1, 4).backboneColor, ValueRampIndex(0.6)); // a ligand: all its slots
    EXPECT_EQ(G(1, 4).sideColor, G(1, 4).backboneColor);
    // Glycine, side chains: its carbonyl O.
    gControlPanelColorKind = 2;
    ColorByBfactor(1, 1);
    EXPECT_EQ(G(1, 3).sideColor, ValueRampIndex(0.8));
    // Ribbon: amino acids take the side-chain value; the ligand's ribbon is kept and its side
    // chain takes its backbone colour.
    gControlPanelColorKind = 3;
    G(1, 4).sideColor = 1234;
    G(1, 4).ribbonColor = 4321;
    ColorByBfactor(1, 1);
    EXPECT_EQ(G(1, 1).ribbonColor, red);
    EXPECT_EQ(G(1, 4).ribbonColor, 4321u);
    EXPECT_EQ(G(1, 4).sideColor, G(1, 4).backboneColor);
}

TEST_F(ColourSchemes, BfactorDataRangeOfEqualValuesIsRed) {
    NewLayer(0);
    for (int i = 0; i < 3; ++i) {
        AddSimple(0, 'A', 6, 5.0 * i);
        for (u16 a = 0; a < 6; ++a)
            PDB[0].atoms[i][a].bfactor = 3000;
    }
    gBfactorMinMaxPrefs = 1;
    ColorByBfactor(0, 0);
    const u32 red = Color2Index(RGBColor{65535, 0, 0});
    for (u16 g = 0; g < 3; ++g) {
        EXPECT_EQ(G(0, g).backboneColor, red);
        EXPECT_EQ(G(0, g).sideColor, red);
    }
    // With a spread, the data range maps the smallest to blue and the largest to red.
    PDB[0].atoms[0][4].bfactor = 1000;
    PDB[0].atoms[2][4].bfactor = 5000;
    ColorByBfactor(0, 0);
    EXPECT_EQ(G(0, 0).sideColor, ValueRampIndex(0.5)); // slot 5 still at 30: (30-10)/40
    EXPECT_EQ(G(0, 2).sideColor, red);
}

TEST_F(ColourSchemes, SelectionSchemeKeepsTheSelection) {
    Layer(0, "AAA");
    G(0, 1).flags |= kGroupSelected;
    ColorBySelection(0, 0);
    EXPECT_EQ(G(0, 1).sideColor, Color2Index(gSelectedColor));
    EXPECT_EQ(G(0, 0).sideColor, Color2Index(gDeselectedColor));
    EXPECT_EQ(SelectionBits(0), 0x2u);
}

TEST_F(ColourSchemes, BackboneProblemsPaintChainBreaksAndSparesALoneResidue) {
    Layer(0, "G");
    Layer(1, "AA");
    // C of the first residue 3 A from N of the second: a break (more than 2 A).
    PDB[1].groups[0]->coords()[2][0] = 0;
    PDB[1].groups[1]->coords()[0][0] = 3.0;
    G(1, 0).flags |= kGroupSelected;
    ColorByBackboneProblems(0, 1);
    EXPECT_EQ(G(0, 0).sideColor, Color2Index(gDeselectedColor));
    EXPECT_EQ(G(0, 0).backboneColor, Color2Index(gDeselectedColor));
    EXPECT_EQ(G(1, 0).backboneColor, Color2Index(gSelectedColor));
    EXPECT_EQ(G(1, 1).backboneColor, Color2Index(gSelectedColor));
    EXPECT_EQ(SelectionBits(1), 0x1u);
}

class RealEntryColours : public ColourSchemes {
  protected:
    void SetUp() override {
        ColourSchemes::SetUp();
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
        ASSERT_GT(LoadPdbLayers(path.c_str(), nullptr, 0), 0);
    }
};

TEST_F(RealEntryColours, SecondaryStructureAndItsSuccession) {
    ColorBySS(0, 0);
    const LayerRecord &L = PDB[0];
    int helices = 0, strands = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord &gr = G(0, static_cast<u16>(g));
        if (gr.kind >= 90) continue;
        const u32 expected = (gr.flags & kGroupHelix)     ? gIndexColor[kColorHelix]
                             : (gr.flags & kGroupStrand)  ? gIndexColor[kColorStrand]
                             : (gr.flags & kGroupSSThird) ? gIndexColor[kColorBasic]
                                                          : gIndexColor[kColorCoil];
        EXPECT_EQ(gr.sideColor, expected) << g;
        helices += (gr.flags & kGroupHelix) != 0;
        strands += (gr.flags & kGroupStrand) != 0;
    }
    // Ubiquitin: one main helix and a five-stranded sheet.
    EXPECT_GT(helices, 8);
    EXPECT_GT(strands, 15);
    ColorBySuccessionOfSS(0, 0);
    // The first element is blue, the last red, coil residues the coil colour.
    u32 first = 0, last = 0;
    bool seen = false;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord &gr = G(0, static_cast<u16>(g));
        if (gr.kind >= 90) continue;
        if (!(gr.flags & kGroupSSMask)) {
            EXPECT_EQ(gr.sideColor, gIndexColor[kColorCoil]);
            continue;
        }
        if (!seen) first = gr.sideColor;
        seen = true;
        last = gr.sideColor;
    }
    EXPECT_EQ(first, ValueRampIndex(0.0));
    EXPECT_EQ(last, ValueRampIndex(1.0));
}

TEST_F(RealEntryColours, ProteinProblemsLeaveClashesSelectedAndRestoreTheSettings) {
    gControlPanelColorKind = 3;
    const RGBColor selected = gSelectedColor;
    ColorByProteinProblem(0, 0);
    EXPECT_EQ(gControlPanelColorKind, 3);
    EXPECT_EQ(gSelectedColor.red, selected.red);
    EXPECT_EQ(gSelectedColor.green, selected.green);
    const u32 orange = Color2Index(RGBColor{65535, 32767, 0});
    const u32 grey = Color2Index(gDeselectedColor);
    int oranges = 0;
    for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
        const GroupRecord &gr = G(0, static_cast<u16>(g));
        EXPECT_TRUE(gr.sideColor == orange || gr.sideColor == grey) << g;
        // A side chain painted orange never belongs to a disulfide (ubiquitin has none) and
        // can make H-bonds.
        if (gr.sideColor == orange) {
            ++oranges;
            EXPECT_TRUE(gr.flags & kGroupPolar) << g;
        }
    }
    EXPECT_GT(oranges, 0);
    // The selection left behind is the clash search's.
    std::string after, clashes;
    for (u32 g = 0; g < PDB[0].nbGroups; ++g)
        after += (G(0, static_cast<u16>(g)).flags & kGroupSelected) ? '1' : '0';
    SelectClashes(0, 1, 1, 0);
    for (u32 g = 0; g < PDB[0].nbGroups; ++g)
        clashes += (G(0, static_cast<u16>(g)).flags & kGroupSelected) ? '1' : '0';
    EXPECT_EQ(after, clashes);
}

class CustomColours : public ColourSchemes {
  protected:
    void SetUp() override {
        ColourSchemes::SetUp();
        dir_ =
            std::filesystem::temp_directory_path() / ("ormex_custom_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        ColourSchemes::TearDown();
    }
    std::string Write(const std::string &text) {
        const std::string p = (dir_ / "customcolor.txt").string();
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::filesystem::path dir_;
};

TEST_F(CustomColours, SchemesByNameAndTheirLimits) {
    Layer(0, "WXAGa");
    const std::string path = Write("#ORMEX custom color file\n#First\nW 1.0 0.0 0.0\nB 0 0 "
                                   "1\n-\n#Second\nA 0 1 0\n#Third\nG 1.5 -0.2 0.5\n"
                                   "a 0 0 0 0\nnot a colour line\n-\n");
    EXPECT_EQ(CustomSchemeNames(path.c_str()),
              (std::vector<std::string>{"First", "Second", "Third"}));
    G(0, 2).flags |= kGroupSelected;
    ColorByCustomPath(0, 0, path.c_str(), "First");
    EXPECT_EQ(G(0, 0).sideColor, Color2Index(RGBColor{65535, 0, 0}));
    EXPECT_EQ(G(0, 1).sideColor, blackColorIndex); // no group is of kind B
    EXPECT_EQ(G(0, 2).sideColor, blackColorIndex); // not in the scheme
    EXPECT_EQ(SelectionBits(0), 0x4u);
    EXPECT_TRUE(headless::Messages().empty());
    // Second is not ended by "-": Third's colours follow; fractions are clamped and the line
    // that does not parse is named in one message.
    ColorByCustomPath(0, 0, path.c_str(), "Second");
    EXPECT_EQ(G(0, 2).sideColor, Color2Index(RGBColor{0, 65535, 0}));
    EXPECT_EQ(G(0, 3).sideColor, Color2Index(RGBColor{65535, 0, 32767}));
    EXPECT_EQ(G(0, 4).sideColor, Color2Index(RGBColor{0, 0, 0}));
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_NE(headless::Messages()[0].find("not a colour line"), std::string::npos);
}

TEST_F(CustomColours, WrongHeaderMissingSchemeAndMissingFile) {
    Layer(0, "W");
    const std::string bad = Write("#custom colours\n#First\nW 1 0 0\n");
    EXPECT_TRUE(CustomSchemeNames(bad.c_str()).empty());
    ColorByCustomPath(0, 0, bad.c_str(), "First");
    EXPECT_EQ(G(0, 0).sideColor, blackColorIndex);
    const std::string good = Write("#ORMEX custom color\n#First\nW 1 0 0\n");
    ColorByCustomPath(0, 0, good.c_str(), "Other");
    EXPECT_EQ(G(0, 0).sideColor, blackColorIndex);
    // A second line that is no scheme name: one nameless scheme from there.
    const std::string nameless = Write("#ORMEX custom color\nW 0 0 1\n");
    ColorByCustomPath(0, 0, nameless.c_str(), "anything");
    EXPECT_EQ(G(0, 0).sideColor, Color2Index(RGBColor{0, 0, 65535}));
    gMustRedrawWindow = 0;
    ColorByCustomPath(0, 0, (dir_ / "missing.txt").string().c_str(), "First");
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(headless::Messages()[0], "can't open customcolor file " +
                                           (dir_ / "missing.txt").string() + ": " +
                                           std::strerror(ENOENT) + ".");
    EXPECT_EQ(gMustRedrawWindow, 0u);
}

} // namespace
} // namespace ormex
