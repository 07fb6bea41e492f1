// The structure commands of scripts: superposition and RMS, editing, computations, docking,
// moving and the view. Coordinates after a transform are checked against gemmi's
// (tools/gen_script_references.py), superpositions against the structure they undo.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "align/match.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "model/records.h"
#include "model/view.h"
#include "render/graphic_window.h"
#include "script/structure_commands.h"
#include "script_fixture.h"
#include "settings/settings.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;

struct Xyz {
    f64 x, y, z;
};

// The coordinates of the ATOM records of a PDB text, or of a reference file (three "%8.3f"
// fields a line).
std::vector<Xyz> Coordinates(const std::string &text, bool pdb) {
    std::vector<Xyz> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (pdb && (line.compare(0, 4, "ATOM") != 0 || line.size() < 54)) continue;
        const std::string f = pdb ? line.substr(30, 24) : line;
        if (f.size() < 24) continue;
        out.push_back(
            {std::stod(f.substr(0, 8)), std::stod(f.substr(8, 8)), std::stod(f.substr(16, 8))});
    }
    return out;
}

f64 LargestDeviation(const std::vector<Xyz> &a, const std::vector<Xyz> &b) {
    f64 worst = 0;
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k)
        worst = std::max({worst, std::fabs(a[k].x - b[k].x), std::fabs(a[k].y - b[k].y),
                          std::fabs(a[k].z - b[k].z)});
    return worst;
}

std::string Entry() {
    return (fs::path(ORMEX_FIXTURES) / "pdb/1ubi.pdb.gz").string();
}

class ScriptStructureTest : public ScriptTest {
  protected:
    // Opens ubiquitin n times (layers 0 .. n-1).
    void Open(int n) {
        std::string body;
        for (int k = 0; k < n; ++k)
            body += "open pdb \"" + Entry() + "\";\n";
        ASSERT_EQ(RunBody(body), 0) << Alerts();
        ASSERT_EQ(nbLayer, n - 1);
        ClearOut();
    }
    Xyz AtomAt(i16 layer, u16 g, u16 a) {
        const f64 *p = PDB[layer].groups[g]->coords()[a];
        return {p[0], p[1], p[2]};
    }
};

// The workflow of a user: two copies of an entry, one moved by a matrix (checked against
// gemmi), superposed back onto the other (checked against the entry), its RMS printed.
TEST_F(ScriptStructureTest, TransformSuperposeAndRmsWorkflow) {
    const std::string moved = (dir_ / "moved.pdb").string();
    const std::string back = (dir_ / "back.pdb").string();
    ASSERT_EQ(
        RunBody("open pdb \"" + Entry() + "\";\nopen pdb \"" + Entry() +
                "\";\n$m = [ [0.0, 1.0, 0.0] [-1.0, 0.0, 0.0] [0.0, 0.0, 1.0] [10.0, 20.0, 30.0] "
                "[1.0, 2.0, 3.0] ];\ntransform 1 by $m;\nsave 1 as \"" +
                moved + "\";\n" + "$ok = superpose 1 onto 0 using \"CA\";\nprint $ok;\n" +
                "$r = rms of 0 and 1 using \"CA\";\nif ($r < 0.01) {\nprint \"close\";\n}\n" +
                "$i = fit improve 1 onto 0 using \"all\";\nprint $i;\nsave 1 as \"" + back + "\";"),
        0)
        << Alerts();
    EXPECT_EQ(Printed(), "1\nclose\n1\n");
    const std::vector<Xyz> reference = Coordinates(
        ReadFile(fs::path(ORMEX_FIXTURES) / "script/workflow/transform_1ubi.txt"), false);
    const std::vector<Xyz> written = Coordinates(ReadFile(moved), true);
    ASSERT_EQ(written.size(), reference.size());
    EXPECT_LT(LargestDeviation(written, reference), 0.0015);
    std::string entryText;
    {
        std::FILE *p = popen(("gzip -dc '" + Entry() + "'").c_str(), "r");
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            entryText.append(buf, n);
        pclose(p);
    }
    const std::vector<Xyz> entry = Coordinates(entryText, true);
    const std::vector<Xyz> superposed = Coordinates(ReadFile(back), true);
    ASSERT_EQ(superposed.size(), entry.size());
    EXPECT_LT(LargestDeviation(superposed, entry), 0.01);
    EXPECT_EQ(gRMSlayer1, 0);
    EXPECT_EQ(gRMSlayer2, 1);
}

