// Reading of the rotamer library: hand-made libraries in the file format, and the
// installed library when the build has it.
#include "model/rotolib.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/frame_state.h"
#include "core/write_failures.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "platform/headless/headless.h"

namespace ormex {
namespace {

std::string Header(int atoms, int version, int rotamers) {
    char buf[128];
    if (version == 350)
        std::snprintf(buf, sizeof buf, "%6d%22s%3d %d", atoms, "", version, rotamers);
    else
        std::snprintf(buf, sizeof buf, "%6d%22s%3d", atoms, "", version);
    return buf;
}

const char *kRefs = "1.458,0.000,0.000\n0.000,0.000,0.000\n-0.551,0.000,-1.420\n";

class RotolibTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FreeRotoLib();
        gTheEnd = 0;
        gMutation = MutationState{};
        path_ = (std::filesystem::temp_directory_path() /
                 ("rotolib_test_" + std::to_string(::getpid()) + ".aa"))
                    .string();
    }
    void TearDown() override {
        FreeRotoLib();
        std::remove(path_.c_str());
    }
    i32 Load(const std::string &text) {
        std::ofstream(path_, std::ios::binary) << text;
        return LoadRotoLibFile(path_.c_str());
    }
    std::string path_;
};

// Serine (1 side-chain heavy atom pair: CB, OG): two 'c' rotamers, one helix, one strand;
// alanine (CB): 'c' block only.
std::string Library350(int headerAtoms) {
    std::string t = Header(headerAtoms, 350, 5) + "\n" + kRefs;
    t += "S   c 12.5\n 1.0,2.0,3.0\n 1.5,2.5,3.5\n";
    t += "S   c 30\n 4.0,5.0,6.0\n 4.5,5.5,6.5\n";
    t += "S   h 50\n 7.0,8.0,9.0\n 7.5,8.5,9.5\n";
    t += "S   e 7.25\n 10.0,11.0,12.0\n 10.5,11.5,12.5\n";
    t += "A   c 100\n -1.0,-2.0,-3.0\n";
    return t;
}

// Library350 with one 'c' rotamer of every other residue the program places side chains
// for, each with its template's number of atoms: a library the program takes as its own.
// The counts of the whole file in *atoms and *rotamers.
std::string EveryResidue350(u32 *atoms, u32 *rotamers) {
    std::string rest;
    *atoms = 12;
    *rotamers = 5;
    for (const ResidueTemplate &t : aaName) {
        if (t.nbSideChain == 0 || t.code == 'S' || t.code == 'A') continue;
        rest += std::string(1, t.code) + "   c 100\n";
        for (u16 k = 0; k < t.nbSideChain; ++k)
            rest += " 1.0," + std::to_string(k) + ".0,0.5\n";
        *atoms += t.nbSideChain;
        ++*rotamers;
    }
    const std::string small = Library350(12);
    return Header(static_cast<int>(*atoms), 350, static_cast<int>(*rotamers)) +
           small.substr(small.find('\n')) + rest;
}

TEST_F(RotolibTest, Version350BlocksInfosAndAtoms) {
    ASSERT_EQ(Load(Library350(12)), kRotolibOK);
    ASSERT_NE(RotolibInfos, nullptr);
    EXPECT_EQ(gRotolibAtmCount, 12u);
    // Coordinates are read in single precision.
    EXPECT_EQ(RotolibAtm[0][0], static_cast<f64>(1.458f));
    EXPECT_EQ(RotolibAtm[2][2], static_cast<f64>(-1.420f));
    const RotamerIndex *s = rotamer['S' - 'A'];
    EXPECT_EQ(s[0].count, 2);
    EXPECT_EQ(s[0].firstAtom, 3);
    EXPECT_EQ(s[0].firstRotamer, 0);
    EXPECT_EQ(s[1].count, 1);
    EXPECT_EQ(s[1].firstAtom, 7);
    EXPECT_EQ(s[1].firstRotamer, 2);
    EXPECT_EQ(s[2].count, 1);
    EXPECT_EQ(s[2].firstAtom, 9);
    EXPECT_EQ(s[2].firstRotamer, 3);
    // Rotamer r of a block sits at first atom + r * n.
    EXPECT_EQ(RotolibAtm[s[0].firstAtom + 1 * 2][0], 4.0);
    EXPECT_EQ(RotolibAtm[s[2].firstAtom + 1][2], 12.5);
    EXPECT_EQ(RotolibInfos[0].probability, 1250); // 12.5 % shown as 0.125
    EXPECT_EQ(RotolibInfos[1].probability, 3000);
    EXPECT_EQ(RotolibInfos[3].probability, 725);
    EXPECT_EQ(RotolibInfos[2].klass, 'h');
    EXPECT_EQ(RotolibInfos[3].klass, 'e');
    // A letter with a 'c' block only has nothing for helix and strand.
    const RotamerIndex *a = rotamer['A' - 'A'];
    EXPECT_EQ(a[0].count, 1);
    EXPECT_EQ(a[0].firstAtom, 11);
    EXPECT_EQ(a[1].count, 0);
    EXPECT_EQ(a[2].count, 0);
    // Letters absent from the file have no rotamers.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(rotamer['W' - 'A'][k].count, 0);
}

