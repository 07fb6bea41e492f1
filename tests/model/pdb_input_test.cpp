// The loading driver: whole files into layers, models, messages, damaged input, the layer
// limit, and a golden dump of a small hand-made entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <filesystem>

#include "core/fileutil.h"
#include "core/folders.h"
#include "model/hbond.h"
#include "model/pdb_in.h"
#include "model/pdb_reader.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "pdb_dump.h"
#include "pdb_load_fixture.h"
#include "settings/settings.h"

namespace ormex {
namespace {

using testing_util::AtomLine;

class InputTest : public testing_util::LoadTest {};

std::string Gly(int serial, int n, f64 x0, char chain = 'A') {
    return AtomLine("ATOM", serial, " N  ", "GLY", chain, n, x0, 0, 0) +
           AtomLine("ATOM", serial + 1, " CA ", "GLY", chain, n, x0 + 1.45, 0, 0) +
           AtomLine("ATOM", serial + 2, " C  ", "GLY", chain, n, x0 + 2.0, 1.4, 0) +
           AtomLine("ATOM", serial + 3, " O  ", "GLY", chain, n, x0 + 1.4, 2.45, 0);
}

TEST_F(InputTest, GoldenDumpOfASmallEntry) {
    gShowConnectAlert = 1;
    const auto temp =
        std::filesystem::temp_directory_path() / ("ormex_temp_" + std::to_string(::getpid()));
    std::filesystem::create_directories(temp);
    gTempParID = kFolderTemp;
    SetFolderPath(gTempParID, temp.string().c_str());
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/mini.pdb";
    ASSERT_EQ(LoadPdbLayers(path.c_str(), log_, 0), 1);
    EXPECT_TRUE(testing_util::MatchesGolden(testing_util::DumpLayer(0), "mini_layer.txt"));
    EXPECT_TRUE(testing_util::MatchesGolden(Log(), "mini_log.txt"));
    // The header records went to the layer's header file.
    ASSERT_GT(PDB[0].headerNumber, 0);
    char header[kPathMax];
    SetFilePathInLocal(header, gTempParID,
                       ("header" + std::to_string(PDB[0].headerNumber) + ".txt").c_str());
    EXPECT_EQ(testing_util::ReadFile(header),
              "HEADER    TEST STRUCTURE                          14-DEC-26   0XXX\n"
              "TITLE     A HAND-MADE STRUCTURE FOR THE LOADER TESTS\n"
              "SOURCE    MOL_ID: 1;\n"
              "SOURCE   2 ORGANISM_SCIENTIFIC: HOMO SAPIENS;\n");
    std::remove(header);
}

TEST_F(InputTest, GoldenLogOfADamagedEntry) {
    gShowFail2ConnectAlert = 1;
    gShowConnectAlert = 1;
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/logged.pdb";
    ASSERT_EQ(LoadPdbLayers(path.c_str(), log_, 0), 1);
    EXPECT_TRUE(testing_util::MatchesGolden(testing_util::DumpLayer(0), "logged_layer.txt"));
    EXPECT_TRUE(testing_util::MatchesGolden(Log(), "logged_log.txt"));
    EXPECT_TRUE(Shown("logged : some HETATM CONNECT requests were ignored (probably linked to a "
                      "solvent molecule). "
                      "Number of connection(s) ignored: "));
    EXPECT_TRUE(Shown("logged : some amino acids sidechain atoms are missing."));
}

TEST_F(InputTest, ModelsBecomeLayersAndLaterOnesInheritTheTaxon) {
    gShowTreatedAsHETATMAlert = 1;
    std::string text = "SOURCE   2 ORGANISM_COMMON: MOUSE;\nMODEL        1\n" + Gly(1, 1, 0) +
                       AtomLine("ATOM", 5, " C1 ", "XYZ", 'A', 2, 9, 9, 9) + "ENDMDL\n";
    for (int m = 2; m <= 3; ++m)
        text += "MODEL        " + std::to_string(m) + "\n" + Gly(1, 1, m) +
                AtomLine("ATOM", 5, " C1 ", "XYZ", 'A', 2, 9, 9, 9) + "ENDMDL\n";
    text += "END\n";
    ASSERT_EQ(Load(text, "nmr.pdb"), 3);
    EXPECT_EQ(gNbNMR2Load, 3);
    for (int l = 0; l < 3; ++l) {
        EXPECT_EQ(PDB[l].taxon, 10090) << l;
        EXPECT_STREQ(PDB[l].name, "nmr");
        EXPECT_EQ(PDB[l].nbGroups, 2);
        EXPECT_DOUBLE_EQ(PDB[l].groups[0]->coords()[0][0], l == 0 ? 0.0 : l + 1.0);
        EXPECT_EQ(PDB[l].flags & 0x460003u, 0x460003u);
    }
    // The unknown-residue note is shown for the first model only.
    int notes = 0;
    for (const std::string &m : headless::Messages())
        if (m.find("treated as HETATM") != std::string::npos) ++notes;
    EXPECT_EQ(notes, 1);
}

TEST_F(InputTest, ConsecutiveAminoAcidsAreLinkedWhenClose) {
    // C of residue 1 at x = 2.0; N of residue 2 at 3.33 (1.33 apart), residue 3's N 2.5 from
    // residue 2's C, and residue 4 in another chain.
    std::string text =
        Gly(1, 1, 0) + Gly(5, 2, 3.33) + Gly(9, 3, 5.33 + 2.5) + Gly(13, 4, 10.33, 'B');
    ASSERT_EQ(Load(text), 1);
    const LayerRecord &L = PDB[0];
    ASSERT_EQ(L.nbGroups, 4);
    EXPECT_EQ(L.groups[0]->flags & 0x180u, 0x100u);
    EXPECT_EQ(L.groups[1]->flags & 0x180u, 0x80u);
    EXPECT_EQ(L.groups[2]->flags & 0x180u, 0u);
    EXPECT_EQ(L.groups[3]->flags & 0x180u, 0u);
}

TEST_F(InputTest, HydrogensGetTheirParentAtoms) {
    gShowConnectAlert = 1;
    std::string text = Gly(1, 1, 0) + AtomLine("ATOM", 5, " H  ", "GLY", 'A', 1, -0.9, -0.5, 0) +
                       AtomLine("ATOM", 6, " HA2", "GLY", 'A', 1, 1.45, 0, 0) + // on the CA itself
                       AtomLine("ATOM", 7, " HA3", "GLY", 'A', 1, 1.45, -1.0, 0.3);
    ASSERT_EQ(Load(text), 1);
    const LayerRecord &L = PDB[0];
    ASSERT_EQ(L.nbHydrogens, 3);
    EXPECT_EQ(L.hydrogenCapacity, 3u); // trimmed
    EXPECT_EQ(L.hydrogens[0].parentAtom, 0);
    EXPECT_EQ(L.hydrogens[2].parentAtom, 1);
    // A hydrogen exactly on a heavy atom is not attached to it: the nearest other atom
    // within 2.0 A is the N (1.45 away).
    EXPECT_EQ(L.hydrogens[1].parentAtom, 0);
    EXPECT_FALSE(Shown("some Hydrogen atoms could not be connected"));
    // Far from every atom: parent 0 and the note.
    ResetAllGlobals();
    gShowConnectAlert = 1;
    ASSERT_EQ(Load(Gly(1, 1, 0) + AtomLine("ATOM", 5, " H  ", "GLY", 'A', 1, 20, 20, 20)), 1);
    EXPECT_TRUE(Shown("Warning: some Hydrogen atoms could not be connected."));
}

TEST_F(InputTest, DamagedFilesLeaveTheLoadedLayersAlone) {
    ASSERT_EQ(Load(Gly(1, 1, 0) + Gly(5, 2, 3.33)), 1);
    const std::string before = testing_util::DumpLayer(0);
    struct Case {
        const char *what;
        std::string text;
        bool question; // the "File Ignored" question comes
    };
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 131 + 7) & 0xFF);
    const Case cases[] = {
        {"empty file", "", true},
        {"binary file", binary, true},
        {"only header records", "HEADER    NOTHING\nREMARK   1\nEND\n", true},
        {"letters in number columns", "ATOM      1  N   GLY A   1      ab.cde  1.000   2.000\n",
         true},
    };
    for (const Case &c : cases) {
        if (c.question) headless::AnswerAlert(2); // do not open it as text
        EXPECT_EQ(Load(c.text, "bad.pdb"), 0) << c.what;
        EXPECT_EQ(nbLayer, 0) << c.what;
        EXPECT_EQ(testing_util::DumpLayer(0), before) << c.what;
        EXPECT_EQ(PDB[1].groups, nullptr) << c.what;
    }
    // A file that ends inside a residue keeps what it read.
    std::string cut = Gly(1, 1, 0);
    cut.resize(cut.size() - 30);
    EXPECT_EQ(Load(cut, "cut.pdb"), 1);
    EXPECT_EQ(PDB[1].nbGroups, 1);
    EXPECT_EQ(testing_util::DumpLayer(0), before);
    // A missing file.
    EXPECT_EQ(LoadPdbLayers("/nonexistent/file.pdb", log_, 0), 0);
    EXPECT_TRUE(Shown("Cannot open file: /nonexistent/file.pdb"));
    EXPECT_EQ(nbLayer, 1);
}