TEST_F(ScriptStructureTest, UsingWordsAndTheirFailures) {
    Open(2);
    const struct {
        const char *body;
        const char *message;
        int result;
        const char *printed;
    } cases[] = {
        // superpose and fit improve: a note, the value 0, the script goes on.
        {"$v = superpose 1 onto 0 using \"side\";\nprint $v;", "Error: unknown using option", 0,
         "0\n"},
        {"$v = fit improve 1 onto 0 using \"xyz\";\nprint $v;", "Error: unknown using option", 0,
         "0\n"},
        // fit and rms: the script stops.
        {"fit 1 onto 0 using \"xyz\";\nprint 1;", "Error: unknown using option", 1, ""},
        {"$v = rms of 0 and 1 using \"xyz\";\nprint 1;", "Error: unknown using option", 1, ""},
        {"$v = rms of 0 and 7 using \"CA\";", "Error: inexistent layer", 1, ""},
        {"superpose 1 onto \"*\" using \"CA\";", "Error: inexistent layer", 1, ""},
        {"superpose 1 onto 0;", "Error: syntax error", 1, ""},
        // match2 and unfit parse and change nothing.
        {"match2 1 onto 0 using \"CA\" with 3, 1.0, 2.0;\nunfit 1 with 0;\nunfit 1;\nprint 2;",
         nullptr, 0, "2\n"},
    };
    for (const auto &c : cases) {
        headless::ResetHeadless();
        ClearOut();
        EXPECT_EQ(Run(std::string("print on stdout;\n") + c.body + "\nthank you\n"), c.result)
            << c.body << Alerts();
        if (c.message) {
            EXPECT_NE(Alerts().find(c.message), std::string::npos) << c.body << Alerts();
        }
        EXPECT_EQ(Printed(), c.printed) << c.body;
    }
}

// The RMS routine's refusal (nothing selected) stops the script after its own message.
TEST_F(ScriptStructureTest, RmsOfNothingSelectedStops) {
    Open(2);
    for (i16 l = 0; l <= 1; ++l)
        for (u16 g = 0; g < PDB[l].nbGroups; ++g)
            PDB[l].groups[g]->flags &= ~0x10u;
    EXPECT_EQ(Run("print on stdout;\n$v = rms of 0 and 1 using \"all\";\nprint 1;\nthank you\n"),
              1);
    EXPECT_EQ(Printed(), "");
    EXPECT_EQ(Alerts().find("Error: "), std::string::npos) << Alerts(); // no further message
}