TEST_F(RotolibTest, Version260ServesEveryClassFromOneBlock) {
    std::string t = Header(8, 260, 0) + "\n" + kRefs;
    t += "S\n 1,2,3\n 1,2,4\nS\n 5,6,7\n 5,6,8\nA\n 9,9,9\n";
    ASSERT_EQ(Load(t), kRotolibOK);
    EXPECT_EQ(RotolibInfos, nullptr);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(rotamer['S' - 'A'][k].count, 2) << k;
        EXPECT_EQ(rotamer['S' - 'A'][k].firstAtom, 3) << k;
        EXPECT_EQ(rotamer['A' - 'A'][k].count, 1) << k;
        EXPECT_EQ(rotamer['A' - 'A'][k].firstAtom, 7) << k;
    }
}

TEST_F(RotolibTest, LineEndsCrAndCrLfReadAlike) {
    std::string lf = Library350(12);
    std::string cr = lf, crlf;
    for (char &c : cr)
        if (c == '\n') c = '\r';
    for (char c : lf)
        crlf += (c == '\n') ? std::string("\r\n") : std::string(1, c);
    for (const std::string &text : {cr, crlf}) {
        ASSERT_EQ(Load(text), kRotolibOK);
        EXPECT_EQ(rotamer['S' - 'A'][2].firstAtom, 9);
        EXPECT_EQ(RotolibAtm[11][2], -3.0);
    }
}

TEST_F(RotolibTest, LargerHeaderCountIsAcceptedSmallerIsDamaged) {
    EXPECT_EQ(Load(Library350(40)), kRotolibOK);
    EXPECT_EQ(gRotolibAtmCount, 40u);
    EXPECT_EQ(Load(Library350(11)), kRotolibDamaged);
}

// A last line without its line end is lost and the library loads; the rotamer that line
// ended lacks an atom and is left out, so no placement reads an atom that was never read.
TEST_F(RotolibTest, LastLineWithoutLineBreakIsLost) {
    std::string t = Library350(12);
    t.pop_back(); // the alanine atom line loses its line end
    ASSERT_EQ(Load(t), kRotolibOK);
    EXPECT_EQ(rotamer['A' - 'A'][0].count, 0);
    EXPECT_EQ(RotolibAtm[11][0], 0.0); // never written
    EXPECT_EQ(rotamer['S' - 'A'][0].count, 2) << "the other letters are whole";

    // The last letter with several rotamers of two atoms: its last one is left out (it used
    // to make the whole file "damaged").
    std::string u = Header(9, 350, 3) + "\n" + kRefs;
    u += "S   c 12.5\n 1.0,2.0,3.0\n 1.5,2.5,3.5\n";
    u += "S   c 30\n 4.0,5.0,6.0\n 4.5,5.5,6.5\n";
    u += "S   c 50\n 7.0,8.0,9.0\n 7.5,8.5,9.5";
    ASSERT_EQ(Load(u), kRotolibOK) << gRotolibDamagedLine;
    EXPECT_EQ(rotamer['S' - 'A'][0].count, 2);
    EXPECT_EQ(RotolibAtm[rotamer['S' - 'A'][0].firstAtom + 3][0], 4.5);

    // A rotamer line lost at the end takes nothing with it.
    std::string v = Library350(12) + "W   c 5";
    ASSERT_EQ(Load(v), kRotolibOK);
    EXPECT_EQ(rotamer['A' - 'A'][0].count, 1);
    EXPECT_EQ(rotamer['W' - 'A'][0].count, 0);
}

