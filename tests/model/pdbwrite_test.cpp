// The PDB writer: exact texts against golden files, serial numbering, end records, merge
// modes, and the safety of the file written to.
#include <gtest/gtest.h>

#include "../platform/file_size_limit.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <limits>
#include <map>
#include <random>
#include <set>

#include "core/fileutil.h"
#include "core/write_failures.h"
#include "model/geometry.h"
#include "model/pdbwrite_output.h"
#include "model/tags.h"
#include "pdbwrite_util.h"
#include "platform/headless/headless.h"
#include "settings/colors.h"

namespace ormex {
namespace {

using namespace pdbwrite_test;

// Saves small hand-built layers through pdb_Output and checks the resulting text, either whole
// against golden files or record by record. Tests build layers in the global PDB array with
// NewLayer and AddGroup, set flags, bonds or hydrogens by group index, then call Save or
// pdb_Output and read the file back. Saving to an existing name appends, so a test that saves
// several times takes a new name per save unless the joined text is what it checks. The plain TEST
// cases further down need no layer: they compare the number and line formatters with fixed texts
// or with snprintf.
class PdbWriteTest : public WriterTest {
  protected:
    // The tiny layer and a raw-sequence layer of one glycine.
    void MakeTwoLayerProject() {
        // Made first, so the tiny layer is layer 0 and the glycine layer is layer 1; the project
        // and batch tests save them by these numbers.
        MakeTinyLayer();
        const i16 second = NewLayer("myseq");
        AddGroup(second, 'G', "GLY", 7, 'B', 0x3,
                 {{" N  ", 1, 2, 3}, {" CA ", 2, 2, 3}, {" C  ", 3, 2, 3}, {" O  ", 4, 2, 3}});
        PDB[second].flags |= kLayerRawSequence;
        // Clears just the two blink bits: the complement is taken on a u32, so the raw-sequence
        // bit set above and the rest of the flags stay.
        PDB[second].flags &= ~static_cast<u32>(kLayerBlinkMinus | kLayerBlinkPlus);
    }
    // Saves one layer and returns everything the file then holds, including the text of earlier
    // saves under the same name. With allGroups 0 the groups to write are those flagged
    // kGroupSelected. A failed save is recorded by EXPECT_EQ without ending the test, so the text
    // is still read and returned.
    std::string Save(i16 layer, u8 allGroups = 1, u16 merge = 0, u16 flavour = 0, u32 options = 0,
                     const std::string &name = "out.pdb") {
        EXPECT_EQ(pdb_Output(layer, Path(name).c_str(), allGroups, merge, flavour, options), 0u);
        return ReadFile(Path(name));
    }
};

// Splits at newlines without keeping them. The newline that ends the file adds no empty element,
// so back() is the last record; blank lines inside the text stay as empty strings.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line))
        out.push_back(line);
    return out;
}

TEST_F(PdbWriteTest, TinyLayerMatchesGolden) {
    MakeTinyLayer();
    ExpectGolden(Save(0), "tiny_layer.pdb");
}

TEST_F(PdbWriteTest, ProjectOfTwoLayersMatchesGolden) {
    MakeTwoLayerProject();
    // The returned text is dropped on purpose: the next call appends layer 1 to the same out.pdb,
    // and its result holds both layers.
    Save(0, 1, 0, 0, 1);
    ExpectGolden(Save(1, 1, 0, 0, 1), "project_two_layers.pdb");
}

// A project saved in one batch: the same text as one call per layer, the target untouched
// until the batch is committed, and untouched when it is dropped.
TEST_F(PdbWriteTest, ProjectSavedInOneBatchIsTheSameFileCommittedOnce) {
    MakeTwoLayerProject();
    const std::string target = Path("batch.pdb");
    {
        // The inner block closes the stream, so the old line is on disk before the batch begins.
        std::ofstream old(target);
        old << "REMARK   1 KEPT\n";
    }
    // From here to EndPdbOutputBatch, saves to exactly this path are held back; the path given to
    // pdb_Output has to be the batch's.
    BeginPdbOutputBatch(target.c_str());
    ASSERT_EQ(pdb_Output(0, target.c_str(), 1, 0, 0, 1), 0u);
    ASSERT_EQ(pdb_Output(1, target.c_str(), 1, 0, 0, 1), 0u);
    EXPECT_EQ(ReadFile(target), "REMARK   1 KEPT\n") << "nothing is in place before the commit";
    ASSERT_TRUE(EndPdbOutputBatch(true));
    const std::string batched = ReadFile(target);
    // The commit appends to the old content as a plain save does. The 16 characters of the old
    // line are cut off, and what remains must equal the golden file made by two separate saves.
    ExpectGolden(batched.substr(std::string("REMARK   1 KEPT\n").size()), "project_two_layers.pdb");
    // Dropped: the target stays as it was, and no staged file is left beside it.
    BeginPdbOutputBatch(target.c_str());
    ASSERT_EQ(pdb_Output(0, target.c_str(), 1, 0, 0, 1), 0u);
    // A dropped batch answers false, and so does a commit with nothing staged, as the end of this
    // test shows; false alone does not mean that a write failed.
    EXPECT_FALSE(EndPdbOutputBatch(false));
    EXPECT_EQ(ReadFile(target), batched);
    // Counts the names containing "batch" in the target's folder. The target itself is one; a
    // leftover file named after it would make two.
    size_t files = 0;
    for (const auto &e :
         std::filesystem::directory_iterator(std::filesystem::path(target).parent_path()))
        files += e.path().filename().string().find("batch") != std::string::npos;
    EXPECT_EQ(files, 1u);
    // Calls on another file in the meantime are saved as usual.
    BeginPdbOutputBatch(target.c_str());
    // Save(0) goes to out.pdb while the batch is open for batch.pdb. Reading the atoms back at
    // once shows that this save was not held for the commit.
    EXPECT_NE(Save(0).find("ATOM"), std::string::npos);
    EXPECT_FALSE(EndPdbOutputBatch(true)); // nothing was staged for the batch's file
    EXPECT_EQ(ReadFile(target), batched);
}

TEST_F(PdbWriteTest, NothingSelectedKeepsLayerRecordsOnly) {
    MakeTinyLayer();
    // allGroups is 0 and no group is selected here; the merge tests pass the same 0 but set
    // kGroupSelected first.
    ExpectGolden(Save(0, 0), "nothing_selected.pdb");
}

TEST_F(PdbWriteTest, CharmmFlavourWritesAminoAcidsOnlyAndNoEnd) {
    const i16 l = NewLayer("ile");
    AddGroup(l, 'I', "ILE", 1, 'A', 0x3,
             {{" N  ", 0, 0, 0},
              {" CA ", 1, 0, 0},
              {" C  ", 2, 0, 0},
              {" O  ", 3, 0, 0},
              {" CB ", 1, 1, 0},
              {" CG1", 1, 2, 0},
              {" CG2", 2, 1, 0},
              {" CD1", 1, 3, 0}});
    // A hetero group between the two chains, to show that it is passed over and uses up no serial.
    AddGroup(l, kKindHetero, "SO4", 2, 'A', 0x43, {{" S  ", 5, 5, 5}});
    AddGroup(l, 'G', "GLY", 3, 'B', 0x3,
             {{" N  ", 0, 9, 0}, {" CA ", 1, 9, 0}, {" C  ", 2, 9, 0}, {" O  ", 3, 9, 0}});
    const std::string charmm = Save(l, 1, 0, 1, 0, "charmm.pdb");
    ExpectGolden(charmm, "charmm_flavour.pdb");
    // The serial 9 expected below follows from the 8 atoms of ILE: neither the sulfate nor the
    // bare TER line takes a number, so the N of GLY is 8 + 1.
    const std::string amber = Save(l, 1, 0, 2, 0, "amber.pdb");
    // AMBER: a TER line where the chain changes, and an END record.
    EXPECT_NE(amber.find("TER\nATOM      9  N   GLY B"), std::string::npos) << amber;
    EXPECT_EQ(amber.substr(amber.size() - 4), "END\n");
    // The search is case-sensitive, so a remark that spells the program's name "Ormex" would not
    // count as a tag record.
    EXPECT_EQ(amber.find("ORMEX"), std::string::npos);
}

TEST_F(PdbWriteTest, EndRecordsFollowTheOptions) {
    // The expected ends, read from the table: with options 0 or 1 the last layer closes with END,
    // and with 1 an earlier layer closes with ORMEXE. Adding 0x8 (0x9) gives an earlier layer END,
    // adding 0x10 (0x11) gives the last layer ORMEXE, and adding 0x4 (0x5) leaves the earlier
    // layer's ORMEXE as it was.
    struct Case {
        u32 options;
        bool lastLayer;
        const char *end;
    } cases[] = {
        {0, true, "END"},    {1, true, "END"},       {1, false, "ORMEXE"},
        {0x9, false, "END"}, {0x11, true, "ORMEXE"}, {0x5, false, "ORMEXE"},
    };
    // The second layer makes layer 0 an earlier one; layer 1 has no groups, but its end records
    // are written all the same.
    MakeTinyLayer();
    NewLayer("other");
    for (const Case &c : cases) {
        // Options 1 occurs for both layers, so the letter is needed to keep end1L.pdb and
        // end1F.pdb apart; in one shared file the second save would be appended to the first.
        const std::string name =
            "end" + std::to_string(c.options) + (c.lastLayer ? "L" : "F") + ".pdb";
        const std::vector<std::string> lines =
            Lines(Save(c.lastLayer ? 1 : 0, 1, 0, 0, c.options, name));
        // Guards the index size() - 2 below, which would wrap round to a huge unsigned value for a
        // file of one line.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.back(), c.end) << "options " << c.options;
        // The ORMEXn record stands directly before the end record, and is expected for nonzero
        // options alone.
        const bool named = lines[lines.size() - 2].rfind("ORMEXn", 0) == 0;
        EXPECT_EQ(named, c.options != 0) << "options " << c.options;
    }
}

TEST_F(PdbWriteTest, SubmissionLeavesOutLayerRecordsAndUsesFixedRemark) {
    MakeTinyLayer();
    // 0x5 is the project bit 0x1 with 0x4 added; it is 0x4 that changes the records checked here,
    // as the project golden test uses 0x1 by itself.
    const std::string text = Save(0, 1, 0, 0, 0x5);
    // rfind with position 0 matches at the start of the text or not at all, so these remarks must
    // be the very first lines.
    EXPECT_EQ(text.rfind("REMARK    File generated by Ormex  3.70b15\nREMARK    https://", 0), 0u);
    for (const char *absent : {"ORMEXg", "ORMEXs", "ORMEXi", "ORMEXp"})
        EXPECT_EQ(text.find(absent), std::string::npos);
    // The alignment record is not among those left out.
    EXPECT_NE(text.find("ORMEXa"), std::string::npos);
}

TEST_F(PdbWriteTest, HhtBeforeAResidueGivesThreeNHydrogens) {
    const i16 l = NewLayer("hht");
    GroupRecord *hht =
        AddGroup(l, 'X', "HHT", 1, 'A', 0x80001, {{"2H  ", 9, 8, 7}, {"3H  ", 6, 5, 4}});
    (void)hht;
    AddGroup(l, 'G', "GLY", 1, 'A', 0x1,
             {{" N  ", 0, 0, 0}, {" CA ", 1, 0, 0}, {" C  ", 2, 0, 0}, {" O  ", 3, 0, 0}});
    AddGroup(l, 'X', "HHT", 2, 'A', 0x80001,
             {{"2H  ", 1, 1, 1}, {"3H  ", 2, 2, 2}}); // last group: ignored
    // The group index is 1 because the HHT before the glycine is group 0. This hydrogen sits on
    // atom 0, the N, and is renamed from " H  " to "1H  " when the two HHT hydrogens join it.
    AddHydrogen(l, 1, 0, " H  ", -1, 0, 0);
    const std::vector<std::string> lines = Lines(Save(l));
    std::vector<std::string> atoms;
    for (const auto &s : lines)
        if (s.rfind("ATOM", 0) == 0) atoms.push_back(s);
    // Four atoms of GLY, its own hydrogen and the two of the first HHT make 7. The second HHT has
    // no residue after it and adds nothing, and neither HHT appears under its own name.
    ASSERT_EQ(atoms.size(), 7u);
    EXPECT_EQ(atoms[4], "ATOM      5 1H   GLY A   1      -1.000   0.000   0.000  1.00 99.99");
    EXPECT_EQ(atoms[5], "ATOM      6 2H   GLY A   1       9.000   8.000   7.000  1.00 99.99");
    EXPECT_EQ(atoms[6], "ATOM      7 3H   GLY A   1       6.000   5.000   4.000  1.00 99.99");
    // HHT groups have no entry in the per-group records.
    for (const auto &s : lines) {
        if (s.rfind("ORMEXf", 0) == 0) {
            EXPECT_EQ(s, "ORMEXf  1");
        }
    }
}

TEST_F(PdbWriteTest, SerialsBeyond99999StayConsistentBetweenAtomsAndConect) {
    const i16 l = NewLayer("big");
    // 10000 waters of 10 atoms (100000 atoms), then a hetero group with bonds.
    for (int g = 0; g < 10000; ++g) {
        GroupRecord *G = AddGroup(l, kKindHetero, "DUM", g + 1, 'A', 0x43,
                                  {{" C1 ", 0, 0, 0},
                                   {" C2 ", 0, 0, 0},
                                   {" C3 ", 0, 0, 0},
                                   {" C4 ", 0, 0, 0},
                                   {" C5 ", 0, 0, 0},
                                   {" C6 ", 0, 0, 0},
                                   {" C7 ", 0, 0, 0},
                                   {" C8 ", 0, 0, 0},
                                   {" C9 ", 0, 0, 0},
                                   {" C10", 0, 0, 0}});
        (void)G;
    }
    GroupRecord *lig = AddGroup(l, kKindHetero, "LIG", 20000, 'B', 0x43,
                                {{" XA ", 1, 1, 1}, {" XB ", 2, 2, 2}, {" XC ", 3, 3, 3}});
    // The partner group is the ligand's own index, 10000, the last one in the layer; it must still
    // fit in a u16.
    AddBond(lig, 0, 1, static_cast<u16>(PDB[l].nbGroups - 1));
    AddBond(lig, 0, 2, static_cast<u16>(PDB[l].nbGroups - 1));
    const std::vector<std::string> lines = Lines(Save(l));
    std::map<std::string, std::string> nameOfSerial;
    std::vector<std::string> conect;
    for (const auto &s : lines) {
        // Columns 7-11 hold the serial and 13-16 the atom name. Keyed by the serial's text, two
        // atoms written with the same serial would fall into one entry and bring the count below
        // 100003, which is 10000 times 10 plus the ligand's 3.
        if (s.rfind("HETATM", 0) == 0) nameOfSerial[s.substr(6, 5)] = s.substr(12, 4);
        if (s.rfind("CONECT", 0) == 0) conect.push_back(s);
    }
    EXPECT_EQ(nameOfSerial.size(), 100003u) << "every atom has its own serial text";
    // Both bonds are stored on XA, so one line carries them and no reverse line is written for XB
    // or XC.
    ASSERT_EQ(conect.size(), 1u);
    // operator[] adds an empty name for a serial no atom has, so a CONECT number that matches
    // nothing fails the comparison here.
    EXPECT_EQ(nameOfSerial[conect[0].substr(6, 5)], " XA ");
    EXPECT_EQ(nameOfSerial[conect[0].substr(11, 5)], " XB ");
    EXPECT_EQ(nameOfSerial[conect[0].substr(16, 5)], " XC ");
}

// Serials up to 99999 are decimal. From 100000 the five columns are base 36 with a leading letter:
// 100035 is 35 past A0000, hence A000Z. Capitals cover 26 * 36^4 = 43670016 numbers, so 43770016
// starts again at a0000, and the small letters end after as many more, at 87440031. The next
// serial has no text left and becomes stars.
TEST(FormatSerialTest, DecimalThenHybrid36) {
    struct Case {
        u32 serial;
        const char *text;
    } cases[] = {{0, "    0"},        {1, "    1"},       {10, "   10"},       {9999, " 9999"},
                 {10000, "10000"},    {65536, "65536"},   {99999, "99999"},    {100000, "A0000"},
                 {100001, "A0001"},   {100035, "A000Z"},  {43770015, "ZZZZZ"}, {43770016, "a0000"},
                 {87440031, "zzzzz"}, {87440032, "*****"}};
    for (const Case &c : cases)
        EXPECT_EQ(FormatSerial(c.serial), c.text) << c.serial;
}

// What printf writes for "%W.Pf".
std::string Printf(f64 v, int width, int precision) {
    // Large enough for the longest value tried: the greatest f64 has 309 digits before the point,
    // and a sign, the point and three decimals bring it to 314 characters.
    char text[400];
    std::snprintf(text, sizeof text, "%*.*f", width, precision, v);
    return text;
}

std::string Fixed(f64 v, int width, int precision) {
    std::string out = "|"; // text before the field stays
    AppendFixedField(out, v, width, precision);
    return out.substr(1);
}

TEST(AppendFixedFieldTest, WritesWhatPrintfWritesOnEdgeValues) {
    // Picked where a quick formatter goes wrong. 0.0625 and 0.1875 are exact binary halves at
    // three places, while 0.0005 is not exact and rounds by its true binary value. -0.0004 keeps
    // its sign as "-0.000". 10000.0 needs nine characters in a field of eight and must widen, not
    // be cut. 0.49999999999999994 becomes 1 if 0.5 is simply added, and 4503599627370495.5 is the
    // largest f64 with a fraction.
    const f64 cases[] = {0.0,
                         -0.0,
                         0.0005,
                         -0.0005,
                         0.0004,
                         -0.0004,
                         0.0015,
                         1.2345,
                         -1.2345,
                         2.675,
                         0.125,
                         0.375,
                         0.0625,
                         0.1875,
                         -0.0625,
                         0.005,
                         -0.005,
                         0.995,
                         9.995,
                         99.99,
                         655.35,
                         9999.9995,
                         9999.9805,
                         9999.98,
                         -999.9995,
                         -999.999,
                         10000.0,
                         123456.789,
                         -123456.7895,
                         1e15,
                         -1e15,
                         1e300,
                         -1.7976931348623157e308,
                         5e-324,
                         -5e-324,
                         2.2250738585072014e-308,
                         std::nextafter(0.0005, 1.0),
                         std::nextafter(0.0005, 0.0),
                         std::nextafter(1.0005, 2.0),
                         std::nextafter(1.0005, 0.0),
                         std::numeric_limits<f64>::infinity(),
                         -std::numeric_limits<f64>::infinity(),
                         std::numeric_limits<f64>::quiet_NaN(),
                         -std::numeric_limits<f64>::quiet_NaN(),
                         999999999999.9995,
                         1e12,
                         -1e12 + 0.0625,
                         4503599627370495.5,
                         0.49999999999999994,
                         -0.5,
                         1.5,
                         2.5};
    // Besides the formats of coordinates, occupancy and B-factor, "%3.0f" has no decimal point and
    // "%0.1f" no minimum width. Seventeen digits in the message identify the failing f64 exactly.
    for (const f64 v : cases)
        for (const auto &[width, precision] :
             {std::pair{8, 3}, std::pair{5, 2}, std::pair{6, 2}, std::pair{3, 0}, std::pair{0, 1}})
            EXPECT_EQ(Fixed(v, width, precision), Printf(v, width, precision))
                << std::setprecision(17) << v << " %" << width << "." << precision << "f";
}

TEST(AppendFixedFieldTest, WritesWhatPrintfWritesOnRandomValues) {
    // A fixed seed, so a failing value turns up again on the next run.
    std::mt19937_64 random(61);
    std::uniform_real_distribution<f64> coordinate(-1000.0, 10000.0);
    // The remainder by 4 shares the 200000 rounds equally, 50000 to each kind of value.
    for (int i = 0; i < 200000; ++i) {
        f64 v;
        switch (i % 4) {
        case 0: { // any bit pattern: huge, tiny, subnormal, infinite, not a number
            const u64 bits = random();
            std::memcpy(&v, &bits, sizeof v);
            break;
        }
        case 1:
            v = coordinate(random);
            break;
        case 2: // a halfway decimal of the third or second place, and its neighbours
            // The draw is unsigned and must become i64 before the subtraction, or the lower half
            // would wrap instead of turning negative. For example, 10001234 gives 1234, then
            // 1.234, then 1.2345, halfway between two thousandths.
            v = random() % 2 == 0
                    ? static_cast<f64>(static_cast<i64>(random() % 20000000) - 10000000) / 1000.0 +
                          0.0005
                    : static_cast<f64>(static_cast<i64>(random() % 2000000) - 1000000) / 100.0 +
                          0.005;
            // The two tests draw separately, so a value may be nudged up, down, both ways (which
            // brings it back) or not at all. About five in nine stay on the decimal itself. The
            // 1e9 bounds give just the direction of the step.
            if (random() % 3 == 1) v = std::nextafter(v, 1e9);
            if (random() % 3 == 2) v = std::nextafter(v, -1e9);
            break;
        default: // occupancies and B-factors: hundredths
            // The range 0.00 to 655.35 is every hundredth that a 16-bit count can hold.
            v = static_cast<f64>(random() % 65536) / 100.0;
        }
        // ASSERT ends the test at the first mismatch, since a formatter fault could otherwise
        // print thousands of messages.
        ASSERT_EQ(Fixed(v, 8, 3), Printf(v, 8, 3)) << std::setprecision(17) << v;
        ASSERT_EQ(Fixed(v, 6, 2), Printf(v, 6, 2)) << std::setprecision(17) << v;
    }
}

TEST(AppendAtomLineTest, WritesWhatPrintfWritesForEveryField) {
    // The name is four characters without a terminator, so it must not be handled as a C string.
    // Several cases overfill their fields on purpose (serial "123456", residue "HOHX", B-factor
    // 1e6), where printf widens the line. The lowest int is spelled as a subtraction because
    // 2147483648 does not fit an int.
    struct Case {
        const char *record, *serial;
        char name[4];
        const char *res;
        char chain;
        int resNum;
        char ins;
        f64 p[3], occupancy, bfactor;
        const char *tail;
    } cases[] = {
        {"ATOM  ",
         "    1",
         {' ', 'N', ' ', ' '},
         "ALA",
         'A',
         1,
         ' ',
         {1.0, -2.5, 0.0005},
         1.0,
         12.34,
         ""},
        {"HETATM",
         "A0000",
         {'F', 'E', ' ', ' '},
         "HEM",
         'B',
         -999,
         'Z',
         {-0.0004, 9999.98, -999.999},
         0.5,
         655.35,
         ""},
        {"ATOM  ",
         "*****",
         {'1', 'H', 'G', '2'},
         "A",
         '\0',
         12345,
         ' ',
         {-0.0, 0.0, 123.4565},
         6.55,
         99.99,
         "      X "},
        {"ATOM  ",
         "12",
         {' ', 'C', 'A', ' '},
         "",
         ' ',
         -2147483647 - 1,
         'A',
         {1e5, -1e5, 5e-324},
         655.35,
         0.0,
         ""},
        {"HETATM",
         "123456",
         {' ', 'O', ' ', ' '},
         "HOHX",
         'w',
         2147483647,
         ' ',
         {0.0625, 0.1875, -1.2345},
         0.0,
         1e6,
         ""},
    };
    for (const Case &c : cases) {
        // The residue number as "%4d" while it fits its four columns; from 10000 hybrid-36
        // ("A1T5" = 12345), beyond that four stars.
        char resNum[16];
        // -999 and 9999 are the widest numbers four columns can show. Of the larger ones in the
        // table, 12345 is 2345 past A000, which is 1 * 1296 + 29 * 36 + 5 and so A1T5; the two int
        // limits get the stars.
        if (c.resNum >= -999 && c.resNum <= 9999)
            std::snprintf(resNum, sizeof resNum, "%4d", c.resNum);
        else
            std::snprintf(resNum, sizeof resNum, "%s", c.resNum == 12345 ? "A1T5" : "****");
        char text[512];
        // The returned length is kept because the third case has a NUL as its chain: the expected
        // string is built from n characters, where a C string would stop at that byte. With fields
        // that fit, the coordinates start at column 31.
        const int n = std::snprintf(
            text, sizeof text, "%s%5s %c%c%c%c %3s %c%4s%c   %8.3f%8.3f%8.3f %5.2f%6.2f%s\n",
            c.record, c.serial, c.name[0], c.name[1], c.name[2], c.name[3], c.res, c.chain, resNum,
            c.ins, c.p[0], c.p[1], c.p[2], c.occupancy, c.bfactor, c.tail);
        // Text already in the buffer, which the call must leave in front of the new line.
        std::string line = "before\n";
        AppendAtomLine(line, c.record, c.serial, c.name, c.res, c.chain, c.resNum, c.ins, c.p,
                       c.occupancy, c.bfactor, c.tail);
        // A NUL chain is a byte of the line, as printf's %c writes it.
        EXPECT_EQ(line, "before\n" + std::string(text, static_cast<std::size_t>(n)));
    }
}

TEST_F(PdbWriteTest, IronWithSixBondsGetsTwoConectLines) {
    MakeTinyLayer();
    std::vector<std::string> conect;
    for (const auto &s : Lines(Save(0)))
        if (s.rfind("CONECT", 0) == 0) conect.push_back(s);
    // A CONECT line takes four partners, so six bonds need 4 + 2.
    ASSERT_EQ(conect.size(), 2u);
    // FE is 12: the O of GLY 2 has no position and no line.
    EXPECT_EQ(conect[0], "CONECT   12   13   14   15   16" + std::string(14, ' '));
    // Unused partner columns are filled with blanks up to one common length: 31 + 14 and 21 + 24
    // both make 45.
    EXPECT_EQ(conect[1], "CONECT   12   17   18" + std::string(24, ' '));
}

TEST_F(PdbWriteTest, ColourRecordsOnlyWhenNeeded) {
    const i16 l = NewLayer("plain");
    GroupRecord *G =
        AddGroup(l, 'G', "GLY", 1, 'A', 0x3,
                 {{" N  ", 0, 0, 0}, {" CA ", 1, 0, 0}, {" C  ", 2, 0, 0}, {" O  ", 3, 0, 0}});
    int n = 0;
    // Saves under a new name at each call; in a reused file a record from an earlier save would
    // still be found. The leading newline ties the match to the start of a line, and case matters,
    // as ORMEXc and ORMEXC are different records.
    auto has = [&](const char *record) {
        return Save(l, 1, 0, 0, 0, "h" + std::to_string(++n) + ".pdb")
                   .find(std::string("\n") + record) != std::string::npos;
    };
    // Coloured by element: no colour record, no background.
    EXPECT_FALSE(has("ORMEXc"));
    EXPECT_FALSE(has("ORMEXb"));
    // A label colour alone: "ORMEXl" and the background.
    G->labelColor = Color2Index(RGBColor{65535, 0, 0});
    EXPECT_FALSE(has("ORMEXc"));
    EXPECT_TRUE(has("ORMEXl"));
    EXPECT_TRUE(has("ORMEXb"));
    // A side-chain colour: "ORMEXc" and, forced by it, "ORMEXC".
    G->sideColor = Color2Index(RGBColor{65535, 0, 0});
    const std::string text = Save(l, 1, 0, 0, 0, "last.pdb");
    // The full channel value 65535 is written as 1.00.
    EXPECT_NE(text.find("\nORMEXc 1.00 0.00 0.00 \n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nORMEXC "), std::string::npos);
    EXPECT_EQ(text.find("\nORMEXR"), std::string::npos);
}

TEST_F(PdbWriteTest, Cryst1IsKeptUnlessTheLayerWasTurned) {
    MakeTinyLayer();
    // Switched off first, because with the setting on the cell is written even for a turned layer,
    // as the last check shows.
    gSaveInOriginalOrientation = 0;
    int n = 0;
    auto hasCryst = [&]() {
        return Save(0, 1, 0, 0, 0, "c" + std::to_string(++n) + ".pdb").find("\nCRYST1") !=
               std::string::npos;
    };
    EXPECT_TRUE(hasCryst());
    for (auto &p : PDB[0].frame.p)
        p[0] += 0.5; // a translation under 1 angstrom
    EXPECT_TRUE(hasCryst());
    // Takes back the shift, so that the turn made next is the one change in the frame.
    InitFramePoints(PDB[0].frame);
    Matrix53 turn;
    LoadIndentityMatrix53(turn);
    M4RotateZ(turn, 0.3);
    for (auto &p : PDB[0].frame.p) {
        f64 out[3];
        TransformCoord(out, p[0], p[1], p[2], turn);
        std::memcpy(p, out, sizeof out);
    }
    EXPECT_FALSE(hasCryst());
    // The frame is still turned here; the setting alone brings the cell back.
    gSaveInOriginalOrientation = 1;
    EXPECT_TRUE(hasCryst());
}

// The original-orientation setting keeps a single layer's cell; a merged structure never
// has one, so the setting neither adds it nor needs to be changed around a merge.
TEST_F(PdbWriteTest, AMergeWritesNoCellWhateverTheOrientationSetting) {
    MakeTinyLayer();
    gSaveInOriginalOrientation = 1;
    EXPECT_NE(Save(0, 1, 0, 0, 0, "one.pdb").find("\nCRYST1"), std::string::npos);
    const std::string merged = Save(0, 1, 1, 0, 0, "merged.pdb");
    // Shows that atoms were written, so the missing cell below is not due to an empty file.
    EXPECT_NE(merged.find("\nATOM"), std::string::npos) << merged;
    EXPECT_EQ(merged.find("CRYST1"), std::string::npos) << merged;
    EXPECT_EQ(gSaveInOriginalOrientation, 1);
}

TEST_F(PdbWriteTest, KeptHeaderIsCopied) {
    MakeTinyLayer();
    PDB[0].headerNumber = 7;
    // The writer finds this file by the layer's header number, 7. Its first line ends in CR LF,
    // and the expected text below has a plain newline there, so the CR is dropped on copying.
    std::ofstream(Path("header7.txt")) << "HEADER    HYDROLASE\r\nTITLE     A TEST\n";
    const std::string text = Save(0);
    EXPECT_NE(
        text.find("REMARK    https://www.ormex.org\nHEADER    HYDROLASE\nTITLE     A TEST\nCRYST1"),
        std::string::npos);
    PDB[0].headerNumber = 8; // missing: left out without a message
    // A second file name is essential: in out.pdb the HEADER of the first save would still be
    // found.
    EXPECT_EQ(Save(0, 1, 0, 0, 0, "b.pdb").find("HEADER"), std::string::npos);
    EXPECT_TRUE(headless::Messages().empty());
}

TEST_F(PdbWriteTest, PerGroupRecordsWrapTheirLines) {
    const i16 l = NewLayer("chain25");
    for (int i = 0; i < 25; ++i)
        AddGroup(l, 'G', "GLY", i + 1, 'A', 0x1,
                 {{" N  ", 0, 0, 0}, {" CA ", 1, 0, 0}, {" C  ", 2, 0, 0}, {" O  ", 3, 0, 0}});
    // Makes the writer add the TPLDB and NOTHIN records checked at the end.
    PDB[l].flags |= kLayerNothin;
    const std::vector<std::string> lines = Lines(Save(l, 1, 0, 0, 1));
    std::vector<std::string> flags, align;
    for (const auto &s : lines) {
        if (s.rfind("ORMEXf", 0) == 0) flags.push_back(s);
        if (s.rfind("ORMEXa", 0) == 0) align.push_back(s);
    }
    // Flags take three characters each, 20 to a line, so 25 groups fill one line and leave 5 for
    // the next.
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags[0].size(), 6u + 3 * 20);
    EXPECT_EQ(flags[1].size(), 6u + 3 * 5);
    ASSERT_EQ(align.size(), 3u); // 25 columns, the length and the draw-order place
    // The alignment record has 25 + 2 = 27 values, six characters each; the first two lines take
    // 20 and the third holds the other 7.
    EXPECT_EQ(align[2].size(), 6u + 6 * 7);
    // A template-library layer: its name record and "NOTHIN" stand before the atoms.
    EXPECT_EQ(lines[0], "TPLDB     chain25.pdb");
    EXPECT_EQ(lines[3], "NOTHIN     ");
}