// A fit on two point lists carries the selected groups by the motion between the lists and
// leaves the layer's move matrix at the identity; the point count must fit both lists.
TEST_F(ScriptStructureTest, FitOnPointLists) {
    Open(1);
    const Xyz selected = AtomAt(0, 0, 1), other = AtomAt(0, 5, 1);
    const std::string lists = "$p[0] = <0.0, 0.0, 0.0>;\n$p[1] = <1.0, 0.0, 0.0>;\n"
                              "$p[2] = <0.0, 1.0, 0.0>;\n$p[3] = <0.0, 0.0, 1.0>;\n"
                              "$q[0] = <1.0, 2.0, 3.0>;\n$q[1] = <2.0, 2.0, 3.0>;\n"
                              "$q[2] = <1.0, 3.0, 3.0>;\n$q[3] = <1.0, 2.0, 4.0>;\n";
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        PDB[0].groups[g]->flags = (PDB[0].groups[g]->flags & ~0x10u) | (g == 0 ? 0x10u : 0u);
    headless::ResetHeadless();
    ASSERT_EQ(Run("print on stdout;\n" + lists +
                  "fit selection of 0 using 4 coord of $p and $q;\nthank you\n"),
              0)
        << Alerts();
    const Xyz now = AtomAt(0, 0, 1), still = AtomAt(0, 5, 1);
    EXPECT_NEAR(now.x, selected.x + 1, 1e-3);
    EXPECT_NEAR(now.y, selected.y + 2, 1e-3);
    EXPECT_NEAR(now.z, selected.z + 3, 1e-3);
    EXPECT_NEAR(still.x, other.x, 1e-6);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(PDB[0].moveMatrix[r][c], (r == c && r < 3) ? 1.0 : 0.0) << r << c;

    const struct {
        std::string body;
        const char *message;
    } cases[] = {
        {lists + "fit selection of 0 using 0 coord of $p and $q;",
         "the point count 0 is not between 1 and the length of both arrays"},
        {lists + "fit selection of 0 using 100000 coord of $p and $q;",
         "the point count 100000 is not between 1 and the length of both arrays"},
        {lists + "fit 0 onto 0 using 3 coord of $p and $nowhere;", "use of unknown variables"},
        {lists + "$n = 3;\nfit 0 onto 0 using 3 coord of $p and $n;",
         "the two last parameters are not vector arrays."},
    };
    for (const auto &c : cases) {
        headless::ResetHeadless();
        EXPECT_EQ(Run("print on stdout;\n" + c.body + "\nthank you\n"), 1) << c.body;
        EXPECT_NE(Alerts().find(std::string("Error: ") + c.message), std::string::npos)
            << c.body << Alerts();
    }
}

TEST_F(ScriptStructureTest, MoveAndRotateTheSelectedGroups) {
    Open(1);
    const Xyz a = AtomAt(0, 2, 1), b = AtomAt(0, 3, 1), far = AtomAt(0, 40, 1);
    ASSERT_EQ(RunWithSelection("move $s by <1.0, -2.0, 0.5>;", 2, 3), 0) << Alerts();
    EXPECT_NEAR(AtomAt(0, 2, 1).x, a.x + 1.0, 1e-4);
    EXPECT_NEAR(AtomAt(0, 3, 1).y, b.y - 2.0, 1e-4);
    EXPECT_NEAR(AtomAt(0, 3, 1).z, b.z + 0.5, 1e-4);
    EXPECT_EQ(AtomAt(0, 40, 1).x, far.x);
    // Half a turn about the z axis through the origin: (x, y, z) -> (-x, -y, z).
    const Xyz c = AtomAt(0, 2, 1);
    ASSERT_EQ(RunWithSelection(
                  "rotate $s by 180.0 deg around axis <0.0, 0.0, 0.0> <0.0, 0.0, 1.0>;", 2, 3),
              0)
        << Alerts();
    EXPECT_NEAR(AtomAt(0, 2, 1).x, -c.x, 1e-3);
    EXPECT_NEAR(AtomAt(0, 2, 1).y, -c.y, 1e-3);
    EXPECT_NEAR(AtomAt(0, 2, 1).z, c.z, 1e-3);
    ASSERT_EQ(RunWithSelection("rotate $s by 3.14159265 rad around axis <0.0, 0.0, 0.0> "
                               "<0.0, 0.0, 1.0>;",
                               2, 3),
              0);
    EXPECT_NEAR(AtomAt(0, 2, 1).x, c.x, 1e-3);
    EXPECT_EQ(AtomAt(0, 40, 1).x, far.x);
}

// The bond of "rotate atom of" is found by its atoms' names in the first selected group
// that has them: no guessed atom turns a bond.
// A selection value names a selection level (an expanded variable, an expression): its level
// bit, not a user-selection bit, gives the members.
TEST_F(ScriptStructureTest, ASelectionValueByItsLevel) {
    Open(1);
    LayerRecord &L = PDB[0];
    for (u16 g = 0; g < L.nbGroups; ++g) {
        L.groups[g]->flags = (L.groups[g]->flags & ~(0x10u | (0x8000000u << 1))) |
                             ((g == 4 || g == 9) ? (0x8000000u << 1) : 0u);
        L.groups[g]->userSelection = 0x2; // bit 1 everywhere: not what a level value reads
    }
    ScriptValue level{};
    level.type = kScriptSelection;
    level.value.sel.layer = 0;
    level.value.sel.level = 1;
    EXPECT_EQ(TakeSelection(level), 0);
    for (u16 g = 0; g < L.nbGroups; ++g)
        EXPECT_EQ((L.groups[g]->flags & 0x10u) != 0, g == 4 || g == 9) << g;
}