TEST_F(RotolibTest, BadFilesGiveTheirCodes) {
    struct Case {
        const char *what;
        std::string text;
        i32 code;
    };
    std::string refs = kRefs;
    const Case cases[] = {
        {"version 300", Header(12, 300, 5) + "\n" + refs, kRotolibWrongVersion},
        {"empty file", "", kRotolibWrongVersion},
        {"first block not 'c'", Header(12, 350, 5) + "\n" + refs + "S   h 10\n 1,2,3\n 1,2,3\n",
         kRotolibDamaged},
        {"fourth class block",
         Header(12, 350, 5) + "\n" + refs +
             "A   c 1\n 1,1,1\nA   h 1\n 1,1,1\nA   e 1\n 1,1,1\nA   x 1\n 1,1,1\n",
         kRotolibDamaged},
        {"more rotamer lines than the header",
         Header(12, 350, 1) + "\n" + refs + "A   c 1\n 1,1,1\nA   c 1\n 1,1,1\n", kRotolibDamaged},
        {"lower-case rotamer letter", Header(12, 350, 1) + "\n" + refs + "a   c 1\n 1,1,1\n",
         kRotolibDamaged},
        {"atom line without numbers", Header(12, 350, 1) + "\n" + refs + "A   c 1\n x,y,z\n",
         kRotolibDamaged},
        {"rotamers of one letter with different atom counts",
         Header(12, 350, 2) + "\n" + refs + "S   c 1\n 1,1,1\n 1,1,1\nS   c 1\n 1,1,1\n",
         kRotolibDamaged},
        {"no reference lines", Header(12, 350, 1) + "\n", kRotolibDamaged},
        {"line over 255 characters",
         Header(12, 350, 1) + "\n" + refs + "A   c 1" + std::string(300, ' ') + "\n",
         kRotolibDamaged},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Load(c.text), c.code) << c.what;
    }
    EXPECT_EQ(LoadRotoLibFile("/nonexistent/Rotolib.aa"), kRotolibCannotOpen);
    EXPECT_EQ(RotolibAtm, nullptr);
}

// A library that is a named pipe or a device is refused at once (opening a pipe would wait
// for a writer, reading /dev/zero would fill the memory), and the message names the file and
// says why.
TEST_F(RotolibTest, OnlyARegularFileIsReadAsALibrary) {
    const std::string pipe = ::testing::TempDir() + "/rotolib_pipe.aa";
    std::filesystem::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string &path : {pipe, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        headless::ResetHeadless();
        EXPECT_EQ(LoadRotoLibFile(path.c_str()), kRotolibCannotOpen);
        EXPECT_EQ(RotolibAtm, nullptr);
        ReportRotolibError(kRotolibCannotOpen);
        ASSERT_EQ(headless::Messages().size(), 1u);
        EXPECT_EQ(headless::Messages()[0], "Cannot Open " + path + ": not a regular file.");
    }
    std::filesystem::remove(pipe);
}

// Numbers that are not finite (nan, inf, or beyond the single-precision range) have no
// place in the library: the file is damaged, and the message names the line.
TEST_F(RotolibTest, NonFiniteNumbersAreRefusedWithTheirLine) {
    std::string refs = kRefs;
    struct Case {
        const char *what;
        std::string text;
        u32 line;
    };
    const Case cases[] = {
        {"nan in an atom line", Header(12, 350, 1) + "\n" + refs + "A   c 1\n nan,1,1\n", 6},
        {"inf in an atom line", Header(12, 350, 1) + "\n" + refs + "A   c 1\n 1,inf,1\n", 6},
        {"-inf in an atom line", Header(12, 350, 1) + "\n" + refs + "A   c 1\n 1,1,-inf\n", 6},
        {"beyond single precision", Header(12, 350, 1) + "\n" + refs + "A   c 1\n 1,1,1e39\n", 6},
        {"nan in a reference line",
         Header(12, 350, 1) + "\n1,1,1\nnan,0,0\n1,1,1\nA   c 1\n 1,1,1\n", 3},
        {"nan probability", Header(12, 350, 1) + "\n" + refs + "A   c nan\n 1,1,1\n", 5},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Load(c.text), kRotolibDamaged) << c.what;
        EXPECT_EQ(gRotolibDamagedLine, c.line) << c.what;
    }
    // The hand-made library of the test fixtures: its second rotamer's atom is "nan".
    EXPECT_EQ(LoadRotoLibFile((std::string(ORMEX_FIXTURES) + "/pdb/cases/rotolib_nan.aa").c_str()),
              kRotolibDamaged);
    EXPECT_EQ(gRotolibDamagedLine, 8u);
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    ReportRotolibError(kRotolibDamaged);
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_NE(headless::Messages()[0].find("Rotolib.aa is damaged."), std::string::npos);
    EXPECT_NE(headless::Messages()[0].find("line 8"), std::string::npos) << headless::Messages()[0];
    headless::ResetHeadless();
    // A good library clears the line.
    ASSERT_EQ(Load(Library350(12)), kRotolibOK);
    EXPECT_EQ(gRotolibDamagedLine, 0u);
}