TEST_F(PdbWriteTest, CallsAppend) {
    MakeTinyLayer();
    const std::string once = Save(0, 1, 0, 0, 0, "a.pdb");
    const std::string twice = Save(0, 1, 0, 0, 0, "a.pdb");
    // The second copy is identical to the first: remarks are repeated and serials start from 1
    // again, unlike merge mode two below.
    EXPECT_EQ(twice, once + once);
}

TEST_F(PdbWriteTest, MergeModeOneWritesOneModelOfAllLayers) {
    // Three layers of the same content, numbered 0 to 2. The save below names layer 0, yet its
    // text covers the selected groups of all three.
    MakeTinyLayer();
    MakeTinyLayer();
    MakeTinyLayer();
    for (i16 l = 0; l <= 2; ++l)
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            PDB[l].groups[g]->flags |= kGroupSelected;
    ExpectGolden(Save(0, 0, 1), "merge_three_layers.pdb");
}

TEST_F(PdbWriteTest, MergeModeTwoRunsSerialsOnAndKeepsTagsApart) {
    MakeTinyLayer();
    for (u32 g = 0; g < 2; ++g)
        PDB[0].groups[g]->flags |= kGroupSelected;
    // The caller sets the first serial; each save in this mode starts from this global and leaves
    // the next free number in it.
    gMergeByColumnStartingAtomNumber = 1;
    const std::string first = Save(0, 0, 2, 0, 0, "piece.pdb");
    EXPECT_EQ(gMergeByColumnStartingAtomNumber, 10u); // 5 + 3 atoms (the O of GLY 2 has no
    // position) and one hydrogen
    EXPECT_EQ(first.rfind("REMARK", 0), 0u);
    // Tag records must not stand between the pieces; they are collected in ormex_cnct_merge.tmp,
    // which is read at the end of this test.
    EXPECT_EQ(first.find("ORMEX"), std::string::npos);
    EXPECT_EQ(first.find("END"), std::string::npos);
    const std::string both = Save(0, 0, 2, 0, 0, "piece.pdb");
    // The file grows by appending, so what follows the first text is the second piece. It has no
    // remark and goes on at serial 10.
    const std::string second = both.substr(first.size());
    EXPECT_EQ(second.find("REMARK"), std::string::npos);
    EXPECT_EQ(second.rfind("ATOM     10  N   ALA", 0), 0u) << second;
    const std::string merge = ReadFile(Path("ormex_cnct_merge.tmp"));
    EXPECT_NE(merge.find("ORMEXT"), std::string::npos);
}