TEST_F(ScriptStructureTest, ATorsionNeedsBothNamedAtomsOfAHeteroGroup) {
    Open(1);
    const Xyz before = AtomAt(0, 0, 4);
    const struct {
        const char *body;
        const char *message;
    } cases[] = {
        {"rotate atom of $s by 10.0 deg around bond \" XX \" \" CB \";",
         "cannot perform torsion: specified atoms not found in selected first group"},
        {"rotate atom of $s by 10.0 deg around bond \" CA \" \" CA \";",
         "cannot perform torsion: specified atoms not found in selected first group"},
        {"rotate atom of $s by 10.0 deg around bond \" CA \" \" CB \";",
         "cannot perform torsion (selected group not an het?)"},
        {"rotate atom of $s by 10 deg around bond \" CA \" \" CB \";",
         "expression is not of float type"},
        {"$n = 1;\nmove $n by <1.0, 0.0, 0.0>;", "var does not contain a selection"},
    };
    for (const auto &c : cases) {
        headless::ResetHeadless();
        EXPECT_EQ(RunWithSelection(c.body, 0, 0), 1) << c.body;
        EXPECT_NE(Alerts().find(std::string("Error: ") + c.message), std::string::npos)
            << c.body << Alerts();
    }
    EXPECT_EQ(AtomAt(0, 0, 4).x, before.x);
}