// The coordinates of an atom line read to the same bits as sscanf("%f,%f,%f") reads them, and
// a line sscanf cannot read three numbers from is damaged: plain decimals (the library's own
// form, the quick road), odd forms (signs, exponents, hexadecimal, blanks, tabs, no digits
// before the point, trailing text) and random decimals of every length.
TEST_F(RotolibTest, AtomLinesReadAsScanfReadsThem) {
    std::vector<std::string> fields = {
        "-0.5358,1.2075,0.7718",
        "1.,2,3",
        "0.1,0.2,0.3xyz",
        "+1.5,2,3",
        "1.5e2,2,3",
        "\t1,2,3",
        "0x1p3,1,1",
        "1, 2,  3",
        "1 ,2,3",
        "00012.50,-0,7",
        "-.5,1,.25",
        "1.2.3,4,5",
        "1,2",
        "1,2,",
        "-,1,1",
        "1,2,3e",
        "1,2,3E+1",
        "123456789012345678901234567890.5,1,1",
        "0.1000000000000000055511151231257827,-16777217,3.4028235e38"};
    std::srand(61);
    for (int i = 0; i < 300; ++i) {
        std::string f;
        for (int k = 0; k < 3; ++k) {
            if (k) f += ',';
            if (std::rand() % 2) f += '-';
            for (int d = std::rand() % 9 + 1; d > 0; --d)
                f += static_cast<char>('0' + std::rand() % 10);
            if (std::rand() % 4) f += '.';
            for (int d = std::rand() % 12; d > 0; --d)
                f += static_cast<char>('0' + std::rand() % 10);
        }
        fields.push_back(f);
    }
    for (const std::string &field : fields) {
        const std::string line = " " + field;
        float x = 0, y = 0, z = 0;
        const bool read = std::sscanf(line.c_str(), "%f,%f,%f", &x, &y, &z) == 3;
        const bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
        const i32 got = Load(Header(4, 350, 1) + "\n" + kRefs + "A   c 1\n" + line + "\n");
        if (!read || !finite) {
            EXPECT_EQ(got, kRotolibDamaged) << field;
            continue;
        }
        ASSERT_EQ(got, kRotolibOK) << field;
        EXPECT_EQ(std::memcmp(&RotolibAtm[3][0], std::array<f64, 3>{x, y, z}.data(), 24), 0)
            << field << ": " << RotolibAtm[3][0] << " " << RotolibAtm[3][1] << " "
            << RotolibAtm[3][2];
    }
}

TEST_F(RotolibTest, InitRotamerLibPicksTheClassFromGroupFlags) {
    ASSERT_EQ(Load(Library350(12)), kRotolibOK);
    gMutation.currentRotamer = 7;
    InitRotamerLib('S', 0x400 | 0x1);
    EXPECT_EQ(gMutation.ssClass, 1);
    EXPECT_EQ(gMutation.firstAtom, 7);
    EXPECT_EQ(gMutation.rotamerCount, 1);
    EXPECT_EQ(gMutation.currentRotamer, 7); // left alone
    InitRotamerLib('S', 0x800);
    EXPECT_EQ(gMutation.ssClass, 2);
    EXPECT_EQ(gMutation.firstAtom, 9);
    InitRotamerLib('S', 0x2000);
    EXPECT_EQ(gMutation.ssClass, 0);
    EXPECT_EQ(gMutation.rotamerCount, 2);
    InitRotamerLib('A', 0x400);
    EXPECT_EQ(gMutation.rotamerCount, 0);
}

TEST_F(RotolibTest, ReportedErrorsEndTheProgram) {
    ReportRotolibError(0);
    EXPECT_EQ(gTheEnd, 0);
    ReportRotolibError(5);
    EXPECT_EQ(gTheEnd, 0);
    ReportRotolibError(kRotolibDamaged);
    EXPECT_EQ(gTheEnd, 1);
}

