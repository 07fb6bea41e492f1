// The parameter files: the shipped tables load with their unit conversions, the
// third-neighbour factors reproduce the source force field's 1-4 pair table, and damaged
// files are refused with a message naming the file and the line.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../case_name.h"
#include "core/write_failures.h"
#include "energy/energy.h"
#include "energy/energy_params.h"
#include "energy/minimise.h"
#include "energy_fixture.h"

namespace ormex {
namespace {

using testing_energy::EnergyTest;
using testing_energy::ReadFile;
using testing_energy::TempDir;
using testing_energy::WriteFile;

// Adds nothing to EnergyTest; the separate type gives the table tests their own suite name while
// their set-up stays the fixture's.
class ParamsTest : public EnergyTest {};

// Every table is looked up by the code a parameter carries, not by its position, and each pointer
// is asserted non-null before it is read, so a missing code ends the test instead of crashing it.
TEST_F(ParamsTest, ShippedTablesLoadWithTheirConversions) {
    ASSERT_EQ(LoadBondsParams(), 0);
    ASSERT_EQ(LoadAnglesParams(), 0);
    ASSERT_EQ(LoadImproperParams(), 0);
    ASSERT_EQ(LoadTorsionParams(), 0);
    ASSERT_TRUE(EnsureNonBondedParams());
    // Other tests rest on this count: the pair table below expects 44 * 45 / 2 rows less six, and
    // the selection-matrix test searches nbondsel.prm for a line holding just 44.
    EXPECT_EQ(nbNonBondedParams, 44u);
    // gb_2 (H-N): 1.87e7 kJ mol-1 nm-4, 0.1 nm; stored a tenth of the constant.
    const BondParam *b = FindBondParam(2);
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(b->force, 1.87e6);
    EXPECT_DOUBLE_EQ(b->length, 0.1);
    // ga_1: 420 kJ/mol at 90 degrees: ten times the constant and the cosine.
    const AngleParam *a = FindAngleParam(1);
    ASSERT_NE(a, nullptr);
    EXPECT_DOUBLE_EQ(a->force, 4200.0);
    // The cosine of 90 degrees worked out in floating point is about 6e-17 rather than 0, because
    // pi itself is rounded; hence a tolerance instead of equality.
    EXPECT_NEAR(a->cosIdeal, 0.0, 1e-15);
    const ImproperParam *m = FindImproperParam(2);
    ASSERT_NE(m, nullptr);
    // The file gives this angle in degrees and the table holds radians: 35.26439 becomes about
    // 0.61548.
    EXPECT_NEAR(m->ideal, 35.26439 * M_PI / 180, 1e-12);
    EXPECT_NEAR(m->force, 1.02, 1e-12);
    const TorsionParam *t = FindTorsionParam(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->multiplicity, 2);
    EXPECT_EQ(t->phase, -1.0);
    // A code without an entry must give null, not the nearest entry, since callers tell an unknown
    // parameter by the null.
    EXPECT_EQ(FindBondParam(999), nullptr);
    // The parameter pointers found above must not be read after this call. A lookup in the
    // destroyed table has to answer null, so FindBondParam must cope with BondsParams being null.
    DestroyEnergyParams();
    EXPECT_EQ(BondsParams, nullptr);
    EXPECT_EQ(FindBondParam(2), nullptr);
    EXPECT_NE(NonBondedParams, nullptr); // the non-bonded tables stay
}

// The source's [ pairtypes ] (1-4 pairs) and the program's third-neighbour products.
TEST_F(ParamsTest, ThirdNeighbourFactorsReproduceTheSourcePairTable) {
    ASSERT_TRUE(EnsureNonBondedParams());
    std::map<std::string, u32> row;
    for (u32 k = 0; k < nbNonBondedParams; ++k) {
        // The name is taken as exactly four characters, padded with blanks, so the length is given
        // and no terminator is relied on. The next line trims the padding to let "NR  " match the
        // source's "NR"; for an all-blank name npos + 1 wraps to 0 and the string becomes empty.
        std::string n(NonBondedParams[k].name, 4);
        n.erase(n.find_last_not_of(' ') + 1);
        row[n] = k;
    }
    std::istringstream in(ReadFile(std::string(ORMEX_FIXTURES) + "/gromos/ffG43b1nb.itp"));
    std::string line, section;
    // The six solvent-solvent pairs that carry their own values (as for the normal pairs).
    const std::set<std::pair<std::string, std::string>> own = {
        {"CDMSO", "SDMSO"}, {"CLCHL", "CCHL"},  {"HCHL", "CCHL"},
        {"HCHL", "CLCHL"},  {"ODMSO", "CDMSO"}, {"ODMSO", "SDMSO"}};
    int checked = 0;
    while (std::getline(in, line)) {
        // A bracketed line opens a new section, and rows count only while the current one is
        // pairtypes; the file's other tables would otherwise be compared with the wrong factors.
        if (line.find('[') != std::string::npos) {
            section = line;
            continue;
        }
        if (section.find("pairtypes") == std::string::npos || line.empty() || line[0] == ';')
            continue;
        std::istringstream f(line);
        std::string a, b;
        int func = 0;
        double c6 = 0, c12 = 0;
        // Rows that do not parse as two names, an integer and two numbers are passed over here
        // without a failure; the count after the loop is what catches a row lost this way.
        if (!(f >> a >> b >> func >> c6 >> c12)) continue;
        // The set holds ordered pairs, so an exception is recognised only with its two names in
        // the order the source file writes them.
        if (own.count({a, b})) continue;
        // Stored names have four characters, so the source's longer ones are cut to match: "CDMSO"
        // is looked up as "CDMS". The assertion also protects the lookups below, where operator[]
        // would insert an absent name with row 0 and compare the wrong type.
        ASSERT_TRUE(row.count(a.substr(0, 4)) && row.count(b.substr(0, 4))) << a << " " << b;
        const NonBondedParam &p = NonBondedParams[row[a.substr(0, 4)]];
        const NonBondedParam &q = NonBondedParams[row[b.substr(0, 4)]];
        // Each type stores one factor, and a pair's constant is the product of its two. The
        // tolerance is one part in a million of the expected value, plus a small absolute term
        // that keeps the check usable when that value is 0.
        EXPECT_NEAR(p.sqrtCS6 * q.sqrtCS6, c6, 1e-6 * c6 + 1e-15) << a << "-" << b;
        EXPECT_NEAR(p.sqrtCS12 * q.sqrtCS12, c12, 1e-6 * c12 + 1e-18) << a << "-" << b;
        ++checked;
    }
    // 44 types make 44 * 45 / 2 = 990 unordered pairs, each type with itself included; without the
    // six exceptions 984 must have been compared. This keeps the test from passing on an empty or
    // half-read table.
    EXPECT_EQ(checked, 44 * 45 / 2 - 6);
    // The carbons of the fixed third-neighbour table, and NR, whose 1-4 C12 differs from its
    // normal one.
    EXPECT_NEAR(NonBondedParams[11].sqrtCS6, 0.05396, 1e-12);
    EXPECT_NEAR(NonBondedParams[15].sqrtCS12, 0.002886, 1e-12);
    // The table keeps the square root, so it is squared before the comparison: 0.001301 * 0.001301
    // = 1.692601e-6.
    EXPECT_NEAR(NonBondedParams[7].sqrtCS12 * NonBondedParams[7].sqrtCS12, 1.692601e-6, 1e-11);
}

// Builds a file without the third-neighbour columns by cutting them off the shipped one. The
// folder then holds nonbonds.prm alone, which is why LoadNonBondedParams is called directly:
// EnsureNonBondedParams also checks nbondsel.prm.
TEST_F(ParamsTest, WithoutThirdNeighbourColumnsTheFixedCarbonFactorsServe) {
    const std::string dir = TempDir() + "/nb_old";
    std::filesystem::create_directories(dir);
    std::istringstream in(ReadFile(std::string(ORMEX_BIN_DIR) + "/_stuff_/grmparam/nonbonds.prm"));
    std::string line, out;
    // n starts at 0, so the first six lines are copied whole and cutting to 81 characters begins
    // with the seventh. A line shorter than that passes unchanged, as substr stops at its end.
    for (int n = 0; std::getline(in, line); ++n)
        out += (n >= 6 ? line.substr(0, 81) : line) + "\n";
    WriteFile(dir + "/nonbonds.prm", out);
    UseFolders(dir);
    ASSERT_EQ(LoadNonBondedParams(), 0);
    EXPECT_NEAR(NonBondedParams[12].sqrtCS6, 0.06873, 1e-12); // CH2
    EXPECT_NEAR(NonBondedParams[12].sqrtCS12, 0.002667, 1e-12);
    EXPECT_EQ(NonBondedParams[0].sqrtCS12, NonBondedParams[0].sqrtC12[0]); // O: its kind-1 factor
}

struct Damage {
    const char *name;
    int line;         // 1-based line to replace (0: cut the file after keepLines)
    const char *text; // the replacement line
    int keepLines;
    const char *message;
};

class DamagedParamsTest : public EnergyTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedParamsTest, IsRefusedWithFileAndLine) {
    const Damage &d = GetParam();
    const std::string dir = TempDir() + "/damaged";
    std::filesystem::create_directories(dir);
    std::istringstream in(ReadFile(std::string(ORMEX_BIN_DIR) + "/_stuff_/grmparam/bonds.prm"));
    std::string line, out;
    // Counts from 1, so that n can be compared directly with the table's line numbers and with the
    // number in the expected message.
    for (int n = 1; std::getline(in, line); ++n) {
        if (d.line == 0 && n > d.keepLines) break;
        out += (n == d.line ? std::string(d.text) : line) + "\n";
    }
    WriteFile(dir + "/bonds.prm", out);
    UseFolders(dir);
    // Checked before the load, so that the same flag found set at the end can only come from this
    // file.
    EXPECT_FALSE(AnyDataDamaged());
    EXPECT_EQ(LoadBondsParams(), 1);
    // A refused file must leave no partly filled table behind, since lookups would take its
    // entries for good ones.
    EXPECT_EQ(BondsParams, nullptr);
    EXPECT_TRUE(Shown(d.message)) << (headless::Messages().empty() ? "no message"
                                                                   : headless::Messages().back());
    // The run remembers it: a headless run ends with a failure status.
    EXPECT_TRUE(AnyDataDamaged());
}

// The count rows cover different failures: below zero, not a number, and 4000000000, which fits 32
// unsigned bits but not 32 signed ones. The case names contain blanks, which a test name may not,
// so they go through CaseName.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedParamsTest,
    ::testing::Values(
        Damage{"negative count", 2, "-5", 0, "The file bonds.prm has a bad format at line 2"},
        Damage{"huge count", 2, "4000000000", 0, "The file bonds.prm has a bad format at line 2"},
        Damage{"count not a number", 2, "many", 0, "The file bonds.prm has a bad format at line 2"},
        Damage{"header differs", 1, "#GROMOS96 bond Parameters for Ormex 3.5", 0,
               "The file bonds.prm has a bad format"},
        Damage{"short file", 0, "", 20, "The file bonds.prm has a bad format at line 21"},
        Damage{"number does not parse", 9, "H     N       x.87e+07  0.100000   2", 0,
               "The file bonds.prm has a bad format at line 9"},
        Damage{"line too long", 10,
               "HC    C       1.230000e+07  0.109000   3                                       "
               "                                                                           "
               "                                                                           "
               "                               ",
               0, "The file bonds.prm has a bad format at line 10"}),
    [](const ::testing::TestParamInfo<Damage> &i) { return testing_util::CaseName(i.param.name); });