TEST_F(ScriptStructureTest, TheViewTurnsAndZooms) {
    Open(1);
    LoadIndentityMatrix53(gViewMatrix);
    gViewScale = 2.0;
    ASSERT_EQ(RunBody("rotate <0.0, 0.0, 90.0>;\nzoom 200.0;\nzoom 0.0;"), 0) << Alerts();
    EXPECT_DOUBLE_EQ(gViewScale, 4.0);
    // z turns the other way: the x axis goes to -y.
    Matrix53 expect;
    LoadIndentityMatrix53(expect);
    M4RotateZ(expect, -M_PI / 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(gViewMatrix[r][c], expect[r][c], 1e-12);
    headless::ResetHeadless();
    EXPECT_EQ(RunBody("zoom 200;"), 1);
    EXPECT_NE(Alerts().find("Error: expression is not of float type"), std::string::npos);
}

// A layer renamed by a script names the graphic window at once: its title follows the name
// without waiting for another change of the window.
TEST_F(ScriptStructureTest, RenameRetitlesTheOpenGraphicWindow) {
    OpenGraphicWindow();
    if (HasFatalFailure()) return;
    Open(1);
    ASSERT_EQ(GetWTitle(GraphicWind.window).find("ubiquitin"), std::string::npos);
    ASSERT_EQ(RunBody("rename 0 as \"ubiquitin\";"), 0) << Alerts();
    EXPECT_EQ(GetWTitle(GraphicWind.window), "ubiquitin  (600 x 400 )");
    KillGraphicWindow();
}

TEST_F(ScriptStructureTest, EditingCommands) {
    Open(2);
    const i32 firstNumber = std::atoi(PDB[0].groups[0]->resNum);
    ASSERT_EQ(RunBody("rename 1 as \"a-name-of-more-than-thirty-one-characters\";"), 0) << Alerts();
    EXPECT_STREQ(PDB[1].name, "a-name-of-more-than-thirty-one-");
    // Two runs of groups: only the first is renumbered.
    LayerRecord &L = PDB[0];
    for (u16 g = 0; g < L.nbGroups; ++g)
        L.groups[g]->userSelection = (g <= 1 || g == 5) ? 1 : 0;
    gVar[0] = ScriptValue{};
    std::strcpy(gVar[0].name, "$s");
    gVar[0].type = kScriptSelection;
    ASSERT_EQ(Run("renumber $s from 100;\nrename chain of $s as \"Z\";\nthank you\n"), 0)
        << Alerts();
    EXPECT_EQ(std::atoi(L.groups[0]->resNum), 100);
    EXPECT_EQ(std::atoi(L.groups[1]->resNum), 101);
    EXPECT_EQ(std::atoi(L.groups[5]->resNum), firstNumber + 5);
    EXPECT_EQ(L.groups[0]->chain, 'Z');
    EXPECT_EQ(L.groups[5]->chain, 'Z');
    EXPECT_NE(L.groups[2]->chain, 'Z');
    const u16 groups = L.nbGroups;
    ASSERT_EQ(Run("delete $s;\nthank you\n"), 0) << Alerts();
    EXPECT_EQ(PDB[0].nbGroups, groups - 3);
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        EXPECT_FALSE(PDB[0].groups[g]->flags & 0x10u) << g;
    ASSERT_EQ(RunBody("clear transform matrix of 0;\nclear align_pos of 0;"), 0) << Alerts();
    for (const char *body :
         {"renumber $s from -1;", "renumber $s from 10000;", "rename \"*\" as \"x\";"}) {
        headless::ResetHeadless();
        EXPECT_EQ(Run(std::string(body) + "\nthank you\n"), 1) << body;
    }
}

TEST_F(ScriptStructureTest, DockingChecksItsGroupsAndWritesItsTable) {
    Open(1);
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        PDB[0].groups[g]->flags = (PDB[0].groups[g]->flags & ~0x10u) | (g < 3 ? 0x10u : 0u);
    const std::string out = (dir_ / "dock.csv").string();
    const std::string grid = "<0.0, 0.0, 0.0> <1.0, 0.0, 0.0> <1.0, 1.0, 1.0> 0 100000 1.5 \"";
    ASSERT_EQ(RunBody("dock 0 10 20 30 40 " + grid + out + "\";"), 0) << Alerts();
    const std::string table = ReadFile(out);
    EXPECT_EQ(table.rfind("#x,y,z,bb,bs,ss,hh,SS,bDNAb,bDNAs,sDNAb,sDNAs,d1,d2\n", 0), 0u) << table;
    EXPECT_NE(table.find("#done\n"), std::string::npos) << table;
    for (const std::string g : {"1000", "-1", "65536"}) {
        headless::ResetHeadless();
        EXPECT_EQ(RunBody("dock 0 10 " + g + " 30 40 " + grid + out + "\";"), 1) << g;
        EXPECT_NE(Alerts().find("Error: dock: " + g + " is not a group of layer 0"),
                  std::string::npos)
            << Alerts();
    }
}

TEST_F(ScriptStructureTest, ComputationsAndTheirWords) {
    Open(1);
    const i16 control = currentControlLayer;
    ASSERT_EQ(RunBody("build in 0 molecular surface of quality 8;\ncompute in 0 hbond;"), 0)
        << Alerts();
    EXPECT_EQ(gSurfQuality, 6);
    EXPECT_EQ(currentControlLayer, control);
    EXPECT_GT(PDB[0].nbSurfaceTriangles, 0u);
    // The atoms lining the surface's first piece, one line each, and the clash counts.
    ASSERT_EQ(DoDetectCavities(0), 0u);
    const std::string lining = (dir_ / "lining.txt").string();
    ClearOut();
    ASSERT_EQ(RunBody("$f = open file \"" + lining +
                      "\" for writing;\nprint on $f cavity 0 of 0;\nclose file $f;\n"
                      "print clashcount of 0;"),
              0)
        << Alerts();
    const std::string lines = ReadFile(lining);
    EXPECT_GT(std::count(lines.begin(), lines.end(), '\n'), 100) << lines.substr(0, 200);
    // "%c:%3s:%c:%4s:%4s:%c:%s:%5.1f": letter, residue, chain, number, atom, structure,
    // part, area.
    std::istringstream each(lines);
    for (std::string line; std::getline(each, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, ':');)
            f.push_back(x);
        ASSERT_EQ(f.size(), 8u) << line;
        EXPECT_EQ(f[0].size(), 1u) << line;
        EXPECT_EQ(f[1].size(), 3u) << line;
        EXPECT_EQ(f[2], "A") << line;
        EXPECT_EQ(f[3].size(), 4u) << line;
        EXPECT_EQ(f[4].size(), 4u) << line;
        EXPECT_NE(std::string("hsc").find(f[5]), std::string::npos) << line;
        EXPECT_TRUE(f[6] == "bckb" || f[6] == "side" || f[6] == "heta") << line;
        EXPECT_EQ(f[7].size(), 5u) << line;
    }
    const std::string counts = Printed();
    EXPECT_EQ(std::count(counts.begin(), counts.end(), ' '), 8) << counts;
    ASSERT_EQ(RunBody("delete in 0 molecular surface;"), 0);
    EXPECT_EQ(PDB[0].nbSurfaceTriangles, 0u);
    // The potential of layer 0 goes; the current map, another layer's, stays.
    nbEmap = 2;
    EMap[0] = MapRecord{};
    EMap[0].layer = 7;
    EMap[0].potentialKind = 3;
    std::strcpy(EMap[0].name, "other");
    EMap[1] = MapRecord{};
    EMap[1].layer = 0;
    EMap[1].potentialKind = 3;
    curEmap = 0;
    ASSERT_EQ(RunBody("delete in 0 electrostatic potential;"), 0) << Alerts();
    EXPECT_EQ(nbEmap, 1);
    EXPECT_STREQ(EMap[0].name, "other");
    EMap[0] = MapRecord{};
    nbEmap = 0;
    const struct {
        const char *body;
        const char *message;
        int result;
    } cases[] = {
        {"compute in 0 electrostatic potential using \"dh\" with \"full\" charges;",
         "Error: unknown methode: coulomb or pb expected.", 1},
        {"compute in 0 electrostatic potential using \"pb\" with \"some\" charges;",
         "Error: unknown methode: partial or full expected.", 1},
        {"contour map 1 of 0 at 1.5;\nprint 1;", "Sorry, no map associated with this layer", 0},
        {"build in 3 hydrogen;", "Error: inexistent layer", 1},
        {"detect in 0 hydrophobic patches;\nraw2pdb;\npdb2raw 0;\ntest 0 1 2 \"x\";\n"
         "testnewcmd 1 2;\naveragebackbone from 0 to 0;\nmake tpldb from \"x\";\n"
         "search3d in 0 \"a\" \"b\" with 1.0 2.0 3.0 4.0 >> \"c\";\nfind prosite \"x\", 3 in "
         "\"y\";\n"
         "find seq 1 2 3 using \"a\" \"b\" with 1.0 2.0 3.0 4.0 >> \"c\";\nbuild model \"m\";\n"
         "build in 0 groove 2.0;\nprint 1;",
         "", 0},
        {"pdb2raw 5;", "Error: inexistent layer", 1},
        {"find prosite \"x\", <1.0, 2.0, 3.0> in \"z\";", "Error: can't convert expression to int",
         1},
    };
    for (const auto &c : cases) {
        headless::ResetHeadless();
        ClearOut();
        EXPECT_EQ(RunBody(c.body), c.result) << c.body << Alerts();
        EXPECT_NE(Alerts().find(c.message), std::string::npos) << c.body << Alerts();
    }
}

