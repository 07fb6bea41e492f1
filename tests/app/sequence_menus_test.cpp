// The menu items that open sequences and compounds: Edit > Paste > Raw Sequence To Model,
// the modelling-server menu's raw-sequence loads, File > Open MOL (SDF) File and its recent
// file; and a whole headless run that opens and saves them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "align/columns.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/opening.h"
#include "app/recent.h"
#include "app_fixtures.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "platform/platform.h"
#include "render/graphic_window.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string &name) {
    return std::string(ORMEX_FIXTURES) + "/" + name;
}

std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Shown(const std::string &part) {
    for (const std::string &m : headless::Messages())
        if (m.find(part) != std::string::npos) return true;
    return false;
}

u32 Choice(i16 menu, i16 item) {
    return (static_cast<u32>(static_cast<u16>(menu)) << 16) | static_cast<u16>(item);
}

std::string Letters(i16 layer) {
    std::string s;
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g)
        s += static_cast<char>(PDB[layer].groups[g]->kind);
    return s;
}

class SequenceMenusTest : public FolderMenuTest {
  protected:
    SequenceMenusTest() : FolderMenuTest("seqmenus") {}
    void SetUp() override {
        FolderMenuTest::SetUp();
        ClearMenuCommands();
        RegisterFrameMenuCommands();
        BuildMenuBar();
    }
};