TEST_F(InputTest, TheLayerTableHolds128Layers) {
    const std::string path = testing_util::WriteTemp("one.pdb", Gly(1, 1, 0));
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(LoadPdbLayers(path.c_str(), nullptr, 0), 1) << i;
    EXPECT_EQ(nbLayer, 127);
    EXPECT_EQ(LoadPdbLayers(path.c_str(), nullptr, 0), 0);
    EXPECT_EQ(nbLayer, 127);
    EXPECT_TRUE(Shown("Cannot load another layer: 128 layers are loaded already."));
    EXPECT_EQ(PDB[127].nbGroups, 1);
}

TEST_F(InputTest, CompressedEntryLoads) {
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    ASSERT_EQ(LoadPdbLayers(path.c_str(), log_, 0), 1);
    const LayerRecord &L = PDB[0];
    EXPECT_STREQ(L.name, "1ubi");
    // 76 residues (waters skipped) and the C-terminal OXT.
    EXPECT_EQ(L.nbGroups, 77);
    EXPECT_STREQ(L.groups[0]->name, "MET");
    EXPECT_TRUE(L.groups[76]->flags & kGroupOXT);
    EXPECT_EQ(L.taxon, 9606);
    EXPECT_NEAR(L.cell[0], 50.84, 1e-9);
    // Every peptide bond of the chain is linked.
    for (u32 g = 0; g + 1 < 76; ++g)
        EXPECT_TRUE(L.groups[g]->flags & kGroupBondedNext) << g;
    EXPECT_GT(DetectHbond(0), 50u);
}