// "generate cs" writes its one line on the script's output and nothing else: no file, no
// change to the layers, and the script goes on; a layer that does not exist stops it.
TEST_F(ScriptStructureTest, GenerateCsOnlySaysItCannotWrite) {
    Open(1);
    const LayerRecord &L = PDB[0];
    auto state = [&L] {
        std::string s = std::to_string(L.nbGroups) + " " + std::to_string(L.flags);
        for (u16 g = 0; g < L.nbGroups; ++g) {
            const GroupRecord *G = L.groups[g];
            s += " " + std::to_string(G->flags) + ":" + std::to_string(G->alignColumn);
            for (u16 a = 0; a < G->atomCount; ++a)
                s += "," + std::to_string(G->coords()[a][0]);
        }
        return s;
    };
    const std::string before = state();
    // Run from an empty folder of its own: a file named in the command would land there.
    const fs::path cwd = fs::current_path(), empty = dir_ / "cs_run";
    fs::create_directories(empty);
    fs::current_path(empty);
    ClearOut();
    const i32 rc = RunBody("generate cs \"motif.cs\" from 0;\nprint \"after\";");
    fs::current_path(cwd);
    ASSERT_EQ(rc, 0) << Alerts();
    EXPECT_EQ(Printed(), "Cannot write to file 'motif.cs'\nafter\n");
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(fs::is_empty(empty)) << "no file was made";
    EXPECT_FALSE(fs::exists(dir_ / "motif.cs"));
    headless::ResetHeadless();
    ClearOut();
    EXPECT_EQ(RunBody("generate cs \"x\" from 5;"), 1);
    EXPECT_NE(Alerts().find("Error: inexistent layer"), std::string::npos) << Alerts();
    EXPECT_EQ(Printed(), "");
}

