// Writing PDB files, checked against faults found on real entries: hydrogens written once
// and with their insertion codes, a merge that carries nothing of the merge before it,
// coordinates that do not fit their columns refused, failures that name the file and the
// layer, and a layer larger than the block the writer stages at a time.
#include <gtest/gtest.h>

#include "../platform/file_size_limit.h"
#include "start_state.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/pdb_in.h"
#include "model/pdbwrite_output.h"
#include "pdbwrite_util.h"
#include "platform/atomic_file.h"
#include "platform/headless/headless.h"

namespace ormex {
namespace {

using namespace pdbwrite_test;

class PdbWritingRulesTest : public WriterTest {
  protected:
    void SetUp() override {
        WriterTest::SetUp();
        gLoadProtPrefs.skipWaters = 0;
    }
    static std::string CasePath(const std::string &name) {
        return std::string(ORMEX_FIXTURES) + "/pdb/cases/" + name;
    }
    i32 Load(const std::string &path) { return LoadPdbLayers(path.c_str(), nullptr, 0); }
    // Saves layer 0 into a new file of the test's folder; its text.
    std::string SaveLayer(const std::string &name) {
        const std::string path = Path(name);
        std::filesystem::remove(path);
        EXPECT_EQ(pdb_Output(0, path.c_str(), 1, 0, 0, 0), 0u);
        return ReadFile(path);
    }
    // Removes every layer; the test's folder stays the temp folder.
    void Clear() {
        ResetAllGlobals();
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
        gLoadProtPrefs.skipWaters = 0;
    }
    // Loads the large entry as layer 0; the messages of the load are dropped.
    void LoadLarge() {
        ASSERT_EQ(Load(std::string(ORMEX_FIXTURES) + "/pdb/1ojx.pdb.gz"), 1);
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
    }
    static u32 HydrogensOf(i16 layer, u32 group) {
        u32 n = 0;
        for (u32 h = 0; h < PDB[layer].nbHydrogens; ++h)
            n += PDB[layer].hydrogens[h].group == group ? 1 : 0;
        return n;
    }
};

// ---------------------------------------------------------------- hydrogens

// A selenomethionine between two residues, with its hydrogens: they are written once, as
// atoms of the group, so the file reopens with the same three groups, linked as before, and
// saving it again gives the same text.
TEST_F(PdbWritingRulesTest, HydrogensOfALinkedModifiedResidueAreWrittenOnce) {
    ASSERT_EQ(Load(CasePath("modres_hydrogens.pdb")), 1);
    ASSERT_EQ(PDB[0].nbGroups, 3);
    ASSERT_EQ(PDB[0].groups[1]->kind, 'X');
    const std::string first = SaveLayer("first.pdb");
    std::size_t mseHydrogens = 0;
    std::istringstream lines(first);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 26 && line.compare(17, 9, "MSE A  11") == 0 && line[13] == 'H')
            ++mseHydrogens;
    EXPECT_EQ(mseHydrogens, 4u) << first;
    Clear();
    ASSERT_EQ(Load(Path("first.pdb")), 1);
    const LayerRecord &L = PDB[0];
    ASSERT_EQ(L.nbGroups, 3);
    EXPECT_EQ(L.groups[1]->kind, 'X');
    EXPECT_TRUE(L.groups[1]->flags & kGroupBondedPrev);
    EXPECT_TRUE(L.groups[1]->flags & kGroupBondedNext);
    EXPECT_EQ(SaveLayer("second.pdb"), first);
}

// The hydrogens of an inserted residue (GLN 210B) carry its insertion code, so they come
// back on that residue.
TEST_F(PdbWritingRulesTest, HydrogensKeepTheInsertionCodeOfTheirResidue) {
    ASSERT_EQ(Load(CasePath("insertion_hydrogens.pdb")), 1);
    ASSERT_EQ(PDB[0].nbGroups, 3);
    ASSERT_EQ(HydrogensOf(0, 1), 2u);
    const std::string first = SaveLayer("first.pdb");
    EXPECT_NE(first.find("HE21 GLN A 210B"), std::string::npos) << first;
    Clear();
    ASSERT_EQ(Load(Path("first.pdb")), 1);
    ASSERT_EQ(PDB[0].nbGroups, 3);
    EXPECT_EQ(HydrogensOf(0, 1), 2u);
    EXPECT_EQ(SaveLayer("second.pdb"), first);
}

// The ATOM records of a file that the reader keeps (no alternate location, or the one it
// accepts), as the writer gives them back: columns 13-16 and 18-66 (atom name, residue,
// chain, number, insertion code, x, y, z, occupancy, B-factor). The serial is renumbered;
// the alternate-location letter (column 17) and the element and charge (77-80) are not
// kept.
std::vector<std::string> KeptFields(const std::string &text, char acceptedAlt) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ATOM  ", 0) != 0 || line.size() < 66) continue;
        if (line[16] != ' ' && line[16] != acceptedAlt) continue;
        out.push_back(line.substr(12, 4) + line.substr(17, 49));
    }
    return out;
}