// A first-use load reads nothing until a global of the library is read, by any road: its
// tables, its counts, the block index, the block selection, a rotamer's placement. The
// library is then in, once.
TEST_F(RotolibTest, AFirstUseLoadReadsTheLibraryWhenAnyOfItsGlobalsIsRead) {
    static u32 atoms = 0, rotamers = 0;
    std::ofstream(path_, std::ios::binary) << EveryResidue350(&atoms, &rotamers);
    const f64 N[3] = {1.458, 0, 0}, CA[3] = {0, 0, 0}, C[3] = {-0.551, 0, -1.42};
    f64 out[2][3];
    const struct {
        const char *what;
        void (*read)(const f64 *, const f64 *, const f64 *, f64 (*)[3]);
    } readers[] = {
        {"RotolibAtm", [](auto, auto, auto, auto) { EXPECT_EQ(RotolibAtm[0][0], 1.458f); }},
        {"gRotolibAtmCount", [](auto, auto, auto, auto) { EXPECT_EQ(gRotolibAtmCount, atoms); }},
        {"RotolibInfos", [](auto, auto, auto, auto) { EXPECT_EQ(RotolibInfos[3].klass, 'e'); }},
        {"gRotolibInfoCount",
         [](auto, auto, auto, auto) { EXPECT_EQ(gRotolibInfoCount, rotamers); }},
        {"rotamer", [](auto, auto, auto, auto) { EXPECT_EQ(rotamer['S' - 'A'][1].firstAtom, 7); }},
        {"InitRotamerLib",
         [](auto, auto, auto, auto) {
             InitRotamerLib('S', 0x800);
             EXPECT_EQ(gMutation.firstAtom, 9);
         }},
        {"RotamerPositions",
         [](const f64 *n, const f64 *ca, const f64 *c, f64(*o)[3]) {
             EXPECT_TRUE(RotamerPositions(3, 0, 2, n, ca, c, o));
         }},
    };
    for (const auto &r : readers) {
        LoadRotoLibOnFirstUse(path_.c_str());
        EXPECT_EQ(RotolibAtm.stored, nullptr) << r.what;
        EXPECT_EQ(rotamer.stored['S' - 'A'][0].count, 0) << r.what;
        r.read(N, CA, C, out);
        EXPECT_FALSE(gRotoLibPending) << r.what;
        EXPECT_NE(RotolibAtm.stored, nullptr) << r.what;
        EXPECT_EQ(rotamer.stored['S' - 'A'][0].count, 2) << r.what;
    }
    EXPECT_EQ(gTheEnd, 0);
}

// A library that cannot be used says so at its first use, with the message a start-up read
// gives, once, and asks the program to quit; the reader finds no library.
TEST_F(RotolibTest, AFirstUseLoadOfADamagedLibrarySaysSoAtThatUse) {
    std::ofstream(path_, std::ios::binary)
        << Header(12, 350, 1) + "\n" + kRefs + "A   c 1\n nan,1,1\n";
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    LoadRotoLibOnFirstUse(path_.c_str());
    EXPECT_TRUE(headless::Messages().empty());
    EXPECT_EQ(gTheEnd, 0);
    EXPECT_FALSE(RotolibAtm);
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(headless::Messages()[0],
              "Rotolib.aa is damaged. The first line that cannot be used is line 6.");
    EXPECT_EQ(gTheEnd, 1);
    EXPECT_EQ(gRotolibAtmCount, 0u);
    EXPECT_EQ(headless::Messages().size(), 1u) << "said once";
    // A library that is missing gives the message of a missing library.
    LoadRotoLibOnFirstUse((path_ + ".missing").c_str());
    EXPECT_EQ(rotamer['S' - 'A'][0].count, 0);
    ASSERT_EQ(headless::Messages().size(), 2u);
    EXPECT_EQ(headless::Messages()[1],
              "Cannot Open " + path_ + ".missing: " + std::strerror(ENOENT) + ".");
    headless::ResetHeadless();
}