TEST_F(SequenceMenusTest, PasteLoadsTheClipboardAsARawSequence) {
    struct Case {
        const char *clipboard;
        int answer;       // answer to the question (0: no question expected)
        const char *name; // layer name; null: nothing loaded
        const char *letters;
        const char *scrap; // the file written
    };
    const Case cases[] = {
        {"mkv AW", 1, "rawseq", "MKVAW", ">rawseq\nmkv AW\n"},
        {">p1 (human)\nMKV", 0, "p1", "MKV", ">p1 (human)\nMKV\n"},
        {"MKV", 2, nullptr, nullptr, nullptr},
        {"", 0, nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        DisposeAll();
        fs::remove(dir_ + "/temp/scrap.txt");
        SetClipboardText(c.clipboard);
        if (c.answer) headless::AnswerAlert(static_cast<i16>(c.answer));
        DoMenuCommand(Choice(kMenuPaste, 1));
        EXPECT_TRUE(headless::PendingAnswers().empty()) << c.clipboard;
        if (!c.name) {
            EXPECT_EQ(nbLayer, -1) << c.clipboard;
            EXPECT_FALSE(fs::exists(dir_ + "/temp/scrap.txt")) << c.clipboard;
            continue;
        }
        ASSERT_EQ(nbLayer, 0) << c.clipboard;
        EXPECT_STREQ(PDB[0].name, c.name);
        EXPECT_EQ(Letters(0), c.letters);
        EXPECT_TRUE(PDB[0].flags & kLayerRawSequence);
        EXPECT_EQ(ReadFile(dir_ + "/temp/scrap.txt"), c.scrap);
    }
}

TEST_F(SequenceMenusTest, OneRawSequenceAtATime) {
    SetClipboardText(">a\nMKV\n");
    DoMenuCommand(Choice(kMenuPaste, 1));
    ASSERT_EQ(nbLayer, 0);
    DoMenuCommand(Choice(kMenuPaste, 1));
    EXPECT_EQ(nbLayer, 0);
    EXPECT_TRUE(Shown(
        "It is not possible to have more than one raw sequence at the same time. Please, move the "
        "current raw sequence  down into the model section"));
    DoMenuCommand(Choice(kMenuKeldaModel, 1));
    DoMenuCommand(Choice(kMenuKeldaModel, 2));
    EXPECT_EQ(nbLayer, 0);
    EXPECT_TRUE(Shown("Sorry, you can't load more than one raw seq at the same time"));
    EXPECT_TRUE(headless::PendingAnswers().empty());
}

TEST_F(SequenceMenusTest, NucleotideItemTranslatesWithoutAsking) {
    const std::string path = dir_ + "/cds.fasta";
    std::ofstream(path) << ">cds1\nGAATGCTAAAGTGAGCCTAAGGT\n";
    headless::AnswerOpenFile(path);
    DoMenuCommand(Choice(kMenuKeldaModel, 2));
    ASSERT_EQ(nbLayer, 0);
    EXPECT_EQ(Letters(0), "NAKVSLR");
    EXPECT_EQ(PDB[0].groups[0]->codon, 40);
    EXPECT_EQ(gRecentFiles[0].kind, 'D');
    EXPECT_EQ(gLoadRawSeqFlag, 0);
}

int Count(const std::string &part) {
    int n = 0;
    for (const std::string &m : headless::Messages())
        if (m.find(part) != std::string::npos) ++n;
    return n;
}

// The recent-files entry of a file records what it was read as, whatever the item that opened
// it asked for; reopening the newest entry from the File menu reads it the same way: a FASTA
// file of DNA taken as DNA is translated again without the question.
TEST_F(SequenceMenusTest, TheRecentKindIsWhatWasRead) {
    const std::string dna = dir_ + "/cds.fasta";
    std::ofstream(dna) << ">cds1\nGAATGCTAAAGTGAGCCTAAGGT\n";
    const std::string protein = Fixture("sequences/seq1.fasta");
    const std::string flat = Fixture("sequences/ubiquitin.txt");
    const std::string structure = Fixture("pdb/1ubi.pdb.gz");
    const char *const kQuestion = "Treat as DNA?";
    struct Case {
        const char *what;
        std::string path;
        i16 menu, item;
        int answer;       // answer to the DNA question (0: none asked)
        char kind;        // the kind recorded
        int reopenAnswer; // the question on reopening (0: none asked)
    };
    const Case cases[] = {
        {"protein FASTA, File > Open", protein, kMenuFile, kFileOpenPDB, 0, 'r', 0},
        {"DNA FASTA taken as DNA", dna, kMenuFile, kFileOpenPDB, 1, 'D', 0},
        // Read as protein, it is reopened as protein, and the reader asks again.
        {"DNA FASTA taken as protein", dna, kMenuFile, kFileOpenPDB, 2, 'r', 2},
        {"flat-file entry", flat, kMenuFile, kFileOpenPDB, 0, 'r', 0},
        {"structure", structure, kMenuFile, kFileOpenPDB, 0, 'P', 0},
        {"structure asked for as a raw sequence", structure, kMenuKeldaModel, 1, 0, 'P', 0},
        {"DNA FASTA asked for as nucleotides", dna, kMenuKeldaModel, 2, 0, 'D', 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DisposeAll();
        InitRecentFiles();
        fs::remove(dir_ + "/usrstuff/recfiles.ini");
        headless::AnswerOpenFile(c.path);
        if (c.answer) headless::AnswerAlert(static_cast<i16>(c.answer));
        const int asked = Count(kQuestion);
        UpdateMenus();
        DoMenuCommand(Choice(c.menu, c.item));
        ASSERT_EQ(nbLayer, 0);
        EXPECT_EQ(Count(kQuestion) - asked, c.answer ? 1 : 0);
        EXPECT_EQ(gRecentFiles[0].kind, c.kind);
        EXPECT_STREQ(gRecentFiles[0].path, c.path.c_str());
        const std::string letters = Letters(0);
        // Reopened from the File menu: a second layer read as the first was.
        if (c.reopenAnswer) headless::AnswerAlert(static_cast<i16>(c.reopenAnswer));
        UpdateMenus();
        DoMenuCommand(Choice(kMenuFile, kFileFirstRecent));
        ASSERT_EQ(nbLayer, 1);
        EXPECT_EQ(Count(kQuestion) - asked, (c.answer ? 1 : 0) + (c.reopenAnswer ? 1 : 0));
        EXPECT_EQ(Letters(1), letters);
        EXPECT_EQ(gRecentFiles[0].kind, c.kind) << "reopening never changes the list";
        EXPECT_EQ(gRecentFiles[1].kind, '-');
        EXPECT_TRUE(headless::PendingAnswers().empty());
    }
}

// A nucleotide file read as nucleotides (as a recent file of that kind reopens, or the
// script's dna open) while a raw sequence is loaded: the new layer is the raw sequence, the
// older one an ordinary layer (one raw sequence at a time).
TEST_F(SequenceMenusTest, NucleotidesReadAgainKeepOneRawSequence) {
    const std::string dna = dir_ + "/cds.fasta";
    std::ofstream(dna) << ">cds1\nGAATGCTAAAGTGAGCCTAAGGT\n";
    for (i16 layer = 0; layer < 2; ++layer) {
        ASSERT_EQ(OpenDocumentFile(dna, 1, 2), 0u);
        ASSERT_EQ(nbLayer, layer);
        EXPECT_EQ(Letters(layer), "NAKVSLR");
    }
    EXPECT_FALSE(PDB[0].flags & kLayerRawSequence);
    EXPECT_TRUE(PDB[1].flags & kLayerRawSequence);
    EXPECT_EQ(FindRawSequenceLayer(), 1);
}

// A file of three nucleotide sequences read as nucleotides, by File > Open answered "DNA"
// and as the script's dna open reads it: three ordinary layers, none of them the raw
// sequence, and File > Save > All Layers marks none of them 'r' in its name record.
TEST_F(SequenceMenusTest, SeveralNucleotideSequencesGiveOrdinaryLayers) {
    const std::string dna = Fixture("sequences/three_cds.fasta");
    const std::string project = dir_ + "/project.pdb";
    const std::function<void()> roads[] = {
        [&] {
            headless::AnswerOpenFile(dna);
            headless::AnswerAlert(1); // "Treat as DNA?" yes
            DoMenuCommand(Choice(kMenuFile, kFileOpenPDB));
        },
        [&] { ASSERT_EQ(OpenDocumentFile(dna, 1, 2), 0u); },
    };
    for (const auto &road : roads) {
        DisposeAll();
        road();
        ASSERT_EQ(nbLayer, 2);
        EXPECT_EQ(FindRawSequenceLayer(), -1);
        EXPECT_TRUE(headless::PendingAnswers().empty());
        fs::remove(project);
        headless::AnswerSaveFile(project);
        UpdateMenus();
        DoMenuCommand(Choice(kMenuSave, 2));
        std::vector<std::string> names;
        std::istringstream in(ReadFile(project));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("ORMEXn", 0) == 0) names.push_back(line);
        EXPECT_EQ(names,
                  (std::vector<std::string>{"ORMEXn    cdsA", "ORMEXn    cdsB", "ORMEXn    cdsC"}));
    }
}

// File > Open of a file of three sequences, one of them empty (a header alone) first, in the
// middle or last, read as protein and as nucleotides: the empty one is left out with a note
// naming it, the other two load, the windows of a first load open and the recent files record
// the file (an empty first or middle sequence stopped the load there with the question to
// open the file as text; an empty last one made the load fail: no window and no recent entry,
// though the layers before it stayed).
TEST_F(SequenceMenusTest, FileOpenLeavesOutAnEmptySequenceAndLoadsTheOthers) {
    const std::string dna1 = "GAATGCTAAAGTGAGCCTAAGGT", dna2 = "GCCGTCTAGAGTAGATTAACAGAT";
    const std::string path = dir_ + "/with_empty.fasta";
    const char *const kQuestion = "Treat as DNA?";
    const struct {
        const char *what;
        std::string s1, s2;
        int answer; // to the DNA question (0: none asked)
        char kind;  // the recent-files entry
        const char *l1, *l2;
        const char *note;
    } ways[] = {
        {"protein", "MKVLAW", "PEPTIDE", 0, 'r', "MKVLAW", "PEPTIDE",
         "e: the sequence has no residue (gaps are not residues). The sequence was left out."},
        {"DNA taken as DNA", dna1, dna2, 1, 'D', "NAKVSLR", "PSRVD",
         "e: the nucleotide sequence has no codon to translate"},
    };
    for (const auto &way : ways) {
        for (int at = 0; at < 3; ++at) {
            const std::string what =
                std::string(way.what) + ", empty sequence " + std::to_string(at + 1);
            SCOPED_TRACE(what);
            DisposeAll();
            if (GraphicWind.window) KillGraphicWindow();
            InitRecentFiles();
            fs::remove(dir_ + "/usrstuff/recfiles.ini");
            std::vector<std::string> entries = {">s1\n" + way.s1 + "\n", ">s2\n" + way.s2 + "\n"};
            entries.insert(entries.begin() + at, ">e\n");
            {
                std::ofstream out(path);
                for (const std::string &e : entries)
                    out << e;
            }
            const int asked = Count(kQuestion), notes = Count(way.note);
            const int ignored = Count("File Ignored");
            headless::AnswerOpenFile(path);
            if (way.answer) headless::AnswerAlert(static_cast<i16>(way.answer));
            UpdateMenus();
            DoMenuCommand(Choice(kMenuFile, kFileOpenPDB));
            ASSERT_EQ(nbLayer, 1);
            EXPECT_STREQ(PDB[0].name, "s1");
            EXPECT_STREQ(PDB[1].name, "s2");
            EXPECT_EQ(Letters(0), way.l1);
            EXPECT_EQ(Letters(1), way.l2);
            EXPECT_EQ(Count(kQuestion) - asked, way.answer ? 1 : 0);
            EXPECT_EQ(Count(way.note) - notes, 1);
            EXPECT_EQ(Count("File Ignored"), ignored);
            EXPECT_NE(GraphicWind.window, nullptr);
            EXPECT_EQ(gRecentFiles[0].kind, way.kind);
            EXPECT_STREQ(gRecentFiles[0].path, path.c_str());
            EXPECT_TRUE(headless::Failures().empty())
                << (headless::Failures().empty() ? "" : headless::Failures()[0]);
            EXPECT_TRUE(headless::PendingAnswers().empty());
            headless::ClearFailures();
        }
    }
}

TEST_F(SequenceMenusTest, OpenMolItemAndItsRecentFile) {
    headless::AnswerOpenFile(Fixture("compounds/three.sdf"));
    DoMenuCommand(Choice(kMenuFile, 3));
    ASSERT_EQ(nbLayer, 0);
    EXPECT_STREQ(PDB[0].name, "three");
    EXPECT_EQ(PDB[0].nbGroups, 3);
    EXPECT_TRUE(PDB[0].flags & kLayerCompoundLibrary);
    EXPECT_NE(GraphicWind.window, nullptr);
    EXPECT_EQ(gRecentFiles[0].kind, 'm');
    EXPECT_STREQ(gRecentFiles[0].path, Fixture("compounds/three.sdf").c_str());
    // Reopened from the recent files: a second layer, the list unchanged.
    DoMenuCommand(Choice(kMenuFile, kFileFirstRecent));
    ASSERT_EQ(nbLayer, 1);
    EXPECT_EQ(PDB[1].nbGroups, 3);
    EXPECT_EQ(gRecentFiles[1].kind, '-');
}

TEST_F(SequenceMenusTest, OpenMolRefusesWhenNoLayerIsFreeAndWhenNothingReads) {
    const std::string bad = dir_ + "/bad.sdf";
    std::ofstream(bad) << "not a compound\n";
    std::snprintf(gPathAndFilename, kPathMax, "%s", bad.c_str());
    EXPECT_EQ(DoOpenMol(), 1u);
    EXPECT_EQ(nbLayer, -1);
    EXPECT_EQ(GraphicWind.window, nullptr);
    EXPECT_TRUE(
        Shown("bad.sdf: record 1 (not a compo): the file ends before the record's counts line"));
    nbLayer = kMaxLayers - 1;
    std::snprintf(gPathAndFilename, kPathMax, "%s", Fixture("compounds/three.sdf").c_str());
    EXPECT_EQ(DoOpenMol(), 1u);
    EXPECT_EQ(nbLayer, kMaxLayers - 1);
    EXPECT_TRUE(Shown("Cannot load another layer: 128 layers are loaded already."));
    nbLayer = -1;
}

class SequenceReplayTest : public InstallationTest {
  protected:
    SequenceReplayTest() : InstallationTest("seq-replay") {}
};

// The whole program on a replay: a two-entry FASTA through the modelling-server menu, an SD
// file through File > Open MOL (SDF) File, then the project saved and Quit.
TEST_F(SequenceReplayTest, OpensSequencesAndCompoundsAndSavesThem) {
    const fs::path project = app_ / "project.pdb";
    const fs::path replay = app_ / "session.txt";
    std::ofstream(replay) << "menu 134 1\n"
                             "answer open \""
                          << Fixture("sequences/two_entries.fasta")
                          << "\"\n"
                             "wait 5\n"
                             "menu 129 3\n"
                             "answer open \""
                          << Fixture("compounds/three.sdf")
                          << "\"\n"
                             "wait 5\n"
                             "key s cmd+shift\n"
                             "answer save \""
                          << project.string()
                          << "\"\n"
                             "wait 5\n"
                             "menu 129 22\n";
    EXPECT_EQ(Run({"--headless", "--replay", replay.string()}), 0);
    const std::string saved = ReadFile(project);
    std::vector<std::string> names;
    std::istringstream in(saved);
    std::string line;
    int hetatm = 0, orders = 0;
    while (std::getline(in, line)) {
        if (line.rfind("ORMEXn", 0) == 0) names.push_back(line.substr(8));
        if (line.rfind("HETATM", 0) == 0) ++hetatm;
        if (line.rfind("ORMEXo ", 0) == 0 && line.size() == 45) ++orders;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"  globin_h", "  globin_m", "  three"}));
    EXPECT_EQ(hetatm, 14);
    EXPECT_EQ(orders, 3); // C=C, C=O and the triple bond
}