// Hydrogens read from a file keep the occupancy and B-factor of their lines: saved, the file
// has every kept record as it was read (they were written with 1.00 and 99.99), and the
// reopened file saves to the same text. Placed hydrogens (zero-filled table entries) are
// written with 1.00 and 99.99.
TEST_F(PdbWritingRulesTest, ReadHydrogensKeepTheirOccupancyAndBFactor) {
    struct Case {
        const char *file;
        const char *what;
        char acceptedAlt; // the reader keeps the first alternate location it meets
        u32 hydrogens;    // hydrogen-table entries of the load
    };
    const Case cases[] = {
        {"alternate_hydrogens.pdb",
         "1ejg THR 1, THR 2, CYS 3: conformer A's hydrogens at 0.82 and 0.50, B 2.47 to 8.74", 'A',
         20},
        {"insertion_hydrogens.pdb", "1a5z GLN 210B: HE21 and HE22 at 0.00 with B 0.00", ' ', 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        const std::string source = ReadFile(CasePath(c.file));
        ASSERT_EQ(Load(CasePath(c.file)), 1);
        ASSERT_EQ(PDB[0].nbHydrogens, c.hydrogens);
        const std::string first = SaveLayer("first.pdb");
        EXPECT_EQ(KeptFields(first, ' '), KeptFields(source, c.acceptedAlt)) << first;
        Clear();
        ASSERT_EQ(Load(Path("first.pdb")), 1);
        EXPECT_EQ(PDB[0].nbHydrogens, c.hydrogens);
        EXPECT_EQ(SaveLayer("second.pdb"), first);
    }
    // a placed hydrogen beside a read one
    Clear();
    ASSERT_EQ(Load(CasePath("insertion_hydrogens.pdb")), 1);
    AddHydrogen(0, 2, 0, " H  ", 95.0, 57.0, 81.0);
    const std::string text = SaveLayer("placed.pdb");
    EXPECT_NE(text.find(" H   ASN A 211      95.000  57.000  81.000  1.00 99.99\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("HE21 GLN A 210B     96.675  54.002  86.449  0.00  0.00\n"),
              std::string::npos)
        << text;
}

// ---------------------------------------------------------------- merged layers

// Two merges one after the other: the second file holds the CONECT and tag lines of its
// own layers only.
TEST_F(PdbWritingRulesTest, ASecondMergeCarriesNothingOfTheFirst) {
    MakeTinyLayer(); // its haem group has six CONECT bonds
    const std::string a = Path("a.pdb");
    ASSERT_EQ(pdb_Output(0, a.c_str(), 1, 1, 0, 0), 0u);
    EXPECT_NE(ReadFile(a).find("CONECT"), std::string::npos);
    const i16 second = NewLayer("plain");
    AddGroup(
        second, 'G', "GLY", 1, 'A', 0x1,
        {{" N  ", 0, 0, 0}, {" CA ", 1.46, 0, 0}, {" C  ", 2.0, 1.4, 0}, {" O  ", 1.4, 2.45, 0}});
    const std::string b = Path("b.pdb");
    ASSERT_EQ(pdb_Output(second, b.c_str(), 1, 1, 0, 0), 0u);
    const std::string text = ReadFile(b);
    EXPECT_EQ(text.find("CONECT"), std::string::npos) << text;
    EXPECT_EQ(text.find("HEMEXTENDED"), std::string::npos) << text;
    std::size_t flags = 0;
    for (std::size_t p = text.find("ORMEXf"); p != std::string::npos;
         p = text.find("ORMEXf", p + 1))
        ++flags;
    EXPECT_EQ(flags, 1u) << text;
}

// ---------------------------------------------------------------- coordinates

// Coordinates the columns cannot hold (or that are not numbers) are refused with a
// message naming the atom; the file written before stays as it was.
TEST_F(PdbWritingRulesTest, CoordinatesOutsideTheColumnsAreRefused) {
    const f64 nan = std::numeric_limits<f64>::quiet_NaN();
    const f64 inf = std::numeric_limits<f64>::infinity();
    for (const f64 bad : {-1000.0, -999.9996, 10000.0, 9999.99, nan, inf, -inf}) {
        ResetToStartState();
        MakeTinyLayer();
        PDB[0].groups[0]->coords()[1][2] = bad; // CA of ALA 1
        const std::string path = Path("kept.pdb");
        std::ofstream(path, std::ios::trunc) << "HEADER    OLD\nEND\n";
        EXPECT_EQ(pdb_Output(0, path.c_str(), 1, 0, 0, 0), 1u) << bad;
        EXPECT_EQ(ReadFile(path), "HEADER    OLD\nEND\n") << bad;
        ASSERT_EQ(headless::Messages().size(), 1u) << bad;
        const std::string &m = headless::Messages()[0];
        EXPECT_NE(m.find("CA"), std::string::npos) << m;
        EXPECT_NE(m.find("ALA"), std::string::npos) << m;
        EXPECT_NE(m.find("kept.pdb"), std::string::npos) << m;
    }
}

// The widest coordinates that fit are written and come back. An atom without a position
// has no line: the serials after it close up, the CONECT records name the atoms by the
// serials they were written with and never the atom left out, and the bond of the atom after
// it comes back.
TEST_F(PdbWritingRulesTest, CoordinatesAtTheEdgesRoundTripAndUnknownPositionsAreLeftOut) {
    MakeTinyLayer();
    f64 *cb = PDB[0].groups[0]->coords()[4];
    cb[0] = -999.999;
    cb[1] = 9999.98;
    cb[2] = 0.0;
    PDB[0].groups[3]->coords()[5][1] = kUndefinedCoord; // O1 of the haem: unknown
    const std::string text = SaveLayer("edges.pdb");
    EXPECT_NE(text.find(" -999.9999999.980   0.000"), std::string::npos) << text;
    EXPECT_EQ(text.find("9999.999"), std::string::npos) << text;
    EXPECT_EQ(text.find(" O1  HEM"), std::string::npos) << text;
    // The O of GLY 2 has no position either: FE is 12, NA..ND 13..16, O2 takes the serial O1 had.
    EXPECT_NE(text.find("HETATM   17  O2  HEM A 100"), std::string::npos) << text;
    EXPECT_NE(text.find("CONECT   12   13   14   15   16              \n"
                        "CONECT   12   17    "),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("CONECT   12   18"), std::string::npos) << text;
    EXPECT_NE(text.find("HETATM   18  O   HOH A 201"), std::string::npos) << text;
    Clear();
    ASSERT_EQ(Load(Path("edges.pdb")), 1);
    const f64 *read = PDB[0].groups[0]->coords()[4];
    EXPECT_DOUBLE_EQ(read[0], -999.999);
    EXPECT_DOUBLE_EQ(read[1], 9999.98);
    const GroupRecord *haem = PDB[0].groups[3];
    ASSERT_EQ(haem->atomCount, 6);
    ASSERT_STREQ(PDB[0].atoms[3][5].name, " O2 ");
    EXPECT_DOUBLE_EQ(haem->coords()[5][2], 8.0);
    bool feO2 = false;
    for (u32 b = 0; b < haem->bondCount; ++b) {
        const BondRecord &B = haem->bonds[b];
        feO2 = feO2 || (B.partnerGroup == 3 && ((B.atom == 0 && B.partnerAtom == 5) ||
                                                (B.atom == 5 && B.partnerAtom == 0)));
    }
    EXPECT_TRUE(feO2);
}

// ---------------------------------------------------------------- failures

// A save through a temporary file (as the File menu saves) that fails names the file the
// user chose, not the temporary one.
TEST_F(PdbWritingRulesTest, AFailedSaveNamesTheChosenFile) {
    MakeTinyLayer();
    const std::string target = Path("chosen.pdb");
    bool ok = true;
    {
        ScopedFileSizeLimit limit(1000);
        ASSERT_TRUE(limit.Ok());
        ok = ReplaceFileAtomically(target, [](int, const std::string &temp) {
            return pdb_Output(0, temp.c_str(), 1, 0, 0, 0) == 0;
        });
    }
    EXPECT_FALSE(ok);
    ASSERT_EQ(headless::Messages().size(), 1u);
    const std::string &m = headless::Messages()[0];
    EXPECT_NE(m.find(target), std::string::npos) << m;
    EXPECT_EQ(m.find(".ormex-"), std::string::npos) << m;
}

// A layer of a project that cannot be written says which layer and why.
TEST_F(PdbWritingRulesTest, AFailedLayerSaysWhichLayerAndWhy) {
    MakeTinyLayer();
    EXPECT_EQ(pdb_Output(0, Path("no/such/folder/p.pdb").c_str(), 1, 0, 0, 1), 1u);
    ASSERT_EQ(headless::Messages().size(), 1u);
    const std::string &m = headless::Messages()[0];
    EXPECT_NE(m.find("Cannot create file"), std::string::npos) << m;
    EXPECT_NE(m.find("tiny"), std::string::npos) << m;
    EXPECT_NE(m.find("No such file or directory"), std::string::npos) << m;
}

// ---------------------------------------------------------------- large layers
// 1ojx (21,474 atoms, about 1.4 MB of text) is more than the block the writer hands to the
// staged file at a time.

// Columns 13-54 (atom name to z) of the ATOM and HETATM records, in file order.
std::vector<std::string> AtomFields(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ATOM  ", 0) == 0 || line.rfind("HETATM", 0) == 0)
            out.push_back(line.substr(12, 42));
    return out;
}

// A file of CA atoms only loads with every other atom of its residues unknown; saved, it
// holds its CA atoms and nothing else (no atom the layer has no position for), and reopened
// it gives the same layer, record for record.
TEST_F(PdbWritingRulesTest, CaOnlyFileSavesOnlyItsCaAtomsAndReopensRecordForRecord) {
    const std::string source = ReadFile(CasePath("ca_only.pdb"));
    ASSERT_EQ(Load(CasePath("ca_only.pdb")), 1);
    ASSERT_EQ(PDB[0].nbGroups, 8);
    EXPECT_TRUE(IsUndefinedCoord(PDB[0].groups[0]->coords()[0])); // N of LEU 12
    headless::ResetHeadless();
    const std::string first = SaveLayer("first.pdb");
    EXPECT_EQ(first.find("9999.999"), std::string::npos) << first;
    EXPECT_EQ(AtomFields(first), AtomFields(source)) << first;
    // Serials 1..8, without a gap.
    long serial = 0;
    std::istringstream in(first);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ATOM  ", 0) == 0 || line.rfind("TER", 0) == 0) {
            EXPECT_EQ(line.substr(6, 5), FormatSerial(static_cast<u32>(++serial))) << line;
        }
    }
    EXPECT_EQ(serial, 8);
    Clear();
    ASSERT_EQ(Load(Path("first.pdb")), 1);
    ASSERT_EQ(PDB[0].nbGroups, 8);
    for (u32 g = 0; g < 8; ++g)
        for (u32 s = 0; s < PDB[0].groups[g]->atomCount; ++s)
            EXPECT_EQ(IsUndefinedCoord(PDB[0].groups[g]->coords()[s]), s != 1) << g << " " << s;
    EXPECT_EQ(SaveLayer("again.pdb"), first);
}