// Multi-residue motif files number their motifs on while the layer stays the same, and start
// again at 1 on another layer.
TEST_F(ScriptStructureTest, MotifNumbersFollowTheLayer) {
    Open(2);
    // The generators leave the last motif selected: each command starts from groups 10-14.
    const auto select = [] {
        for (i16 l = 0; l <= 1; ++l)
            for (u16 g = 0; g < PDB[l].nbGroups; ++g)
                PDB[l].groups[g]->flags =
                    (PDB[l].groups[g]->flags & ~0x10u) | ((g >= 10 && g < 15) ? 0x10u : 0u);
    };
    const fs::path a = dir_ / "a.txt", b = dir_ / "b.txt", c = dir_ / "c.txt";
    select();
    ASSERT_EQ(RunBody("generate triplet constraint \"" + a.string() + "\" from 0, 12 using 1.0;"),
              0)
        << Alerts();
    select();
    ASSERT_EQ(RunBody("generate triplet constraint \"" + b.string() +
                      "\" with backbone from 0, 13 using 1.0;"),
              0)
        << Alerts();
    select();
    ClearOut();
    ASSERT_EQ(RunBody("generate quad constraint \"" + c.string() +
                      "\" from 1, 12 using -10.0;\ngenerate cs \"x\" from 0;"),
              0)
        << Alerts();
    const std::string first = ReadFile(a), second = ReadFile(b), third = ReadFile(c);
    // Five residues: six triplets hold group 12 (M000001 .. M000006); three more hold 13 and
    // not 12, the combinations already written being skipped (M000007 .. M000009).
    EXPECT_EQ(first.rfind("#SEARCH3D M000001\n", 0), 0u) << first;
    EXPECT_NE(first.find("#SEARCH3D M000006\n"), std::string::npos) << first;
    EXPECT_EQ(second.rfind("#SEARCH3D M000007\n", 0), 0u) << second.substr(0, 300);
    EXPECT_NE(second.find("#SEARCH3D M000009\n"), std::string::npos);
    EXPECT_EQ(second.find("#SEARCH3D M000010\n"), std::string::npos);
    EXPECT_EQ(third.rfind("#SEARCH3D M000001\n", 0), 0u) << third;
    EXPECT_EQ(Printed(), "Cannot write to file 'x'\n");
    headless::ResetHeadless();
    EXPECT_EQ(RunBody("generate quad constraint \"x\" from 0, 1000 using 1.0;"), 1);
    EXPECT_NE(Alerts().find("Error: generate constraint: 1000 is not a group of layer 0"),
              std::string::npos)
        << Alerts();
}

TEST_F(ScriptStructureTest, AlignmentCommands) {
    Open(2);
    ASSERT_EQ(RunBody("align 1 onto 0;\npurge gaps;\ngenerate msf from structural alignment;\n"
                      "optimise alignment;\nalign 1 onto 0 and optimise gaps;\n"
                      "generate structural alignment;\nprint 1;"),
              0)
        << Alerts();
    EXPECT_EQ(Printed(), "1\n");
    // The same sequence: every residue of 1 shares its column with the same residue of 0.
    for (u16 g = 0; g < 76; ++g)
        EXPECT_EQ(PDB[1].groups[g]->alignColumn, PDB[0].groups[g]->alignColumn) << g;
}

} // namespace
} // namespace ormex