// An entry of more than a mebibyte is read into room made for its groups beforehand (on huge
// pages where there are any); the same entry as the one model of a file of models is read
// without. Both layers are the same, group for group and atom for atom.
TEST_F(InputTest, ALargeEntryReadsTheSameIntoRoomMadeForItsGroups) {
    const std::string command = "gzip -dc '" + std::string(ORMEX_FIXTURES) + "/pdb/1ojx.pdb.gz'";
    std::unique_ptr<FILE, int (*)(FILE *)> in(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(in);
    std::string text;
    char block[65536];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, in.get())) > 0;)
        text.append(block, n);
    ASSERT_GT(text.size(), std::size_t{1} << 20);
    ASSERT_EQ(text.find("\nMODEL"), std::string::npos);
    ASSERT_EQ(Load(text, "entry.pdb"), 1);
    const std::string withRoom = testing_util::DumpLayer(0);
    ASSERT_EQ(Load("MODEL        1\n" + text, "entry.pdb"), 1);
    const std::string without = testing_util::DumpLayer(1);
    EXPECT_GT(PDB[0].nbGroups, 2000u);
    EXPECT_EQ(withRoom.size(), without.size());
    EXPECT_TRUE(withRoom == without); // (not printed: two dumps of 21,474 atoms)
}

TEST_F(InputTest, ModifiedAndNucleicEntries) {
    for (const char *entry : {"2hhb", "133d", "1hpv"}) {
        ResetAllGlobals();
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/" + entry + ".pdb.gz";
        ASSERT_EQ(LoadPdbLayers(path.c_str(), nullptr, 0), 1) << entry;
        u32 hetero = 0, bonded = 0;
        for (u32 g = 0; g < PDB[0].nbGroups; ++g)
            if (PDB[0].groups[g]->kind == kKindHetero) {
                ++hetero;
                if (PDB[0].groups[g]->bondCount) ++bonded;
            }
        if (std::strcmp(entry, "2hhb") == 0) {
            EXPECT_EQ(hetero, 6u); // four haems and two phosphates (of one atom each)
            EXPECT_EQ(bonded, 4u);
        }
        if (std::strcmp(entry, "133d") == 0) {
            // Ten nucleotides and two modified ones (C34) read as hetero groups.
            EXPECT_EQ(PDB[0].nbGroups, 12u);
            EXPECT_EQ(hetero, 2u);
            u32 linked = 0;
            for (u32 g = 0; g + 1 < PDB[0].nbGroups; ++g)
                if (PDB[0].groups[g]->flags & kGroupBondedNext) ++linked;
            EXPECT_GE(linked, 6u);
        }
    }
}

} // namespace
} // namespace ormex

