// Tag records read back by the real loader: a saved layer reopens as it was, and damaged or
// reordered tag records lose nothing after them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "model/pdb_in.h"
#include "model/pdbwrite_output.h"
#include "model/tags.h"
#include "model/transform.h"
#include "pdb_test_util.h"
#include "pdbwrite_util.h"
#include "platform/headless/headless.h"
#include "settings/colors.h"

namespace ormex {
namespace {

using namespace pdbwrite_test;

class TagsTest : public WriterTest {
  protected:
    void SetUp() override {
        WriterTest::SetUp();
        gLoadProtPrefs.skipWaters = 0; // per-group records describe every written group
    }
    // Loads a file as new layers; the number of layers added.
    i32 Load(const std::string &path) { return LoadPdbLayers(path.c_str(), nullptr, 0); }
    i32 LoadText(const std::string &name, const std::string &text) {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Load(Path(name));
    }
};

// Per-group state that a save and a reload must keep.
void ExpectSameGroups(i16 a, i16 b, bool compareFlags = true) {
    const LayerRecord &A = PDB[a];
    const LayerRecord &B = PDB[b];
    ASSERT_EQ(A.nbGroups, B.nbGroups);
    for (u32 g = 0; g < A.nbGroups; ++g) {
        const GroupRecord &x = *A.groups[g];
        const GroupRecord &y = *B.groups[g];
        SCOPED_TRACE("group " + std::to_string(g) + " " + x.name);
        EXPECT_STREQ(x.name, y.name);
        EXPECT_EQ(x.kind, y.kind);
        ASSERT_EQ(x.atomCount, y.atomCount);
        for (u16 s = 0; s < x.atomCount; ++s)
            for (int k = 0; k < 3; ++k) {
                if (IsUndefinedCoord(x.coords()[s])) {
                    // An atom without a position is not written; the one backbone atom an
                    // amino acid lacks is rebuilt by the reader (and logged), any other stays
                    // undefined.
                    if (!(IsAminoAcidKind(x.kind) && s < 4)) {
                        EXPECT_TRUE(IsUndefinedCoord(y.coords()[s]));
                    }
                } else {
                    EXPECT_NEAR(x.coords()[s][k], y.coords()[s][k], 0.0005);
                }
            }
        EXPECT_EQ(x.sideColor, y.sideColor);
        EXPECT_EQ(x.backboneColor, y.backboneColor);
        EXPECT_EQ(x.ribbonColor, y.ribbonColor);
        EXPECT_EQ(x.labelColor, y.labelColor);
        if (compareFlags) {
            EXPECT_EQ(x.flags & 63u, y.flags & 63u);
        }
        EXPECT_EQ(x.codon, y.codon);
        EXPECT_EQ(x.alignColumn, y.alignColumn);
    }
}

void ExpectSameMatrix(const Matrix53 &a, const Matrix53 &b) {
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(a[r][k], b[r][k], 1e-9) << "row " << r;
}

TEST_F(TagsTest, SavedStructureReopensAsItWas) {
    const std::string source = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    ASSERT_EQ(Load(source), 1);
    LayerRecord &L = PDB[0];
    // Change what the tag records carry: colours, display flags, a move, a saved view,
    // layer flags, taxon.
    for (u32 g = 0; g < L.nbGroups; g += 3) {
        L.groups[g]->sideColor = Color2Index(RGBColor{65535, 0, 0});
        L.groups[g]->backboneColor = Color2Index(RGBColor{0, 0, 65535});
        L.groups[g]->flags = (L.groups[g]->flags & ~63u) | 0x23;
    }
    L.groups[5]->ribbonColor = Color2Index(RGBColor{0, 65535, 0});
    L.groups[7]->labelColor = Color2Index(RGBColor{65535, 65535, 0});
    Matrix53 move;
    LoadIndentityMatrix53(move);
    M4RotateX(move, 0.4);
    move[4][0] = 3.5;
    MatrixTransformLayer(0, &move, 0);
    L.moveMatrix = move;
    L.flags |= kLayerMoved | kLayerAxes;
    L.flags &= ~static_cast<u32>(kLayerShowHydrogens);
    L.taxon = 9913;
    L.views = static_cast<ViewRecord *>(std::calloc(1, sizeof(ViewRecord)));
    L.nbViews = 1;
    LoadIndentityMatrix53(L.views[0].matrix);
    M4RotateZ(L.views[0].matrix, 1.0);
    L.views[0].viewScale = 2.5;
    L.views[0].cameraDistance = 77.0;
    L.views[0].viewAngle = 30.0;
    std::snprintf(L.views[0].name, sizeof L.views[0].name, "%s", "pocket");
    const Matrix53 currentView = gViewMatrix;

    const std::string saved = Path("1ubi_saved.pdb");
    ASSERT_EQ(pdb_Output(0, saved.c_str(), 1, 0, 0, 0), 0u);
    LoadIndentityMatrix53(gViewMatrix);
    ASSERT_EQ(Load(saved), 1);
    const LayerRecord &R = PDB[1];
    ExpectSameGroups(0, 1);
    EXPECT_EQ(R.taxon, 9913);
    EXPECT_EQ(R.flags & (kLayerAxes | kLayerShowHydrogens | kLayerMoved), kLayerAxes | kLayerMoved);
    ExpectSameMatrix(R.moveMatrix, L.moveMatrix);
    ASSERT_EQ(R.nbViews, 1);
    EXPECT_STREQ(R.views[0].name, "pocket");
    EXPECT_DOUBLE_EQ(R.views[0].viewScale, 2.5);
    EXPECT_DOUBLE_EQ(R.views[0].cameraDistance, 77.0);
    ExpectSameMatrix(R.views[0].matrix, L.views[0].matrix);
    ExpectSameMatrix(gViewMatrix, currentView);
    EXPECT_EQ(std::string(R.name), "1ubi_saved");

    // Saving the reloaded layer gives the same text again.
    const std::string again = Path("1ubi_again.pdb");
    ASSERT_EQ(pdb_Output(1, again.c_str(), 1, 0, 0, 0), 0u);
    EXPECT_EQ(ReadFile(again), ReadFile(saved));
}

TEST_F(TagsTest, HandBuiltLayerKeepsNamesBondOrdersAndSecondaryStructure) {
    MakeTinyLayer();
    ASSERT_EQ(pdb_Output(0, Path("tiny.pdb").c_str(), 1, 0, 0, 1), 0u);
    ASSERT_EQ(Load(Path("tiny.pdb")), 1);
    const LayerRecord &R = PDB[1];
    ASSERT_EQ(R.nbGroups, 5);
    EXPECT_STREQ(R.groups[3]->name, "HEMEXTENDED");
    int doubles = 0;
    for (u32 b = 0; b < R.groups[3]->bondCount; ++b) {
        const BondRecord &B = R.groups[3]->bonds[b];
        if (B.order == 2) {
            ++doubles;
            EXPECT_EQ(B.partnerAtom, 5);
        }
    }
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(R.groups[0]->loadedSS, 0x400);
    EXPECT_EQ(R.groups[1]->loadedSS, 0x800);
    EXPECT_TRUE(R.flags & kLayerPredictedSS);
    EXPECT_EQ(R.groups[0]->sideColor, PDB[0].groups[0]->sideColor);
    EXPECT_EQ(R.groups[0]->labelColor, PDB[0].groups[0]->labelColor);
    EXPECT_EQ(R.groups[3]->ribbonColor, PDB[0].groups[3]->ribbonColor);
    EXPECT_EQ(R.groups[0]->codon, 12);
    EXPECT_EQ(R.groups[0]->alignColumn, 3);
    EXPECT_EQ(R.alignLength, 5); // the last placed group's column + 1
    EXPECT_EQ(R.layerGroup, 2);
    EXPECT_EQ(R.flags & 0x3F, PDB[0].flags & 0x3F);
    EXPECT_STREQ(R.name, "tiny");
    // The water is hidden: the loading option that shows waters is off by default.
    EXPECT_EQ(R.groups[4]->flags & 0x1u, gLoadProtPrefs.showWaters ? 0x1u : 0u);
}

// A minimal own file: one glycine and the tag records given.
std::string OwnFile(const std::string &tags) {
    return "ATOM      1  N   GLY A   1       0.000   0.000   0.000  1.00 20.00\n"
           "ATOM      2  CA  GLY A   1       1.458   0.000   0.000  1.00 20.00\n"
           "ATOM      3  C   GLY A   1       2.009   1.420   0.000  1.00 20.00\n"
           "ATOM      4  O   GLY A   1       1.251   2.390   0.000  1.00 20.00\n"
           "ATOM      5  N   GLY A   2       3.332   1.536   0.000  1.00 20.00\n"
           "ATOM      6  CA  GLY A   2       3.988   2.839   0.000  1.00 20.00\n"
           "ATOM      7  C   GLY A   2       5.504   2.693   0.000  1.00 20.00\n"
           "ATOM      8  O   GLY A   2       6.100   3.700   0.000  1.00 20.00\n" +
           tags;
}

TEST_F(TagsTest, ColourComponentsReadAsWritten) {
    ASSERT_EQ(LoadText("c.pdb", OwnFile("ORMEXf 35  1\nORMEXc 1.00 0.50 0.00 0.00 0.00 1.00 "
                                        "\nORMEXb 0.00 0.00 0.13\nEND\n")),
              1);
    EXPECT_EQ(PDB[0].groups[0]->sideColor, Color2Index(RGBColor{65535, 32767, 0}));
    EXPECT_EQ(PDB[0].groups[0]->backboneColor, Color2Index(RGBColor{65535, 32767, 0}));
    EXPECT_EQ(PDB[0].groups[1]->sideColor, Color2Index(RGBColor{0, 0, 65535}));
    EXPECT_EQ(PDB[0].groups[0]->flags & 63u, 0x23u);
}

TEST_F(TagsTest, DamagedOrReorderedRecordsLoseNothingAfterThem) {
    const std::string tags = "ORMEXf  3  3\n"
                             "ORMEXp     4932\n"   // out of the usual order
                             "ORMEXo 999 NOSUCH\n" // a group that does not exist
                             "ORMEXo 999 1000 2\n"
                             "ORMEXz something new\n" // an unknown record
                             "ORMEXg     5     6\n"
                             "ORMEXi        3 1 1 0 1 0 1 1 0 1 0 1 1 0\n"
                             "ORMEXn  r renamed\n"
                             "END\n";
    ASSERT_EQ(LoadText("d.pdb", OwnFile(tags)), 1);
    const LayerRecord &L = PDB[0];
    EXPECT_EQ(L.taxon, 4932);
    EXPECT_EQ(L.groups[0]->codon, 5);
    EXPECT_EQ(L.groups[1]->codon, 6);
    EXPECT_EQ(L.layerGroup, 3);
    EXPECT_STREQ(L.name, "renamed");
    EXPECT_TRUE(L.flags & kLayerRawSequence);
    // No blink field: both blink bits.
    EXPECT_EQ(L.flags & (kLayerBlinkMinus | kLayerBlinkPlus), kLayerBlinkMinus | kLayerBlinkPlus);
}

// A number beyond the range of its field is taken as a number that cannot be read: the
// taxon record (twelve columns from column 8) is left out, and the layer-flag record, whose
// group number is 16-bit, reads nothing: the layer is as it is without these records.
TEST_F(TagsTest, NumbersBeyondTheirFieldsAreNotTaken) {
    ASSERT_EQ(LoadText("plain.pdb", OwnFile("ORMEXf  3  3\nEND\n")), 1);
    const u16 group = PDB[0].layerGroup;
    const u32 flags = PDB[0].flags;
    for (const char *taxon : {"ORMEXp 999999999999\n", "ORMEXp -99999999999\n"}) {
        ResetAllGlobals();
        const std::string tags = std::string("ORMEXf  3  3\n") + taxon +
                                 "ORMEXi    70000 0 0 1 0 1 0 0 1 0 1 0 0 1\nEND\n";
        ASSERT_EQ(LoadText("n.pdb", OwnFile(tags)), 1);
        EXPECT_EQ(PDB[0].taxon, 0) << taxon;
        EXPECT_EQ(PDB[0].layerGroup, group) << taxon;
        EXPECT_EQ(PDB[0].flags, flags) << taxon;
    }
}

// A number field of a per-group tag record holds digits and blanks only (a NUL byte of the
// line is a character of its field): a line with a field holding anything else is left out
// with its line number in the log, its groups keep what they were loaded with, and the
// lines after it give their values to their own groups.
TEST_F(TagsTest, ATagLineWithAFieldThatIsNoNumberIsLeftOut) {
    // Twelve ions, one group each (lines 1-12); the codon record gives group g the codon g + 1.
    std::string atoms;
    for (int g = 0; g < 12; ++g) {
        char line[96];
        std::snprintf(line, sizeof line,
                      "HETATM%5d ZN    ZN A%4d    %8.3f   0.000   0.000  1.00 20.00          ZN\n",
                      g + 1, g + 1, 5.0 * g);
        atoms += line;
    }
    std::string first = "ORMEXg", second = "ORMEXg";
    for (int g = 0; g < 12; ++g) {
        char field[16];
        std::snprintf(field, sizeof field, " %5d", g + 1);
        (g < 10 ? first : second) += field;
    }
    struct Case {
        const char *what;
        std::string codons; // lines 13 and 14
        std::string flags;  // line 15
        std::string taxon;  // line 16
        const char *logged; // null: nothing left out
    };
    std::string nul = first;
    nul[6 + 6 * 2 + 3] = '\0';
    std::string dot = first;
    dot[6 + 6 * 4 + 4] = '.';
    const Case cases[] = {
        {"whole", first + "\n" + second + "\n", "ORMEXf 36 36", "ORMEXp     4932", nullptr},
        {"a NUL byte", nul + "\n" + second + "\n", "ORMEXf 36 36", "ORMEXp     4932",
         "Warning: ignoring ORMEXg record of line 13 (its field at columns 19-24 holds no "
         "number)"},
        {"a point", dot + "\n" + second + "\n", "ORMEXf 36 36", "ORMEXp     4932",
         "Warning: ignoring ORMEXg record of line 13 (its field at columns 31-36 holds no "
         "number)"},
        {"a letter in a flag entry", first + "\n" + second + "\n", "ORMEXf 36 3x",
         "ORMEXp     4932",
         "Warning: ignoring ORMEXf record of line 15 (its field at columns 10-12 holds no "
         "number)"},
        {"a letter in the taxon", first + "\n" + second + "\n", "ORMEXf 36 36", "ORMEXp     49x2",
         "Warning: ignoring ORMEXp record of line 16 (its field at columns 8-19 holds no "
         "number)"},
    };
    for (const Case &c : cases) {
        ResetAllGlobals();
        FILE *log = std::tmpfile();
        ASSERT_NE(log, nullptr);
        std::ofstream(Path("fields.pdb"), std::ios::binary) << atoms << c.codons << c.flags << "\n"
                                                            << c.taxon << "\nEND\n";
        ASSERT_EQ(LoadPdbLayers(Path("fields.pdb").c_str(), log, 0), 1) << c.what;
        const std::string text = testing_util::ReadAll(log);
        std::fclose(log);
        const LayerRecord &L = PDB[0];
        ASSERT_EQ(L.nbGroups, 12) << c.what;
        const bool codonsLeftOut = c.codons != first + "\n" + second + "\n";
        for (u32 g = 0; g < 12; ++g)
            EXPECT_EQ(L.groups[g]->codon, g < 10 && codonsLeftOut ? kCodonUnknown : g + 1)
                << c.what << ": group " << g;
        const bool flagsLeftOut = c.flags != "ORMEXf 36 36";
        EXPECT_EQ((L.groups[1]->flags & 63u) == 36u, !flagsLeftOut) << c.what;
        EXPECT_EQ(L.taxon, c.taxon == "ORMEXp     4932" ? 4932 : 0) << c.what;
        if (c.logged) {
            EXPECT_NE(text.find(c.logged), std::string::npos) << c.what << "\n" << text;
        } else {
            EXPECT_EQ(text.find("Warning: ignoring ORMEX"), std::string::npos) << text;
        }
    }
}

TEST_F(TagsTest, LayerFlagRecordKeepsBitsItDoesNotCarry) {
    const std::string tags =
        "ORMEXT        0.0000000000         1.0000000000         0.0000000000 \n"
        "ORMEXT       -1.0000000000         0.0000000000         0.0000000000 \n"
        "ORMEXT        0.0000000000         0.0000000000         1.0000000000 \n"
        "ORMEXT        0.0000000000         0.0000000000         0.0000000000 \n"
        "ORMEXT        2.0000000000         0.0000000000         0.0000000000 \n"
        "ORMEXf  3  3\n"
        "ORMEXi        1 0 1 1 0 0 0 0 0 1 0 0 0 0 -1\n"
        "END\n";
    ASSERT_EQ(LoadText("i.pdb", OwnFile(tags)), 1);
    const u32 f = PDB[0].flags;
    EXPECT_TRUE(f & kLayerMoved) << "set by the move record, kept by the layer-flag record";
    EXPECT_TRUE(f & kLayerAxes);
    EXPECT_FALSE(f & kLayerMarked);
    EXPECT_TRUE(f & kLayerDots);
    EXPECT_EQ(f & (kLayerBlinkMinus | kLayerBlinkPlus), kLayerBlinkMinus);
}

// A stored transform ("ORMEXm": row n of a rotation A and component n of a translation t) in
// a file without views is applied as the layer loads: every atom is at A x + t, and the layer
// counts as unmoved (flag 0x100000 clear, identity move). A file with a view record keeps the
// coordinates it gives.
TEST_F(TagsTest, AStoredRotationLoadsTheLayerRotatedUnlessTheFileHasViews) {
    // A quarter turn about z, then (10, 20, 30): (x, y, z) goes to (10 - y, 20 + x, 30 + z).
    const std::string transform = "ORMEXm 0 -1 0 10\nORMEXm 1 0 0 20\nORMEXm 0 0 1 30\n";
    const std::string view = "ORMEXV default;\n"
                             "ORMEXV      1.500000000000     120.000000000000      20.0\n"
                             "ORMEXV        1.0         0.0         0.0 \n"
                             "ORMEXV        0.0         1.0         0.0 \n"
                             "ORMEXV        0.0         0.0         1.0 \n"
                             "ORMEXV        0.0         0.0         0.0 \n"
                             "ORMEXV        0.0         0.0         0.0 \n";
    // The file's atoms, in slot order (N, CA, C, O of two glycines).
    const f64 given[8][3] = {{0, 0, 0},         {1.458, 0, 0},     {2.009, 1.42, 0},
                             {1.251, 2.39, 0},  {3.332, 1.536, 0}, {3.988, 2.839, 0},
                             {5.504, 2.693, 0}, {6.1, 3.7, 0}};
    for (const bool withView : {false, true}) {
        ResetAllGlobals();
        const std::string atoms = OwnFile("");
        const std::string text = withView ? view + atoms + "ORMEXf  3  3\n" + transform + "END\n"
                                          : atoms + "ORMEXf  3  3\n" + transform + "END\n";
        ASSERT_EQ(LoadText("m.pdb", text), 1);
        const LayerRecord &L = PDB[0];
        for (int a = 0; a < 8; ++a) {
            const f64 *p = L.groups[a / 4]->coords()[a % 4];
            const f64 *x = given[a];
            const f64 want[3] = {10 - x[1], 20 + x[0], 30 + x[2]};
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(p[k], withView ? x[k] : want[k], 1e-9)
                    << "atom " << a << " axis " << k << (withView ? " (with a view)" : "");
        }
        EXPECT_FALSE(L.flags & kLayerMoved);
        EXPECT_TRUE(IsIdentityMatrix53(L.moveMatrix));
    }
}

TEST_F(TagsTest, FlagsAreIgnoredWhenOwnAttributesAreNotKept) {
    gLoadProtPrefs.keepOwnAttributes = 0;
    ASSERT_EQ(LoadText("k.pdb", OwnFile("ORMEXf 36 36\nEND\n")), 1);
    EXPECT_NE(PDB[0].groups[0]->flags & 63u, 36u);
}

TEST_F(TagsTest, SeparatorRecordStartsTheNextLayer) {
    const std::string text = OwnFile("ORMEXf  1  1\nORMEXn    first\nORMEXE\n") +
                             OwnFile("ORMEXf  3  3\nORMEXn    second\nEND\n");
    ASSERT_EQ(LoadText("two.pdb", text), 2);
    EXPECT_STREQ(PDB[0].name, "first");
    EXPECT_STREQ(PDB[1].name, "second");
    EXPECT_EQ(PDB[0].nbGroups, 2);
    EXPECT_EQ(PDB[1].nbGroups, 2);
    EXPECT_EQ(PDB[1].groups[1]->flags & 63u, 3u);
}

TEST_F(TagsTest, ProjectFileReopensAsTwoLayers) {
    MakeTinyLayer();
    MakeTinyLayer();
    std::snprintf(PDB[1].name, sizeof PDB[1].name, "%s", "copy");
    PDB[1].groups[0]->sideColor = Color2Index(RGBColor{0, 65535, 65535});
    ASSERT_EQ(pdb_Output(0, Path("p.pdb").c_str(), 1, 0, 0, 1), 0u);
    ASSERT_EQ(pdb_Output(1, Path("p.pdb").c_str(), 1, 0, 0, 1), 0u);
    ASSERT_EQ(Load(Path("p.pdb")), 2);
    EXPECT_STREQ(PDB[2].name, "tiny");
    EXPECT_STREQ(PDB[3].name, "copy");
    ExpectSameGroups(0, 2);
    ExpectSameGroups(1, 3);
}

} // namespace
} // namespace ormex