// A damaged copy of one force-field file: the energy of a real entry and its minimisation
// are refused with a message naming the file and the line, and nothing moves.
struct ForceFieldDamage {
    // Used unchanged as the test's name and in its folder's name, so it may hold only letters,
    // digits and underscores.
    const char *name;
    const char *file; // "grmparam/..." or "grmtopol/..."
    // The damaged text from the shipped one (lines without their line ends).
    std::string (*damage)(const std::vector<std::string> &lines);
    const char *message;
};

// Ends every line with a line feed, the last one included; no lines give an empty text.
std::string Joined(std::vector<std::string> lines) {
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

// The line number is 1-based, to agree with the one in the expected message, and must lie within
// the file: 8 changes lines[7]. The list is taken by value, so the caller's lines stay as they
// were.
std::string Replace(std::vector<std::string> lines, std::size_t line, const std::string &text) {
    lines[line - 1] = text;
    return Joined(lines);
}

// A fixture of its own is needed because a parameterised suite takes its parameter type from its
// fixture, and DamagedParamsTest is tied to Damage.
class DamagedForceFieldTest : public EnergyTest,
                              public ::testing::WithParamInterface<ForceFieldDamage> {};

// Copies both force-field folders and damages a single file in the copy, so a refusal can be
// traced to that file. Minimisation is tried first, then a plain evaluation, as each has to refuse
// by itself.
TEST_P(DamagedForceFieldTest, RefusesTheEnergyNamingFileAndLine) {
    namespace fs = std::filesystem;
    const ForceFieldDamage &d = GetParam();
    const fs::path dir = fs::path(TempDir()) / ("ff_" + std::string(d.name));
    // Clears what an interrupted run may have left: the recursive copies below do not overwrite,
    // and would fail on files already there.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path stuff = fs::path(ORMEX_BIN_DIR) / "_stuff_";
    fs::copy(stuff / "grmparam", dir / "grmparam", fs::copy_options::recursive);
    fs::copy(stuff / "grmtopol", dir / "grmtopol", fs::copy_options::recursive);
    const fs::path target = dir / d.file;
    std::vector<std::string> lines;
    {
        std::istringstream in(ReadFile(target.string()));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
    }
    // The text "<folder>" is a marker, not content: a directory is then created under the file's
    // name. The file has to be removed first, as a directory cannot be created where a regular
    // file stands.
    const std::string text = d.damage(lines);
    fs::remove(target);
    if (text == "<folder>")
        fs::create_directories(target);
    else
        WriteFile(target.string(), text);
    // Both folders must point at the copy before any energy work, since the damaged file may be in
    // either.
    UseFolders((dir / "grmparam").string());
    SetFolderPath(kFolderTopology, (dir / "grmtopol").c_str());

    // The entry must contain a proline, or the cases that damage PRO.tpl would never have that
    // file read.
    const i16 l = LoadEntry("1ubi.pdb.gz");
    // Every coordinate of the layer's groups (the terminal pseudo-groups that a preparation
    // adds left out), in group and slot order.
    auto coords = [l]() {
        std::vector<f64> all;
        for (u16 g = 0; g < PDB[l].nbGroups; ++g)
            for (u16 s = 0; !(PDB[l].groups[g]->flags & (kGroupHHT | kGroupOXT)) &&
                            s < PDB[l].groups[g]->atomCount;
                 ++s)
                all.insert(all.end(), PDB[l].groups[g]->coords()[s],
                           PDB[l].groups[g]->coords()[s] + 3);
        return all;
    };
    const std::vector<f64> before = coords();
    gLocalEnergyMinimizationFlags = 0x40EF & ~kEnergyReport;
    gGromosHarmWhat = 1;
    // Set to zero here so that the check after the descent proves that not one of the five allowed
    // steps was made.
    gNbMinimStepsDone = 0;
    SteepestDescent(l, 5);
    // The reason matters as well as the lack of movement: a descent that stopped for another cause
    // could also leave the atoms in place.
    EXPECT_EQ(gLastMinimStop, MinimStop::NotPrepared);
    EXPECT_EQ(gNbMinimStepsDone, 0u);
    EXPECT_EQ(coords(), before) << "nothing moved";
    EXPECT_TRUE(Shown(d.message)) << (headless::Messages().empty() ? "no message"
                                                                   : headless::Messages().back());
    EXPECT_TRUE(AnyDataDamaged()) << "a headless run ends with a failure status";
    // An evaluation asked for afterwards gives no energy either.
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    // The first refusal must not leave tables that a second attempt takes for loaded: the result
    // is exactly 0 and the message has to be given again.
    EXPECT_EQ(DoComputeGromosEnergy(l, 0, PDB[l].nbGroups,
                                    kEnergyPrepare | kEnergyBonds | kEnergyAngles |
                                        kEnergyImpropers | kEnergyTorsions | kEnergyNonBonded),
              0.0f);
    EXPECT_TRUE(Shown(d.message));
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedForceFieldTest,
    ::testing::
        Values(
            ForceFieldDamage{
                "nan_nonbonded", "grmparam/nonbonds.prm",
                [](const std::vector<std::string> &l) {
                    // Conversions such as strtod accept "nan" as a number, so a check that the
                    // field parses is not enough; the value must be tested for being finite too.
                    return Replace(l, 8,
                                   "OM        nan              8.6110000000e-04 "
                                   "1.1250000000e-03 8.6110000000e-04   2");
                },
                "The file nonbonds.prm has a bad format at line 8: the sqrt(C6) is not a "
                "finite number"},
            ForceFieldDamage{
                "nan_improper", "grmparam/improper.prm",
                [](const std::vector<std::string> &l) {
                    return Replace(l, 8, "X    X    X    X      NaN      35.26439   2");
                },
                "The file improper.prm has a bad format at line 8: the force constant is "
                "not a finite number"},
            ForceFieldDamage{
                "no_angles", "grmparam/angles.prm",
                [](const std::vector<std::string> &l) { return Replace(l, 2, "0"); },
                "The file angles.prm has a bad format at line 2: a count of 0 parameters"},
            ForceFieldDamage{"no_torsions", "grmparam/torsion.prm",
                             [](const std::vector<std::string> &l) { return Replace(l, 2, "0"); },
                             "The file torsion.prm has a bad format at line 2: a count of 0 "
                             "parameters"},
            ForceFieldDamage{"angle_99999", "grmparam/angles.prm",
                             [](const std::vector<std::string> &l) {
                                 return Replace(l, 7, "NR    FE    NR       420.00 99999      1");
                             },
                             "The file angles.prm has a bad format at line 7: the angle 99999 is "
                             "outside 0 to 180"},
            ForceFieldDamage{"code_99999", "grmparam/bonds.prm",
                             [](const std::vector<std::string> &l) {
                                 // 32767 is the largest signed 16-bit value. Narrowed to that
                                 // width, 99999 would turn into -31073 (99999 - 2 * 65536), a
                                 // different code, so the range must be checked before storing.
                                 return Replace(l, 7,
                                                "H     OA      1.570000e+07  0.100000   99999");
                             },
                             "The file bonds.prm has a bad format at line 7: the code 99999 is "
                             "outside 1 to 32767"},
            ForceFieldDamage{"empty_topology", "grmtopol/PRO.tpl",
                             [](const std::vector<std::string> &) { return std::string(); },
                             "PRO.tpl is damaged at line 1: the file is empty."},
            ForceFieldDamage{"binary_topology", "grmtopol/PRO.tpl",
                             [](const std::vector<std::string> &l) {
                                 // Puts one control byte inside the text 200 characters after the
                                 // //NAME mark. Which line that hits depends on the shipped file,
                                 // so the expected message ends before the number.
                                 std::string t = Joined(l);
                                 t[t.find("//NAME") + 200] = '\x01';
                                 return t;
                             },
                             "PRO.tpl is damaged at line"},
            ForceFieldDamage{"half_topology", "grmtopol/PRO.tpl",
                             [](const std::vector<std::string> &l) {
                                 return Joined({l.begin(), l.begin() + 20});
                             },
                             "PRO.tpl is damaged at line 21: ANGLE statement not found (the file "
                             "ends before it)."},
            ForceFieldDamage{
                "folder_topology", "grmtopol/PRO.tpl",
                [](const std::vector<std::string> &) { return std::string("<folder>"); },
                "PRO.tpl is damaged at line 1: it is not a regular file."},
            ForceFieldDamage{"type_99999", "grmtopol/PRO.tpl",
                             [](const std::vector<std::string> &l) {
                                 return Replace(
                                     l, 9,
                                     " CA      CH1          0.000   99999     0.000     0.000");
                             },
                             "PRO.tpl is damaged at line 9: a bad atom line"}),
    [](const ::testing::TestParamInfo<ForceFieldDamage> &i) { return std::string(i.param.name); });

// Asks twice because nonbonds.prm itself is sound here: if its table stayed in place after the
// first refusal, a second call could find it loaded and accept it without the matching selection
// matrix.
TEST_F(ParamsTest, SelectionMatrixOfAnotherSizeIsRefusedAtEveryEvaluation) {
    const std::string dir = TempDir() + "/sel";
    std::filesystem::create_directories(dir);
    const std::string src = std::string(ORMEX_BIN_DIR) + "/_stuff_/grmparam/";
    WriteFile(dir + "/nonbonds.prm", ReadFile(src + "nonbonds.prm"));
    std::string sel = ReadFile(src + "nbondsel.prm");
    // The line feeds on both sides make the search match a whole line holding 44, not digits
    // inside another number. If the shipped count ever changes, find gives npos and replace
    // throws, so the test fails instead of running on an unaltered file.
    sel.replace(sel.find("\n44\n"), 4, "\n43\n");
    WriteFile(dir + "/nbondsel.prm", sel);
    UseFolders(dir);
    EXPECT_FALSE(EnsureNonBondedParams());
    EXPECT_TRUE(
        Shown("The file nbondsel.prm does not contain the same number of params as nonbonds.prm"));
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    EXPECT_FALSE(EnsureNonBondedParams());
    EXPECT_TRUE(
        Shown("The file nbondsel.prm does not contain the same number of params as nonbonds.prm"));
}

// LoadTorsionParams returns 1 for a missing file just as the loaders do for a damaged one; the two
// are told apart by the message and by AnyDataDamaged, which must stay false here.
TEST_F(ParamsTest, MissingFileGivesItsNote) {
    UseFolders(TempDir() + "/nowhere");
    EXPECT_EQ(LoadTorsionParams(), 1);
    // The reason is taken from strerror, so the expected text follows the platform's own wording
    // for a file that does not exist.
    EXPECT_TRUE(Shown("Cannot open file " + TempDir() +
                      "/nowhere/torsion.prm: " + std::strerror(ENOENT) + "."));
    EXPECT_FALSE(AnyDataDamaged()) << "a missing file is said, not taken for a damaged one";
}

} // namespace
} // namespace ormex