// The whole program on a replay, by File > Open: a file of forty sequences whose letters look
// like DNA, the question answered "no" once (the replay has that one answer: a second question
// would be unforeseen and fail the run), then a file whose first sequence is empty. The
// project saved holds the forty protein sequences of 23 residues each and the two sequences
// after the empty one.
TEST_F(SequenceReplayTest, FileOpenAsksTheDnaQuestionOncePerFileAndLeavesOutEmptySequences) {
    const fs::path forty = app_ / "forty.fasta", emptyFirst = app_ / "empty_first.fasta";
    {
        std::ofstream out(forty);
        for (int k = 0; k < 40; ++k)
            out << ">cds" << k << "\nGAATGCTAAAGTGAGCCTAAGGT\n";
    }
    std::ofstream(emptyFirst) << ">e1\n------\n>p1\nMKVLAW\n>p2\nPEPTIDE\n";
    const fs::path project = app_ / "project.pdb";
    const fs::path replay = app_ / "session.txt";
    std::ofstream(replay) << "menu 129 1\nanswer open \"" << forty.string()
                          << "\"\nanswer alert 2\nwait 5\n"
                             "menu 129 1\nanswer open \""
                          << emptyFirst.string()
                          << "\"\nwait 5\n"
                             "key s cmd+shift\nanswer save \""
                          << project.string()
                          << "\"\nwait 5\n"
                             "menu 129 22\n";
    EXPECT_EQ(Run({"--headless", "--replay", replay.string()}), 0);
    EXPECT_EQ(Count("Treat as DNA?"), 1);
    EXPECT_EQ(Count("e1: the sequence has no residue (gaps are not residues). The sequence was "
                    "left out."),
              1);
    std::vector<std::string> names, want;
    int residues = 0;
    std::istringstream in(ReadFile(project));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ORMEXn", 0) == 0) names.push_back(line.substr(10));
        if (line.rfind("ATOM  ", 0) == 0 && line.compare(12, 4, " CA ") == 0) ++residues;
    }
    for (int k = 0; k < 40; ++k)
        want.push_back("cds" + std::to_string(k));
    want.push_back("p1");
    want.push_back("p2");
    EXPECT_EQ(names, want);
    EXPECT_EQ(residues, 40 * 23 + 6 + 7);
}

} // namespace
} // namespace ormex