// Staged files left in `folder`.
std::vector<std::string> StagedFiles(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().find(".ormex-") != std::string::npos)
            names.push_back(e.path().filename().string());
    return names;
}

// Puts the last atom of the last group of layer 0 out of the columns' range: refused last.
void SpoilLastAtom() {
    const LayerRecord &L = PDB[0];
    GroupRecord *G = L.groups[L.nbGroups - 1];
    G->coords()[G->atomCount - 1][0] = 12345.0;
}

// The atom records come out as the entry has them (renumbered), each once and in order,
// followed by the tag records and the end, in one piece.
TEST_F(PdbWritingRulesTest, LargeLayerHasEveryAtomOnceInOrder) {
    LoadLarge();
    const std::string path = Path("big.pdb");
    ASSERT_EQ(pdb_Output(0, path.c_str(), 1, 0, 0, 0), 0u);
    const std::string text = ReadFile(path);
    ASSERT_GT(text.size(), 1u << 20) << "the save must span more than one block";
    // Every atom of the entry, the lone N that ends each of its chains too.
    EXPECT_EQ(AtomFields(text), AtomFields(testing_util::ReadGzipped(std::string(ORMEX_FIXTURES) +
                                                                     "/pdb/1ojx.pdb.gz")));
    // Serials run 1, 2, 3 ... without a gap or a repeat.
    long expected = 1, atoms = 0, ters = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ATOM  ", 0) != 0 && line.rfind("HETATM", 0) != 0 &&
            line.rfind("TER", 0) != 0)
            continue;
        ASSERT_EQ(FormatSerial(static_cast<u32>(expected)), line.substr(6, 5)) << line;
        ++expected;
        ++atoms;
        ters += line.rfind("TER", 0) == 0;
    }
    EXPECT_EQ(atoms - ters, 21474);
    // One end record, last.
    EXPECT_EQ(text.find("\nEND\n"), text.size() - 5);
    // Saved again from what was read back: the same text.
    const std::string again = Path("again.pdb");
    Clear();
    ASSERT_EQ(Load(path), 1);
    ASSERT_EQ(pdb_Output(0, again.c_str(), 1, 0, 0, 0), 0u);
    EXPECT_EQ(ReadFile(again), text);
}