// The program's library must serve every residue it places side chains for: a library cut
// short (here the installed one) loads line by line without a fault, but lacks the residues
// of its lost part, or the atoms of the rotamer it was cut in. The program's loads (at
// start-up and at first use) call it damaged and name what lacks; the reader of the lines
// alone still takes it (the tests' small libraries).
TEST_F(RotolibTest, ALibraryCutShortIsDamagedAndNamesWhatItLacks) {
    const std::string installed = std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa";
    std::string whole;
    {
        std::ifstream in(installed, std::ios::binary);
        ASSERT_TRUE(in) << installed;
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The offset of the first rotamer line of a letter.
    const auto blockOf = [&](char letter) {
        const std::size_t at = whole.find(std::string("\n") + letter + "   c ");
        EXPECT_NE(at, std::string::npos) << letter;
        return at + 1;
    };
    // Up to and with the first n atom lines of the first rotamer of a letter.
    const auto intoFirstRotamer = [&](char letter, int n) {
        std::size_t at = whole.find('\n', blockOf(letter)) + 1;
        for (int k = 0; k < n; ++k)
            at = whole.find('\n', at) + 1;
        return whole.substr(0, at);
    };
    const struct {
        const char *what;
        std::string text;
        const char *message; // after "Rotolib.aa is damaged. "; "" for a library that loads
    } cases[] = {
        {"the whole library", whole, ""},
        {"cut before the rotamers of MET", whole.substr(0, blockOf('M')),
         "It has no rotamers of MET, PHE, PRO, SER, THR, TRP, TYR, VAL."},
        {"cut after the fifth atom of the first TRP rotamer", intoFirstRotamer('W', 5),
         "It has no rotamers of TYR, VAL. Its rotamers do not fit their residues: those of TRP "
         "have 5 atoms, not 10."},
        {"cut after the first rotamer line of VAL", intoFirstRotamer('V', 0),
         "Its rotamers do not fit their residues: those of VAL have 0 atoms, not 3."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path_, std::ios::binary) << c.text;
        EXPECT_EQ(LoadRotoLibFile(path_.c_str()), kRotolibOK) << "every line read is good";
        const i32 code = LoadInstalledRotoLib(path_.c_str());
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        ReportRotolibError(static_cast<u16>(code));
        if (!*c.message) {
            EXPECT_EQ(code, kRotolibOK);
            EXPECT_TRUE(headless::Messages().empty());
            continue;
        }
        EXPECT_EQ(code, kRotolibDamaged);
        ASSERT_EQ(headless::Messages().size(), 1u);
        EXPECT_EQ(headless::Messages()[0], std::string("Rotolib.aa is damaged. ") + c.message);
    }
    // The library cut in half (in the middle of a line): damaged at its first use, said
    // there, the run asked to end and noted as having met damaged data.
    std::ofstream(path_, std::ios::binary) << whole.substr(0, whole.size() / 2);
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    ClearFailedWrites();
    gTheEnd = 0;
    LoadRotoLibOnFirstUse(path_.c_str());
    EXPECT_EQ(rotamer['W' - 'A'][0].count, 0);
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(headless::Messages()[0].rfind("Rotolib.aa is damaged. It has no rotamers of ", 0), 0u)
        << headless::Messages()[0];
    EXPECT_NE(headless::Messages()[0].find("TRP, TYR, VAL."), std::string::npos);
    EXPECT_EQ(gTheEnd, 1);
    EXPECT_TRUE(AnyDataDamaged());
    EXPECT_FALSE(RotolibAtm) << "the reader finds no library";
    ClearFailedWrites();
    headless::ResetHeadless();
}

// Freeing the library, or reading one at once, drops a first-use request.
TEST_F(RotolibTest, FreeingOrLoadingTheLibraryDropsAFirstUseRequest) {
    std::ofstream(path_, std::ios::binary) << Library350(12);
    LoadRotoLibOnFirstUse(path_.c_str());
    FreeRotoLib();
    EXPECT_FALSE(RotolibAtm);
    EXPECT_EQ(gRotolibAtmCount, 0u);
    LoadRotoLibOnFirstUse((path_ + ".missing").c_str());
    ASSERT_EQ(LoadRotoLibFile(path_.c_str()), kRotolibOK);
    EXPECT_EQ(gRotolibAtmCount, 12u);
    EXPECT_EQ(gTheEnd, 0);
}

// The library installed beside the binaries, when the build has one.
TEST_F(RotolibTest, InstalledLibraryLoads) {
    std::string installed = std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa";
    if (!std::filesystem::exists(installed)) GTEST_SKIP() << "no " << installed;
    ASSERT_EQ(LoadRotoLibFile(installed.c_str()), kRotolibOK);
    // Every amino acid with a side chain beyond CB has rotamers in its 'other' class,
    // and every block lies inside the atom table.
    for (char c : std::string("RNDCQEHILKMFPSTWYV"))
        EXPECT_GT(rotamer[c - 'A'][0].count, 0) << c;
    for (int l = 0; l < 26; ++l)
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(rotamer[l][k].firstAtom, gRotolibAtmCount);
}

} // namespace
} // namespace ormex
