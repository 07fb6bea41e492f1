// Residue, selection and layer queries and computed values of scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "maps/surface.h"
#include "model/rotolib.h"
#include "structure_fixture.h"

namespace ormex {
namespace {

using QueryScriptTest = SelectionScriptTest;

// The index of the first group with that residue number (not a water).
u32 GroupOf(i32 num) {
    // The scan keeps layer order, so when several chains use a number the first one wins. Kind 127
    // marks a water, which is skipped because waters can carry the same residue numbers as amino
    // acids.
    for (u32 g = 0; g < PDB[0].nbGroups; ++g)
        if (ResNumValue(PDB[0].groups[g]->resNum) == num && PDB[0].groups[g]->kind != 127) return g;
    // 0 is also the index of the first group, so a caller should ask only for a number the fixture
    // holds; a missing one would quietly test the wrong residue.
    return 0;
}

// Gives the index of the first group of kind 127 in layer 0. It falls back to 0, the first
// residue, so a test that uses it needs a structure with waters.
u32 FirstWater() {
    for (u32 g = 0; g < PDB[0].nbGroups; ++g)
        if (PDB[0].groups[g]->kind == 127) return g;
    return 0;
}

// A residue function given a group outside the layer does not stop the script: it returns a fixed
// value of its own type. The prints run in the same order as the expected lines, so a new print
// needs its line at the same place.
TEST_F(QueryScriptTest, ResidueFunctionsReadTheGroupAndGiveFixedValuesBeyondTheLayer) {
    const u32 n = PDB[0].nbGroups;
    // Groups are numbered from 0, so the index n is the first one past the end; together with -1
    // it tests both edges of the range.
    const std::string w = std::to_string(FirstWater()), end = std::to_string(n);
    ASSERT_EQ(RunBody("print res (0, 0);\nprint name (0, 0);\nprint num (0, 0);\n"
                      "print chain (0, 0);\nprint res (0, " +
                      w + ");\nprint res (0, " + end + ");\nprint name (0, " + end +
                      ");\nprint num (0, -1);\n"
                      "print chain (0, " +
                      end +
                      ");\nprint phi (0, 0);\nprint phi (0, -1);\n"
                      "print omega (0, " +
                      end + ");\nprint align_pos (0, " + end +
                      ");\n"
                      "print access (0, " +
                      end + ");\nprint codon (0, " + end +
                      ");\n"
                      "print ss (0, " +
                      end + ");\nprint rotamercount (0, " + w + ");"),
              0)
        << Alerts();
    // The first four values come from group 0 and the "-" from the water. Beyond the layer come
    // "?", an empty name, -1 and a blank chain. The first residue has no phi and gives 999.999,
    // which prints as 999.999023 in single precision, while phi of group -1 gives -1.
    EXPECT_EQ(Printed(), "M\nMET\n1\nA\n-\n?\n\n-1\n \n999.999023\n-1.000000\n-1.000000\n-1\n"
                         "-100.000000\n???\n \n0\n");
}

// Reading a residue through a variable also puts the variable's selection back on the layer. After
// "select none", "num ($s)" prints 5, the number of the first residue, and selcount then prints 5
// because residues 5 to 9 are selected again.
TEST_F(QueryScriptTest, AResidueReferenceThroughAVariableNamesItsFirstAminoAcid) {
    ASSERT_EQ(RunBody("$s = select in 0 num 5 to 9;\nselect none;\nprint num ($s);\n"
                      "print selcount of 0;\nprint first_selected(0);\nprint last_selected(0);"),
              0)
        << Alerts();
    EXPECT_EQ(Printed(),
              "5\n5\n" + std::to_string(GroupOf(5)) + "\n" + std::to_string(GroupOf(9)) + "\n");
    // The output adds up from run to run, so it is emptied before the next script is compared as a
    // whole.
    ClearOut();
    // With nothing selected, first_selected gives the number of groups, one past the last index,
    // and last_selected gives 65535. A caller can thus tell both from a real group. is_selected
    // answers 0 for an index of -5 instead of stopping.
    ASSERT_EQ(RunBody("select none;\nprint first_selected(0);\nprint last_selected(0);\n"
                      "print is_selected(0, 3);\nprint is_selected(-5);\nprint layercount;\n"
                      "print groupcount of 0;\nprint layername of 0;\nprint layername(0);"),
              0)
        << Alerts();
    const std::string name = PDB[0].name;
    EXPECT_EQ(Printed(), std::to_string(PDB[0].nbGroups) + "\n65535\n0\n0\n1\n" +
                             std::to_string(PDB[0].nbGroups) + "\n" + name + "\n" + name + "\n");
}

TEST_F(QueryScriptTest, SequenceStringsAreBuiltToTheirLengthOrRefused) {
    // The helix primary assigns the secondary structure; then one helix, one strand and
    // one coil residue.
    ASSERT_EQ(RunBody("select helix;"), 0) << Alerts();
    // Holds the index of the first helix, strand and coil group, in that order; -1 means not found
    // yet.
    i32 pick[3] = {-1, -1, -1};
    for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
        const GroupRecord &G = *PDB[0].groups[g];
        // The flags are tested before the kind, so coil means a group with neither flag and a kind
        // below 'Z'. Waters, of kind 127, get -1 and are passed over.
        const int k = (G.flags & kGroupHelix)    ? 0
                      : (G.flags & kGroupStrand) ? 1
                      : G.kind < 'Z'             ? 2
                                                 : -1;
        if (k >= 0 && pick[k] < 0) pick[k] = static_cast<i32>(g);
    }
    // The expected letters follow the order of the groups in the layer, not the order of the
    // picks: if the strand residue comes first, then the helix and the coil, the string is "shc".
    std::string want;
    for (u32 g = 0; g < PDB[0].nbGroups; ++g)
        for (int k = 0; k < 3; ++k)
            if (pick[k] == static_cast<i32>(g)) want.push_back("hsc"[k]);
    ClearOut();
    ASSERT_EQ(RunBody("$s = select in 0 num 1 to 7;\nprint get seq of $s;\nprint get codon of $s;\n"
                      "$h = select in 0 pos " +
                      std::to_string(pick[0]) + ", " + std::to_string(pick[1]) + ", " +
                      std::to_string(pick[2]) + ";\nprint get ss of $h;\nprint selcount of 0;"),
              0)
        << Alerts();
    // 1ubi begins MQIFVKT.
    const std::string out = Printed();
    EXPECT_EQ(out.substr(0, 8), "MQIFVKT\n");
    // The codon line starts at character 8, after the seven letters of the sequence and their line
    // end. Seven codons of three letters with six blanks between them make 7 * 4 - 1 = 27
    // characters.
    const std::string codons = out.substr(8, out.find('\n', 8) - 8);
    EXPECT_EQ(codons.size(), 7u * 4 - 1) << codons;
    // The last six characters are the three structure letters, a line end, the count 3 and a line
    // end. The count is 3 because reading $h selected its residues.
    EXPECT_EQ(out.substr(out.size() - 6), want + "\n3\n");
    // 2hhb's 574 amino acids: more than a string holds.
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/2hhb.pdb.gz";
    // The structure is loaded beside the fixture's own and becomes layer 1, which the next script
    // selects from.
    ASSERT_GE(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
    const std::size_t seen = headless::Messages().size();
    EXPECT_EQ(RunBody("$s = select in 1 aa;\nprint get ss of $s;"), 1);
    EXPECT_NE(AlertsSince(seen).find("more than a string holds (255)"), std::string::npos);
    // 70 codons joined by blanks, 279 characters, do not fit either; 40 (159) print whole and
    // are too long for a variable.
    EXPECT_EQ(RunBody("$s = select in 0 num 1 to 70;\nprint get codon of $s;"), 1);
    ClearOut();
    EXPECT_EQ(RunBody("$s = select in 0 num 1 to 40;\nprint get codon of $s;"), 0) << Alerts();
    // 40 codons take 40 * 4 - 1 = 159 characters, and the line end makes 160.
    EXPECT_EQ(Printed().size(), 160u);
    EXPECT_EQ(RunBody("$s = select in 0 num 1 to 40;\n$c = get codon of $s;"), 1);
}

TEST_F(QueryScriptTest, BackboneBfactorsAndCoordinatesOfAVariable) {
    const u32 g = GroupOf(3);
    const GroupRecord &G = *PDB[0].groups[g];
    f64 maxB = 0, sum = 0;
    for (u32 a = 0; a < 4; ++a) {
        // The atoms store the B-factor in hundredths, so 1250 stands for 12.5. Atoms 0 to 3 of a
        // residue are its backbone.
        const f64 b = PDB[0].atoms[g][a].bfactor / 100.0;
        maxB = std::max(maxB, b);
        sum += b;
    }
    // The atom name is given once with its blanks and once without, since both forms must be
    // accepted. $e holds an empty selection, whose maximum must be 0 and not an error.
    ASSERT_EQ(RunBody("$s = select in 0 num 3;\nprint get max Bfactor of backbone $s;\n"
                      "print get avg Bfactor of backbone $s;\nprint get coord \" CA \" of $s;\n"
                      "print get coord \"CA\" of $s;\n$e = select in 0 none;\n"
                      "print get max Bfactor of backbone $e;"),
              0)
        << Alerts();
    char want[512];
    // The figures are worked out in double precision and narrowed to f32 before printing, because
    // six decimals would otherwise show digits that a single precision value does not have.
    std::snprintf(want, sizeof want, "%f\n%f\n", static_cast<f32>(maxB), static_cast<f32>(sum / 4));
    const std::string out = Printed();
    EXPECT_EQ(out.substr(0, std::strlen(want)), want) << out;
    char ca[128];
    // Atom 1 of the residue is its CA; its x coordinate, to three decimals, must turn up in the
    // output.
    std::snprintf(ca, sizeof ca, "%.3f", G.coords()[1][0]);
    EXPECT_NE(out.find(ca), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 9), "0.000000\n") << out;
}

TEST_F(QueryScriptTest, StringFunctions) {
    ASSERT_EQ(RunBody("print substring 1 of \"alpha beta gamma\";\n"
                      "print substring 2 of \"a,b,c\" using \",\";\n"
                      "print substring 5 of \"a b\";\nprint substring -1 of \"a b\";\n"
                      "print id_score(\"ACDE\", \"ACDF\");\nprint id_score(\"ACDE\", \"AC\");\n"
                      "print sim_score(\"AX\", \"AX\") - sim_score(\"A\", \"A\");\n"
                      "print global_percent_id(0, 0);"),
              0)
        << Alerts();
    // Substrings count from 0 and split at blanks unless "using" names another separator. An index
    // past the end gives an empty string, and -1 gives the first piece. id_score counts equal
    // positions, so ACDE against ACDF is 3 and against the shorter AC is 2. The X pair adds
    // nothing to sim_score.
    EXPECT_EQ(Printed(), "beta\nc\n\na\n3\n2\n0\n100.000000\n");
}

TEST_F(QueryScriptTest, RotamersOfTheLibraryAreReadWithinTheResiduesBlock) {
    ASSERT_EQ(LoadRotoLibFile((std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa").c_str()),
              kRotolibOK);
    const GroupRecord &K = *PDB[0].groups[GroupOf(6)];
    ASSERT_EQ(K.kind, 'K');
    // The table is indexed by residue letter and then by structure: 0 for neither flag, 1 for
    // helix, 2 for strand. The test has to choose the same block as the script, or the counts
    // would differ.
    const RotamerIndex &block = rotamer['K' - 'A'][(K.flags & kGroupHelix)    ? 1
                                                   : (K.flags & kGroupStrand) ? 2
                                                                              : 0];
    ASSERT_GT(block.count, 0);
    ASSERT_EQ(
        RunBody("$k = select in 0 num 6;\nprint rotamercount of $k;\nprint rotamerprob 0 of $k;"),
        0)
        << Alerts();
    char want[64];
    // Probabilities are stored in ten-thousandths: 2500 prints as 0.250000.
    std::snprintf(want, sizeof want, "%d\n%f\n", block.count,
                  static_cast<f32>(RotolibInfos[block.firstRotamer].probability * 0.0001));
    EXPECT_EQ(Printed(), want);
    // The valid numbers run from 0 to count - 1, so count and -1 are the nearest ones outside.
    // Without the check, count would read the block of another residue or structure.
    for (const std::string &n : {std::to_string(block.count), std::string("-1")}) {
        const std::size_t seen = headless::Messages().size();
        EXPECT_EQ(RunBody("$k = select in 0 num 6;\nprint rotamerprob " + n + " of $k;"), 1);
        EXPECT_NE(AlertsSince(seen).find("rotamer " + n + " does not exist"), std::string::npos)
            << AlertsSince(seen);
    }
    // A water has no block: no rotamer at all.
    const std::size_t seen = headless::Messages().size();
    EXPECT_EQ(RunBody("$w = select in 0 water;\nprint rotamerprob 0 of $w;"), 1);
    EXPECT_NE(AlertsSince(seen).find("no rotamer for this residue"), std::string::npos);
}

// Unlike res or phi, these figures stop the script on a group outside the layer. A group given as
// 1.0 is refused, not rounded, and a layer that does not exist stops even res.
TEST_F(QueryScriptTest, IndicesOfFiguresAreCheckedAgainstTheirTables) {
    const struct {
        const char *body;
        const char *message;
    } cases[] = {
        {"print hbondcount(0, 9999, \"b\", \"b\");", "layer 0 has no group 9999"},
        {"print hbondcount(0, -1, \"b\", \"b\");", "layer 0 has no group -1"},
        {"print clashcount(3, 0, \"b\", \"b\");", "inexistent layer"},
        {"print clashcount(0, 1.0, \"b\", \"b\");", "bad data type to access a residue"},
        {"print energy(0, 5000);", "layer 0 has no group 5000"},
        {"print energy(\"0\", 1);", "bad data type to access a residue"},
        {"print vol(0, 2.0);", "bad data type for vol"},
        {"print area(0, \"x\");", "bad data type for surf"},
        {"print rotamerprob 0 of 5;", "var does not contain a selection"},
        {"print res (9, 0);", "inexistent layer"},
        {"print get selection of \"*\";", "inexistent layer"},
        {"print get seq of 0;", "var does not contain a selection"},
        {"print get bogus of 0;", "Unknown program variable"},
        {"print get max Bfactor of side $s;", "syntax error"},
        {"print get nothing;", "Unknown program variable"},
    };
    for (const auto &c : cases)
        ExpectStops(c.body, c.message);
}

TEST_F(QueryScriptTest, FiguresOfAGroupInsideItsLayer) {
    ASSERT_EQ(RunBody("print energy(0, 1);\nprint hbondcount(0, 1, \"z\", \"z\");"), 0) << Alerts();
    EXPECT_EQ(Printed(), "0.000000\n0\n");
}

TEST_F(QueryScriptTest, SurfaceSnapshotsGrowWithinTheArrayBound) {
    // Index 300 lies past the 128 snapshots of a new table, so the second statement has to enlarge
    // it while the script runs.
    EXPECT_EQ(RunBody("$S[0] = surface of 0;\n$S[300] = surface of 0;\n$T = surface of 0;"), 0)
        << Alerts();
    const std::size_t seen = headless::Messages().size();
    EXPECT_EQ(RunBody("$S[100000000] = surface of 0;"), 1);
    EXPECT_NE(AlertsSince(seen).find("can't copy surface"), std::string::npos);
    EXPECT_EQ(RunBody("$x = (int)[4];\n$x[1] = surface of 0;"), 1);
    EXPECT_NE(Out().find("WARNING: attempt to put a surface in an array of non-surface"),
              std::string::npos);
}

// A snapshot goes into an element only of a surface variable or of a variable the statement
// makes: a variable holding any other kind stops the script with the warning, and keeps its
// value. A new variable's table has 128 snapshots; a surface variable without a table (made
// by "$T = surface of L") or a table too short grows to the index plus 128.
TEST_F(QueryScriptTest, SnapshotsGoOnlyIntoSurfaceVariablesAndTablesGrowToTheIndexPlus128) {
    const char *refused = "WARNING: attempt to put a surface in an array of non-surface\n";
    const struct {
        const char *before; // statements that give $S its kind
        u32 type;           // the kind $S keeps
    } others[] = {
        {"$S = 3;", kScriptInt},
        {"$S = 2.5;", kScriptFloat},
        {"$S = \"text\";", kScriptString},
        {"$S = < 1.0, 2.0, 3.0 >;", kScriptVector},
        {"$S = [ [1.0,0.0,0.0] [0.0,1.0,0.0] [0.0,0.0,1.0] [0.0,0.0,0.0] [0.0,0.0,0.0] ];",
         kScriptMatrix},
        {"$S = select in 0 num 1 to 3;", kScriptSelection},
        {"$S = (int)[4];", kScriptInt},
        {"$S = (string)[2][10];", kScriptString},
    };
    // gVar[0] is the first variable a script makes, here $S. The output must equal the warning
    // alone, which also proves that "print 9" after the failed statement did not run.
    for (const auto &c : others) {
        const std::size_t seen = headless::Messages().size();
        ClearOut();
        EXPECT_EQ(RunBody(std::string(c.before) + "\n$S[0] = surface of 0;\nprint 9;"), 1)
            << c.before;
        EXPECT_EQ(Out(), refused) << c.before;
        EXPECT_NE(AlertsSince(seen).find("Error: can't copy surface found"), std::string::npos)
            << c.before;
        EXPECT_EQ(gVar[0].type, c.type) << c.before;
    }
    // Without an index the variable becomes a surface variable and nothing is copied.
    EXPECT_EQ(RunBody("$S = 3;\n$S = surface of 0;\nstop;"), 2) << Alerts();
    EXPECT_EQ(gVar[0].type, kScriptSurface);
    EXPECT_EQ(gVar[0].data, nullptr);
    // The size of the table after each statement ("stop" keeps the arrays).
    const struct {
        // Index 127 is the last that fits a new table; 128 grows it to 128 + 128 = 256 and 200 to
        // 328. A variable without a table gets 5 + 128 = 133 for index 5. The last case reads
        // element 132, the last of 133, and reading leaves the size alone.
        const char *body;
        i32 size;
    } tables[] = {
        {"$T[5] = surface of 0;", 128},
        {"$T[127] = surface of 0;", 128},
        {"$T[128] = surface of 0;", 256},
        {"$T[200] = surface of 0;", 328},
        {"$T[0] = surface of 0;\n$T[300] = surface of 0;", 428},
        {"$T = surface of 0;\n$T[5] = surface of 0;", 133},
        {"$T = surface of 0;\n$T[0] = surface of 0;", 128},
        {"$T = surface of 0;\n$T[5] = surface of 0;\nsurface of 0 = $T[132];", 133},
    };
    for (const auto &c : tables) {
        EXPECT_EQ(RunBody(std::string(c.body) + "\nstop;"), 2) << c.body << Alerts();
        EXPECT_EQ(gVar[0].type, kScriptSurface) << c.body;
        EXPECT_EQ(gVar[0].dim1, c.size) << c.body;
    }
    // Element 133 is one past the end of the same table. Only storing a snapshot grows a table;
    // reading past it stops the script.
    ExpectStops("$T = surface of 0;\n$T[5] = surface of 0;\nsurface of 0 = $T[133];",
                "Array index out of array boundaries");
}

} // namespace
} // namespace ormex

namespace ormex {
namespace {

// nbSurfacePieces is the index of the last piece, not the count: 2 means pieces 0, 1 and 2, so
// cavitycount prints 3 and index 3 is the first one refused. Bit 0 of a piece's flags says whether
// it is shown.
TEST_F(QueryScriptTest, CavityPiecesAreShownHiddenAndMeasuredWithinTheirTable) {
    ASSERT_TRUE(AllocSurfacePieces(0, 2));
    PDB[0].nbSurfacePieces = 2;
    PDB[0].surfPieces[2].volume = 120.5f;
    PDB[0].surfPieces[2].area = 80.25f;
    ASSERT_EQ(RunBody("show cavity (0, 2);\nprint vol(0, 2);\nprint area(0, 2);\n"
                      "hide cavity (0, 1);\nprint cavitycount of 0;"),
              0)
        << Alerts();
    EXPECT_EQ(Printed(), "120.500000\n80.250000\n3\n") << "pieces 0, 1 and 2";
    EXPECT_EQ(PDB[0].surfPieces[2].flags & 1, 1);
    EXPECT_EQ(PDB[0].surfPieces[1].flags & 1, 0);
    for (const char *body : {"show cavity (0, 3);", "print vol(0, 3);", "print surf(0, -1);"}) {
        const std::size_t seen = headless::Messages().size();
        EXPECT_EQ(RunBody(body), 1) << body;
        EXPECT_NE(AlertsSince(seen).find("has no surface piece"), std::string::npos) << body;
    }
}

// The count of a computed surface is the number of distinct pieces its triangles belong
// to (it used to be the last piece's index: 0 for a surface of one piece).
TEST_F(QueryScriptTest, CavityCountIsTheNumberOfPiecesOfTheSurface) {
    ASSERT_EQ(RunBody("print cavitycount of 0;"), 0) << Alerts();
    EXPECT_EQ(Printed(), "0\n") << "no surface, no piece";
    ClearOut();
    ASSERT_EQ(RunBody("build in 0 molecular surface of quality 0;\nprint cavitycount of 0;"), 0)
        << Alerts();
    const LayerRecord &L = PDB[0];
    // With no triangles the set below would be empty and a printed 0 would pass, so the build must
    // be seen to have made some.
    ASSERT_GT(L.nbSurfaceTriangles, 0u);
    std::set<u16> pieces;
    for (u32 t = 0; t < L.nbSurfaceTriangles; ++t)
        pieces.insert(L.surfTriangles[t].piece);
    EXPECT_EQ(Printed(), std::to_string(pieces.size()) + "\n");
}

TEST_F(QueryScriptTest, AQuestionLeftUnansweredTakesItsSafeAnswer) {
    // The cancel answer is set before the script runs, since the question is put while it runs.
    // Cancel prints 0 and counts as an answer, so the script still ends normally.
    headless::AnswerAlertCancel();
    ASSERT_EQ(RunBody("print ask \"Delete everything?\";"), 0) << Alerts();
    EXPECT_EQ(Printed(), "0\n");
}

} // namespace
} // namespace ormex