// An atom refused after a megabyte of the layer was staged: the file keeps its text and no
// staged file is left beside it.
TEST_F(PdbWritingRulesTest, LargeLayerRefusedAfterSomeBlocksLeavesTheFile) {
    LoadLarge();
    SpoilLastAtom();
    const std::string path = Path("kept.pdb");
    std::ofstream(path, std::ios::trunc) << "HEADER    OLD\nEND\n";
    EXPECT_EQ(pdb_Output(0, path.c_str(), 1, 0, 0, 0), 1u);
    EXPECT_EQ(ReadFile(path), "HEADER    OLD\nEND\n");
    EXPECT_TRUE(StagedFiles(dir_).empty());
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_NE(headless::Messages()[0].find("12345"), std::string::npos) << headless::Messages()[0];
}

// In a project saved as one batch, a refused layer adds nothing to the batch's file: the
// committed file holds the other layer alone, as a save of that layer by itself gives it.
TEST_F(PdbWritingRulesTest, LargeLayerRefusedAddsNothingToABatch) {
    LoadLarge();
    ASSERT_EQ(Load(std::string(ORMEX_FIXTURES) + "/pdb/3nzl.pdb.gz"), 1);
    ASSERT_EQ(nbLayer, 1);
    const std::string alone = Path("alone.pdb");
    ASSERT_EQ(pdb_Output(1, alone.c_str(), 1, 0, 0, 1), 0u);
    SpoilLastAtom();
    const std::string target = Path("batch.pdb");
    BeginPdbOutputBatch(target.c_str());
    EXPECT_EQ(pdb_Output(1, target.c_str(), 1, 0, 0, 1), 0u);
    EXPECT_EQ(pdb_Output(0, target.c_str(), 1, 0, 0, 1), 1u);
    ASSERT_TRUE(EndPdbOutputBatch(true));
    EXPECT_EQ(ReadFile(target), ReadFile(alone));
}

// A write that fails once blocks are being staged (the disk full) is reported, and the file
// keeps its text.
TEST_F(PdbWritingRulesTest, LargeLayerWriteFailingMidwayLeavesTheFile) {
    LoadLarge();
    const std::string path = Path("full.pdb");
    std::ofstream(path, std::ios::trunc) << "HEADER    OLD\nEND\n";
    u32 answer = 0;
    {
        ScopedFileSizeLimit limit(300000);
        ASSERT_TRUE(limit.Ok());
        answer = pdb_Output(0, path.c_str(), 1, 0, 0, 0);
    }
    EXPECT_EQ(answer, 1u);
    EXPECT_EQ(ReadFile(path), "HEADER    OLD\nEND\n");
    EXPECT_TRUE(StagedFiles(dir_).empty());
    ASSERT_EQ(headless::Messages().size(), 1u);
    const std::string &m = headless::Messages()[0];
    EXPECT_NE(m.find("Cannot write file"), std::string::npos) << m;
    EXPECT_NE(m.find("File too large"), std::string::npos) << m;
}

} // namespace
} // namespace ormex