namespace ormex {
namespace {

class LimitTest : public testing_util::LoadTest {};

TEST_F(LimitTest, GroupCountStopsAtTheSixteenBitLimit) {
    std::string text;
    text.reserve(66000 * 81);
    for (int i = 0; i < 66000; ++i)
        text += AtomLine("HETATM", i % 100000, "NA  ", " NA", static_cast<char>('A' + i % 26),
                         i % 10000, (i % 100) * 3.0, ((i / 100) % 100) * 3.0, (i / 10000) * 3.0);
    ASSERT_EQ(Load(text, "ions.pdb"), 1);
    EXPECT_EQ(PDB[0].nbGroups, 65533);
    EXPECT_TRUE(Shown("ions : too many groups in one layer (65533 at most): the rest of the file "
                      "was not loaded"));
}

// More hydrogens than a 16-bit count holds: every one loads, is saved and loads back.
TEST_F(LimitTest, EveryHydrogenOfALargeFileLoadsAndSavesBack) {
    std::string text;
    const int groups = 33000; // 66000 hydrogens
    text.reserve(groups * 3 * 81);
    for (int i = 0; i < groups; ++i) {
        const char chain = static_cast<char>('A' + i % 26);
        const f64 x = (i % 100) * 4.0, y = ((i / 100) % 100) * 4.0, z = (i / 10000) * 4.0;
        text += AtomLine("HETATM", 1, " C1 ", "MET", chain, i % 10000, x, y, z) +
                AtomLine("HETATM", 2, " H1 ", "MET", chain, i % 10000, x + 1.0, y, z) +
                AtomLine("HETATM", 3, " H2 ", "MET", chain, i % 10000, x, y + 1.0, z);
    }
    ASSERT_EQ(Load(text, "many.pdb"), 1);
    {
        const LayerRecord &L = PDB[0];
        EXPECT_EQ(L.nbGroups, groups);
        ASSERT_EQ(L.nbHydrogens, 2u * groups);
        for (u32 g = 0; g < L.nbGroups; ++g)
            ASSERT_EQ(L.groups[g]->atomCount, 3) << g;
        // The last hydrogen of the file is the last entry, on the last group.
        const HydrogenRecord &last = L.hydrogens[L.nbHydrogens - 1];
        EXPECT_EQ(last.group, groups - 1);
        EXPECT_EQ(std::string(last.name, 4), " H2 ");
        EXPECT_DOUBLE_EQ(last.y, ((groups - 1) / 100 % 100) * 4.0 + 1.0);
    }
    EXPECT_FALSE(Shown("not enough memory to load all Hydrogens"));

    // Saved and loaded again: the same hydrogens, in the same order.
    const auto dir =
        std::filesystem::temp_directory_path() / ("ormex_manyh_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string saved = (dir / "many_saved.pdb").string();
    ASSERT_EQ(pdb_Output(0, saved.c_str(), 1, 0, 0, 0), 0u);
    std::vector<HydrogenRecord> before(PDB[0].hydrogens, PDB[0].hydrogens + PDB[0].nbHydrogens);
    std::ifstream in(saved, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    ASSERT_EQ(Load(written, "many_saved.pdb"), 1);
    const LayerRecord &R = PDB[nbLayer];
    ASSERT_EQ(R.nbHydrogens, before.size());
    for (u32 k = 0; k < R.nbHydrogens; ++k) {
        ASSERT_EQ(R.hydrogens[k].group, before[k].group) << k;
        ASSERT_EQ(std::string(R.hydrogens[k].name, 4), std::string(before[k].name, 4)) << k;
        ASSERT_DOUBLE_EQ(R.hydrogens[k].x, before[k].x) << k;
        ASSERT_DOUBLE_EQ(R.hydrogens[k].y, before[k].y) << k;
        ASSERT_DOUBLE_EQ(R.hydrogens[k].z, before[k].z) << k;
    }
    std::filesystem::remove_all(dir);
}

TEST(LayerNames, FromThePathOfTheFile) {
    const struct {
        const char *path;
        const char *name;
    } cases[] = {
        {"/x/1abc.pdb.gz", "1abc"},
        {"/x/model.ent", "model"},
        {"/x/MODEL.PDB.GZ", "MODEL"},
        {"noext", "noext"},
        {"/x/two.models.pdb", "two.models"}, // only the last extension goes
        {"/x/1abc.pdb1", "1abc.pdb1"},       // an extension of four letters stays
        {"/x/a.b", "a.b"},
        {"/x/.pdb", ".pdb"}, // nothing would be left
        {"/x/abcdefghijklmnopqrstuvwxyz0123456789.pdb", "abcdefghijklmnopqrstuvwxyz01234"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LayerNameFromPath(c.path), c.name) << c.path;
}

} // namespace
} // namespace ormex