TEST_F(PdbWriteTest, FileThatCannotBeCreatedIsReported) {
    MakeTinyLayer();
    EXPECT_EQ(pdb_Output(0, Path("no/such/folder/x.pdb").c_str(), 1, 0, 0, 0), 1u);
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_NE(headless::Messages()[0].find("Cannot create file"), std::string::npos);
}

// The merge file cannot be made: the save is a failed write (a headless run ends with 1).
TEST_F(PdbWriteTest, MissingTempFolderInMergeModeIsReported) {
    MakeTinyLayer();
    // The output's own folder still exists; only the place of the merge file is missing, so the
    // failure can come from nothing else.
    SetFolderPath(kFolderTemp, (dir_ + "/missing").c_str());
    // The record of failed writes is shared state, so it is emptied for AnyWriteFailed to speak of
    // this save alone.
    ClearFailedWrites();
    EXPECT_EQ(pdb_Output(0, Path("m.pdb").c_str(), 0, 1, 0, 0), 1u);
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_NE(headless::Messages()[0].find("Cannot create temporary file"), std::string::npos);
    EXPECT_TRUE(AnyWriteFailed());
    // The failure must come before the target is put in place, so no partial file appears.
    EXPECT_FALSE(std::filesystem::exists(Path("m.pdb")));
}

TEST_F(PdbWriteTest, WriteFailureIsReportedAndTheOldFileKept) {
    MakeTinyLayer();
    const std::string target = Path("kept.pdb");
    const std::string old = "HEADER    PREVIOUS CONTENT\nEND\n";
    std::ofstream(target) << old;
    // A file-size limit makes writes fail as on a full disk.
    u32 rc = 0;
    {
        // The limit must lie below the size of the tiny layer's text, or the save would succeed.
        // It ends with this block, before the file is read back and the results are reported.
        ScopedFileSizeLimit limit(1000);
        ASSERT_TRUE(limit.Ok());
        rc = pdb_Output(0, target.c_str(), 1, 0, 0, 0);
    }
    EXPECT_EQ(rc, 1u);
    EXPECT_EQ(ReadFile(target), old);
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_NE(headless::Messages()[0].find("Cannot write file"), std::string::npos);
    // Staged files carry ".ormex-" in their names; a failed save has to remove its own.
    for (const auto &entry : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find(".ormex-"), std::string::npos)
            << "temporary file left";
}

} // namespace
} // namespace ormex
