// Sequence files into raw-sequence layers: FASTA and flat-file protein sequences, nucleotide
// sequences translated along their longest reading frame, codons kept through a save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "model/codons.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/pdb_reader.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "model/sequence_in.h"
#include "pdb_load_fixture.h"

namespace ormex {
namespace {

using testing_util::LoadTest;
using testing_util::WriteTemp;

using testing_util::Fixture;
using testing_util::ReadFile;

// The most residues a sequence layer holds.
constexpr u32 kMaxSequenceGroupsForTest = 65533;

// The one-letter codes of a layer's groups.
std::string Letters(i16 layer) {
    std::string s;
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g)
        s += static_cast<char>(PDB[layer].groups[g]->kind);
    return s;
}

std::string Chains(i16 layer) {
    std::string s;
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g)
        s += PDB[layer].groups[g]->chain;
    return s;
}

// How many messages so far hold the text (a question answered is one message).
int Count(const std::string &part) {
    int n = 0;
    for (const std::string &m : headless::Messages())
        if (m.find(part) != std::string::npos) ++n;
    return n;
}

// The headless record of one case, before the next case resets it: no unforeseen question
// (or other failure) and no answer left untaken.
void ExpectCleanRecord(const std::string &what) {
    EXPECT_TRUE(headless::Failures().empty())
        << what << ": " << (headless::Failures().empty() ? "" : headless::Failures()[0]);
    EXPECT_TRUE(headless::PendingAnswers().empty())
        << what << ": "
        << (headless::PendingAnswers().empty() ? "" : headless::PendingAnswers()[0]);
}

constexpr char kDnaQuestion[] = "Treat as DNA?";

class SequenceFileTest : public LoadTest {
  protected:
    i32 LoadFile(const std::string &path) { return LoadPdbLayers(path.c_str(), log_, 0); }
    // Saves layer 0 as a new PDB file of that name and opens it again as layer 1.
    void SaveAndReopen(const char *name) {
        const std::string saved = WriteTemp(name, "");
        std::remove(saved.c_str());
        ASSERT_EQ(pdb_Output(0, saved.c_str(), 1, 0, 0, 0), 0);
        ASSERT_EQ(LoadFile(saved), 1);
    }
};

// A FastA file of one sequence of n residues, the 20 amino-acid letters over and over.
std::string LongFasta(u32 n) {
    std::string text = ">long\n";
    for (u32 k = 0; k < n; ++k)
        text += "ACDEFGHIKLMNPQRSTVWY"[k % 20];
    return text + "\n";
}

TEST_F(SequenceFileTest, FastaHeaderGivesNameAndTaxonAndTheSequenceColumnsAndChains) {
    ASSERT_EQ(LoadFile(Fixture("sequences/seq1.fasta")), 1);
    const LayerRecord &L = PDB[0];
    EXPECT_STREQ(L.name, "seq1");
    EXPECT_EQ(L.taxon, 9606);
    EXPECT_TRUE(L.flags & kLayerRawSequence);
    EXPECT_EQ(Letters(0), "ACDEFG");
    EXPECT_EQ(Chains(0), "AAAABB");
    const u16 columns[] = {0, 1, 3, 4, 5, 6};
    for (u32 g = 0; g < L.nbGroups; ++g) {
        EXPECT_EQ(L.groups[g]->alignColumn, columns[g]) << g;
        EXPECT_EQ(L.groups[g]->codon, kCodonUnknown);
        EXPECT_EQ(std::string(L.groups[g]->resNum),
                  std::to_string(g + 1) + std::string(g + 1 < 10 ? 3 : 2, ' '));
    }
    EXPECT_EQ(L.alignLength, 7);
}

TEST_F(SequenceFileTest, HeaderAndLetterRules) {
    struct Case {
        const char *text;
        const char *name;
        i32 taxon;
        u16 layerGroup;
        const char *letters;
    };
    const Case cases[] = {
        // The grouping hint of the program's own files; no organism in it.
        {">s2 (ORMEXhint:grp=3) x\nMKV\n", "s2", 0, 3, "MKV"},
        // No closing bracket: neither taxon nor hint.
        {">s3 (Homo sapiens\nMKV\n", "s3", 0, 0, "MKV"},
        // The first bracketed text that names an organism; braces and square brackets too.
        {">s4 (strain 12) [Mus musculus]\nmkv\n", "s4", 10090, 0, "MKV"},
        // B, Z, J, O, U, digits and '*' are passed over without a gap; X is a residue.
        {">s5 {rat}\nAB1Z2X*C\n", "s5", 10116, 0, "AXC"},
        // A name of more than 30 characters is cut.
        {">abcdefghijklmnopqrstuvwxyz0123456789\nW\n", "abcdefghijklmnopqrstuvwxyz0123", 0, 0, "W"},
    };
    for (const Case &c : cases) {
        ResetAllGlobals();
        ASSERT_EQ(Load(c.text, "case.fasta"), 1) << c.text;
        EXPECT_STREQ(PDB[0].name, c.name) << c.text;
        EXPECT_EQ(PDB[0].taxon, c.taxon) << c.text;
        EXPECT_EQ(PDB[0].layerGroup, c.layerGroup) << c.text;
        EXPECT_EQ(Letters(0), c.letters) << c.text;
        EXPECT_EQ(gPdbReader.isORMEXfile, c.layerGroup != 0) << c.text;
    }
    // The 'X' residue is built on the alanine template.
    ResetAllGlobals();
    ASSERT_EQ(Load(">x\nAXA\n", "x.fasta"), 1);
    EXPECT_EQ(PDB[0].groups[1]->kind, kKindUnknownAA);
    EXPECT_EQ(PDB[0].groups[1]->atomCount, PDB[0].groups[0]->atomCount);
}

TEST_F(SequenceFileTest, TwoEntriesGiveTwoOrdinaryLayers) {
    ASSERT_EQ(LoadFile(Fixture("sequences/two_entries.fasta")), 2);
    EXPECT_STREQ(PDB[0].name, "globin_h");
    EXPECT_STREQ(PDB[1].name, "globin_m");
    EXPECT_EQ(PDB[0].taxon, 9606);
    EXPECT_EQ(PDB[1].taxon, 10090);
    EXPECT_EQ(Letters(0), "MVLSPADKTNVKAAWGKVGAHAGEYGAEALERMF");
    EXPECT_EQ(Letters(1), "MVLSGEDKSNIKAAWGKIGGHGAEYGAEALERMF");
    // The layers of a file of several sequences are ordinary layers; the later ones hidden.
    EXPECT_FALSE(PDB[0].flags & kLayerRawSequence);
    EXPECT_FALSE(PDB[1].flags & kLayerRawSequence);
    EXPECT_TRUE(PDB[0].flags & kLayerVisible);
    EXPECT_FALSE(PDB[1].flags & kLayerVisible);
}

TEST_F(SequenceFileTest, FirstEntryReportsWhereTheSecondStarts) {
    const std::string text = ">a\nMK\n>b\nVV\n";
    const std::string path = WriteTemp("next.fasta", text);
    nbLayer = 0;
    ResetLayerInfos(0);
    u32 offset = 0;
    ASSERT_EQ(pdb_Input(0, log_, path.c_str(), static_cast<u32>(text.size()), &offset, 0, 1), 0);
    EXPECT_EQ(offset, text.find(">b"));
}

TEST_F(SequenceFileTest, FlatFileEntryMatchesTheStructureOfTheSameProtein) {
    ASSERT_EQ(LoadFile(Fixture("sequences/ubiquitin.txt")), 1);
    EXPECT_EQ(PDB[0].taxon, 9606);
    EXPECT_TRUE(PDB[0].flags & kLayerRawSequence);
    const std::string flat = Letters(0);
    ASSERT_EQ(LoadFile(Fixture("pdb/1ubi.pdb.gz")), 1);
    std::string structure;
    for (u32 g = 0; g < PDB[1].nbGroups; ++g)
        if (IsAminoAcidKind(PDB[1].groups[g]->kind) &&
            !(PDB[1].groups[g]->flags & (kGroupHHT | kGroupOXT)))
            structure += static_cast<char>(PDB[1].groups[g]->kind);
    EXPECT_EQ(flat.size(), 76u);
    EXPECT_EQ(flat, structure);
}

TEST_F(SequenceFileTest, NeitherFastaNorFlatFileIsRefusedWithTheFormatMessage) {
    const std::string path = WriteTemp("plain.txt", "just some words\nand more\n");
    nbLayer = 0;
    ResetLayerInfos(0);
    ASSERT_EQ(AllocateMemoryForNewLayer(0), 0);
    std::FILE *f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    gPdbReader = PdbReaderState{};
    gPdbReader.file = f;
    gPdbReader.layer = 0;
    u32 next = 7;
    EXPECT_EQ(processSeq(&next), 2);
    EXPECT_EQ(next, 0u);
    EXPECT_EQ(PDB[0].nbGroups, 0);
    EXPECT_TRUE(Shown("The sequence is not in a FastA format."));
    std::fclose(f);
    gPdbReader.file = nullptr;
    DestroyLayer(0);
}

TEST_F(SequenceFileTest, ChainBreaksTakeThePdbChainIdsAndShareTheLastWhenTheyRunOut) {
    // 70 chains of two residues: A-Z, a-z, 0-9, then the last 9 chains all take '9'.
    std::string text = ">many\n";
    for (int c = 0; c < 70; ++c)
        text += std::string(c ? ";" : "") + "MK";
    ASSERT_EQ(Load(text + "\n", "many.fasta"), 1);
    const std::string ids = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string want;
    for (int c = 0; c < 70; ++c)
        want += std::string(2, ids[std::min<int>(c, 61)]);
    EXPECT_EQ(Chains(0), want);
    EXPECT_TRUE(Shown("many: the sequence has 70 chains, more than the 62 chain ids of a PDB "
                      "file; its last 9 chains were all given the chain id '9'."));
    // Saved and reopened, every residue comes back in its chain.
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen("many.pdb"));
    EXPECT_EQ(Letters(1), Letters(0));
    EXPECT_EQ(Chains(1), want);
}

// A sequence has positions only for the placeholder backbones (N, CA, C, O) of its residues:
// saved, those are its atom lines, so every residue is in the file and none of its side-chain
// atoms or hydrogens (no position) is; reopened, the same residues on the same backbones.
TEST_F(SequenceFileTest, ASavedSequenceHoldsItsBackbonesAndNoAtomWithoutAPosition) {
    ASSERT_EQ(Load(">s\nMKWG;AX\n", "s.fasta"), 1);
    const std::string saved = WriteTemp("s.pdb", "");
    std::remove(saved.c_str());
    ASSERT_EQ(pdb_Output(0, saved.c_str(), 1, 0, 0, 0), 0);
    std::ifstream in(saved);
    std::string names;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ATOM  ", 0) != 0 && line.rfind("HETATM", 0) != 0) continue;
        EXPECT_EQ(line.find("9999.999"), std::string::npos) << line;
        names += line.substr(12, 4) + line.substr(17, 3) + "|";
    }
    // The unknown residue ('X') is built on alanine and written as one.
    EXPECT_EQ(names, " N  MET| CA MET| C  MET| O  MET| N  LYS| CA LYS| C  LYS| O  LYS|"
                     " N  TRP| CA TRP| C  TRP| O  TRP| N  GLY| CA GLY| C  GLY| O  GLY|"
                     " N  ALA| CA ALA| C  ALA| O  ALA| N  ALA| CA ALA| C  ALA| O  ALA|");
    ASSERT_EQ(LoadFile(saved), 1);
    EXPECT_EQ(Letters(1), Letters(0));
    EXPECT_EQ(Chains(1), Chains(0));
    for (u32 g = 0; g < PDB[0].nbGroups; ++g)
        for (u32 s = 0; s < 3; ++s)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(PDB[1].groups[g]->coords()[s][c], PDB[0].groups[g]->coords()[s][c],
                            0.0005)
                    << g << " " << s;
}

TEST_F(SequenceFileTest, PlaceholderBackbonesOfLongSequencesFitThePdbColumns) {
    // 1,067 residues of one helix ran past -999.999; the longest sequence must fit too.
    for (const u32 n : {1500u, kMaxSequenceGroupsForTest}) {
        ResetAllGlobals();
        ASSERT_EQ(Load(LongFasta(n), "long.fasta"), 1);
        const LayerRecord &L = PDB[0];
        ASSERT_EQ(L.nbGroups, n);
        f64 low = 0, high = 0;
        for (u32 g = 0; g < n; ++g)
            for (u32 s = 0; s < 4; ++s)
                for (int c = 0; c < 3; ++c) {
                    low = std::min(low, L.groups[g]->coords()[s][c]);
                    high = std::max(high, L.groups[g]->coords()[s][c]);
                }
        EXPECT_GE(low, -999.999) << n;
        EXPECT_LE(high, 9999.98) << n;
        // Within a run the helix goes on with a peptide bond; a run starts afresh.
        auto gap = [&](u32 g) {
            const f64 *c = L.groups[g - 1]->coords()[2], *nn = L.groups[g]->coords()[0];
            return std::sqrt((c[0] - nn[0]) * (c[0] - nn[0]) + (c[1] - nn[1]) * (c[1] - nn[1]) +
                             (c[2] - nn[2]) * (c[2] - nn[2]));
        };
        EXPECT_NEAR(gap(kPlaceholderRun - 1), 1.335, 1e-6);
        EXPECT_GT(gap(kPlaceholderRun), 3.0);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(L.groups[kPlaceholderRun]->coords()[1][c],
                        L.groups[0]->coords()[1][c] + (c == 1 ? kPlaceholderRunSpacing : 0.0),
                        1e-9);
    }
    // The 1,500 residues are saved and come back.
    ResetAllGlobals();
    ASSERT_EQ(Load(LongFasta(1500), "long.fasta"), 1);
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen("long.pdb"));
    EXPECT_EQ(Letters(1), Letters(0));
}

// A sequence of more than 9999 residues is saved with its residue numbers from 10000 in
// hybrid-36 ("A000"), in the four columns of the format, so that its backbone lines keep
// their coordinates in their columns and come back with their numbers.
TEST_F(SequenceFileTest, ResidueNumbersFrom10000ComeBackFromASavedSequence) {
    ASSERT_EQ(Load(LongFasta(10002), "long.fasta"), 1);
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen("long10k.pdb"));
    EXPECT_EQ(Letters(1), Letters(0));
    ASSERT_EQ(PDB[1].nbGroups, PDB[0].nbGroups);
    for (u32 g : {9998u, 9999u, 10000u, 10001u}) {
        EXPECT_STREQ(PDB[1].groups[g]->resNum, PDB[0].groups[g]->resNum) << g;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(PDB[1].groups[g]->coords()[1][c], PDB[0].groups[g]->coords()[1][c], 5e-4)
                << g;
    }
    EXPECT_STREQ(PDB[1].groups[10001]->resNum, "10002");
}

// A taxonomy id beyond the range of an id is no id.
TEST_F(SequenceFileTest, TaxonIdBeyondItsRangeIsNotTaken) {
    const std::string path = WriteTemp("big_taxon.txt", "ID   TEST_HUMAN\n"
                                                        "OX   NCBI_TaxID=99999999999;\n"
                                                        "SQ   SEQUENCE   6 AA;\n"
                                                        "     ACDEFG\n"
                                                        "//\n");
    ASSERT_EQ(LoadFile(path), 1);
    EXPECT_EQ(PDB[0].taxon, 0);
}

TEST_F(SequenceFileTest, SequenceFilesWithoutResiduesSayWhy) {
    struct Case {
        const char *what;
        std::string text;
        int dna; // the answer to "Treat as DNA?" (1 yes, 2 no)
        const char *message;
    };
    const Case cases[] = {
        {"two bases", ">nt\nAC\n", 1,
         "nt: File Ignored: the nucleotide sequence has no codon to translate"},
        {"only gaps, as DNA", ">gaps\n------\n", 1,
         "gaps: File Ignored: the nucleotide sequence has no codon to translate"},
        {"only gaps", ">gaps\n------\n", 2,
         "gaps: File Ignored: the sequence has no residue (gaps are not residues)."},
    };
    for (const Case &c : cases) {
        ResetAllGlobals();
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        headless::AnswerAlert(static_cast<i16>(c.dna)); // "Treat as DNA?"
        headless::AnswerAlert(2);                       // do not open it as text
        EXPECT_EQ(Load(c.text, "none.fasta"), 0) << c.what;
        EXPECT_TRUE(Shown(c.message)) << c.what;
        EXPECT_EQ(nbLayer, -1) << c.what;
        ExpectCleanRecord(c.what);
    }
    // A file none of whose sequences gives a residue: each empty one before the last is left
    // out with its note, and the file is ignored at the last one.
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    headless::AnswerAlert(2); // "Treat as DNA?" no
    headless::AnswerAlert(2); // do not open it as text
    EXPECT_EQ(Load(">e1\n---\n>e2\n\n", "none.fasta"), 0);
    EXPECT_TRUE(Shown("e1: the sequence has no residue (gaps are not residues). The sequence was "
                      "left out."));
    EXPECT_TRUE(Shown("e2: File Ignored: the sequence has no residue"));
    EXPECT_EQ(nbLayer, -1);
    ExpectCleanRecord("two empty sequences");
}

// An empty sequence (a header without residues, or gaps only) first, in the middle or last of
// a file of three, read as protein or as nucleotides however that was chosen: it is left out
// with a note that names it, and the other two sequences load, the first of them shown (the
// load used to stop at the empty sequence, losing every sequence after it, and an empty first
// sequence loaded nothing). The DNA question is asked once for the file, or not at all.
TEST_F(SequenceFileTest, AnEmptySequenceIsLeftOutAndTheOthersLoad) {
    // Translations by hand from the codon table, as the nucleotide tests above check them.
    const std::string dna1 = "GAATGCTAAAGTGAGCCTAAGGT", dna2 = "GCCGTCTAGAGTAGATTAACAGAT";
    const std::string noResidue = "e: the sequence has no residue (gaps are not residues). The "
                                  "sequence was left out.";
    const std::string noCodon =
        "e: the nucleotide sequence has no codon to translate (at least three bases other than "
        "gaps are needed before a stop codon). The sequence was left out.";
    struct Way {
        const char *what;
        std::string s1, s2;      // the two sequences with residues
        u8 askedFor;             // gLoadRawSeqFlag before the load (2: nucleotides)
        int answer;              // the answer to "Treat as DNA?" (0: not asked)
        std::string l1, l2;      // their residues loaded
        const std::string *note; // the note naming the empty sequence
    };
    const Way ways[] = {
        {"protein", "MKVLAW", "PEPTIDE", 0, 0, "MKVLAW", "PEPTIDE", &noResidue},
        {"DNA taken as DNA", dna1, dna2, 0, 1, "NAKVSLR", "PSRVD", &noCodon},
        {"DNA taken as protein", dna1, dna2, 0, 2, dna1, dna2, &noResidue},
        {"nucleotides asked for", dna1, dna2, 2, 0, "NAKVSLR", "PSRVD", &noCodon},
    };
    const struct {
        const char *what;
        const char *lines; // the empty sequence's lines after its header
    } empties[] = {{"a header alone", ""}, {"gaps only", "------\n"}};
    for (const Way &way : ways) {
        for (const auto &empty : empties) {
            for (int at = 0; at < 3; ++at) {
                const std::string what = std::string(way.what) + ", " + empty.what +
                                         ", at sequence " + std::to_string(at + 1);
                SCOPED_TRACE(what);
                std::vector<std::string> entries = {">s1 first\n" + way.s1 + "\n",
                                                    ">s2 second\n" + way.s2 + "\n"};
                entries.insert(entries.begin() + at, std::string(">e empty\n") + empty.lines);
                std::string text;
                for (const std::string &e : entries)
                    text += e;
                ResetAllGlobals();
                headless::ResetHeadless();
                headless::SetMessageStream(nullptr);
                gLoadRawSeqFlag = way.askedFor;
                if (way.answer) headless::AnswerAlert(static_cast<i16>(way.answer));
                ASSERT_EQ(LoadFile(WriteTemp("with_empty.fasta", text)), 2);
                ASSERT_EQ(nbLayer, 1);
                EXPECT_STREQ(PDB[0].name, "s1");
                EXPECT_STREQ(PDB[1].name, "s2");
                EXPECT_EQ(Letters(0), way.l1);
                EXPECT_EQ(Letters(1), way.l2);
                EXPECT_TRUE(Shown(*way.note));
                EXPECT_FALSE(Shown("File Ignored"));
                EXPECT_EQ(Count(kDnaQuestion), way.answer ? 1 : 0);
                for (i16 l = 0; l < 2; ++l) {
                    EXPECT_FALSE(PDB[l].flags & kLayerRawSequence) << "layer " << l;
                    EXPECT_EQ((PDB[l].flags & kLayerVisible) != 0, l == 0) << "layer " << l;
                }
                ExpectCleanRecord(what);
            }
        }
    }
}

// One answer to the DNA question for a whole file of forty sequences: asked once, and every
// sequence read as the answer says (it was asked again for each sequence after a "no", and a
// later "yes" read the rest as nucleotides beside the protein layers before them).
TEST_F(SequenceFileTest, TheDnaQuestionIsAskedOncePerFile) {
    std::string text;
    for (int k = 0; k < 40; ++k)
        text += ">cds" + std::to_string(k) + "\nGAATGCTAAAGTGAGCCTAAGGT\n";
    const std::string path = WriteTemp("forty.fasta", text);
    for (const int answer : {2, 1}) {
        const std::string what = answer == 1 ? "taken as DNA" : "taken as protein";
        SCOPED_TRACE(what);
        ResetAllGlobals();
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        headless::AnswerAlert(static_cast<i16>(answer));
        ASSERT_EQ(LoadFile(path), 40);
        EXPECT_EQ(Count(kDnaQuestion), 1);
        for (i16 l = 0; l < 40; ++l) {
            EXPECT_EQ(std::string(PDB[l].name), "cds" + std::to_string(l));
            EXPECT_EQ(Letters(l), answer == 1 ? "NAKVSLR" : "GAATGCTAAAGTGAGCCTAAGGT")
                << "layer " << l;
        }
        ExpectCleanRecord(what);
    }
}

TEST_F(SequenceFileTest, ResiduesPastTheLastAlignmentColumnAreNamedInANote) {
    // 70,000 gaps leave no column for the residues after them.
    ASSERT_EQ(Load(">wide\nMK" + std::string(70000, '-') + "WWW\n", "wide.fasta"), 1);
    EXPECT_EQ(Letters(0), "MK");
    EXPECT_TRUE(Shown("wide: the sequence runs past the last alignment column (65534, gaps "
                      "included); its 3 residues after that column were not loaded."));
}

// ---------------------------------------------------------------- nucleotide sequences

TEST_F(SequenceFileTest, DnaIsTranslatedAlongItsLongestFrame) {
    // Frame 0 reads GAA TGC TAA (a stop after two codons); frame 1 reads
    // AAT GCT AAA GTG AGC CTA AGG: N A K V S L R, by hand from the codon table.
    headless::AnswerAlert(1); // "Treat as DNA?" yes
    ASSERT_EQ(Load(">cds1 (Homo sapiens)\nGAATGCTAAAGTGAGCCTAAGGT\n", "cds.fasta"), 1);
    EXPECT_EQ(Letters(0), "NAKVSLR");
    const u16 codons[] = {40, 52, 42, 51, 45, 18, 47};
    for (u32 g = 0; g < PDB[0].nbGroups; ++g)
        EXPECT_EQ(PDB[0].groups[g]->codon, codons[g]) << g;
    EXPECT_STREQ(PDB[0].name, "cds1");
    EXPECT_EQ(PDB[0].taxon, 9606);
    EXPECT_TRUE(PDB[0].flags & kLayerRawSequence);
    EXPECT_TRUE(Shown(
        "Warning: Longest CDS of 'cds1' does not start at first nucleotide; sequence loaded from "
        "nucleotide   (2)"));
}

TEST_F(SequenceFileTest, TiesBetweenFramesGoToTheLaterFrame) {
    struct Case {
        const char *dna;
        const char *protein; // the stretch expected, translated by a second program
        int shownStart;      // start + 1 in the warning; 0 none
    };
    const Case cases[] = {
        {"GCCGTCTAGAGTAGATTAACAGAT", "PSRVD", 2}, // 5, 5, 3 codons: frame 1
        {"TGGAATAGGCTAGGTTAAACAACA", "ARLNN", 9}, // 5, 3, 5: frame 2
        {"TTGATTGAGTCGAAATAGGTAAAT", "VEIGK", 9}, // 5, 5, 5: frame 2
    };
    for (const Case &c : cases) {
        ResetAllGlobals();
        headless::ResetHeadless();
        headless::AnswerAlert(1);
        ASSERT_EQ(Load(std::string(">t\n") + c.dna + "\n", "tie.fasta"), 1) << c.dna;
        EXPECT_EQ(Letters(0), c.protein) << c.dna;
        EXPECT_TRUE(Shown("(" + std::to_string(c.shownStart) + ")")) << c.dna;
        ExpectCleanRecord(c.dna);
    }
}

TEST_F(SequenceFileTest, GapsInDnaLeaveGapsInTheColumns) {
    headless::AnswerAlert(1);
    ASSERT_EQ(Load(">g\nATG-C-C-A\n", "gap.fasta"), 1);
    ASSERT_EQ(PDB[0].nbGroups, 2);
    EXPECT_EQ(Letters(0), "MP");
    EXPECT_EQ(PDB[0].groups[0]->alignColumn, 0);
    EXPECT_EQ(PDB[0].groups[1]->alignColumn, 2);
    EXPECT_EQ(PDB[0].groups[0]->codon, 35);
    EXPECT_EQ(PDB[0].groups[1]->codon, 22);
}

TEST_F(SequenceFileTest, AReadingFrameLongerThanTheCodonBufferIsCutWithANote) {
    std::string dna = ">long\n";
    for (int i = 0; i < kCodonBufferSize + 10; ++i)
        dna += "GGT";
    dna += "\n";
    headless::AnswerAlert(1);
    ASSERT_EQ(Load(dna, "long.fasta"), 1);
    // All three frames run to the cut; the last frame wins the tie: TGG TGG ...
    EXPECT_EQ(PDB[0].nbGroups, kCodonBufferSize);
    EXPECT_EQ(PDB[0].groups[kCodonBufferSize - 1]->codon, 15);
    EXPECT_EQ(PDB[0].groups[0]->kind, 'W');
    EXPECT_TRUE(Shown("long: the reading frame is longer than 32768 codons; only its first 32768 "
                      "codons were loaded."));
}

TEST_F(SequenceFileTest, CodonsNameAndTaxonSurviveASaveAndReopen) {
    headless::AnswerAlert(1);
    ASSERT_EQ(Load(">cds1 (Homo sapiens)\nGAATGCTAAAGTGAGCCTAAGGT\n", "cds.fasta"), 1);
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen("saved_cds.pdb"));
    ASSERT_EQ(PDB[1].nbGroups, PDB[0].nbGroups);
    EXPECT_EQ(Letters(1), "NAKVSLR");
    for (u32 g = 0; g < PDB[0].nbGroups; ++g)
        EXPECT_EQ(PDB[1].groups[g]->codon, PDB[0].groups[g]->codon) << g;
    EXPECT_EQ(PDB[1].taxon, 9606);
}

// A file of several nucleotide sequences read as nucleotides (the question answered yes, or
// nucleotides asked for by the caller, as the script's dna open does) gives ordinary layers
// only, as the same file read as protein: each sequence after the first moves the raw
// sequence before it out of its place. The layers saved as a project (one file of all the
// layers) carry no raw-sequence mark in their name records.
TEST_F(SequenceFileTest, SeveralNucleotideSequencesLeaveNoRawSequence) {
    struct Way {
        const char *what;
        u8 askedFor; // gLoadRawSeqFlag before the load (2: nucleotides asked for)
        int answer;  // the answer to "Treat as DNA?" (0: not asked)
    };
    const Way ways[] = {
        {"read as protein", 0, 2},
        {"answered DNA", 0, 1},
        {"nucleotides asked for", 2, 0},
    };
    struct File {
        const char *name;
        std::vector<std::string> layers;
    };
    const File files[] = {
        {"sequences/two_cds.fasta", {"cdsA", "cdsB"}},
        {"sequences/three_cds.fasta", {"cdsA", "cdsB", "cdsC"}},
    };
    for (const File &file : files) {
        for (const Way &way : ways) {
            SCOPED_TRACE(std::string(file.name) + ", " + way.what);
            ResetAllGlobals();
            headless::ResetHeadless();
            headless::SetMessageStream(nullptr);
            gLoadRawSeqFlag = way.askedFor;
            if (way.answer) headless::AnswerAlert(static_cast<i16>(way.answer));
            const i32 n = static_cast<i32>(file.layers.size());
            ASSERT_EQ(LoadFile(Fixture(file.name)), n);
            EXPECT_EQ(Count(kDnaQuestion), way.answer ? 1 : 0);
            for (i16 l = 0; l < n; ++l) {
                EXPECT_STREQ(PDB[l].name, file.layers[l].c_str());
                EXPECT_FALSE(PDB[l].flags & kLayerRawSequence) << "layer " << l;
                // The first layer shown, the later ones hidden; the draw order is the layers'.
                EXPECT_EQ((PDB[l].flags & kLayerVisible) != 0, l == 0) << "layer " << l;
                EXPECT_EQ(PDB[l].drawOrder, l) << "layer " << l;
            }
            // Saved as File > Save > All Layers saves them.
            const std::string saved = WriteTemp("several_cds.pdb", "");
            std::remove(saved.c_str());
            BeginPdbOutputBatch(saved.c_str());
            for (i16 l = 0; l < n; ++l)
                ASSERT_EQ(pdb_Output(l, saved.c_str(), 1, 0, 0, kPdbOutMultiLayer), 0u);
            ASSERT_TRUE(EndPdbOutputBatch(true));
            std::vector<std::string> names;
            std::istringstream in(ReadFile(saved));
            for (std::string line; std::getline(in, line);)
                if (line.rfind("ORMEXn", 0) == 0) names.push_back(line);
            std::vector<std::string> expected;
            for (const std::string &name : file.layers)
                expected.push_back("ORMEXn    " + name);
            EXPECT_EQ(names, expected);
            ExpectCleanRecord(std::string(file.name) + ", " + way.what);
        }
    }
}

// ---------------------------------------------------------------- the codon engine

TEST(CodonTest, IndexRule) {
    EXPECT_EQ(CodonIndex("ATG"), 35);
    EXPECT_EQ(CodonIndex("TAA"), 10);
    EXPECT_EQ(CodonIndex("ANG"), kCodonUnknown);
    for (u16 i = 0; i < 64; ++i)
        EXPECT_EQ(CodonIndex(codonTable[i].codon), i) << codonTable[i].codon;
}

TEST(CodonTest, ScanFindsTheLongestStretchAndLoadStopsAtTheFirstStop) {
    const std::string text = ">s\nATGTAAATGAAACCC\n>next\nAAA\n";
    const std::string path = WriteTemp("scan.fasta", text);
    std::FILE *f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    u8 codons[16];
    u32 pos = 0;
    i32 start = 0, len = 0;
    EXPECT_EQ(loadNTSeq(-1, f, &pos, codons, 0, 0, &start, &len), 3);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(pos, text.find(">next"));
    pos = 0;
    EXPECT_EQ(loadNTSeq(-1, f, &pos, codons, 0, 1, &start, &len), 1);
    EXPECT_EQ(codons[0], 35);
    pos = 3; // not a '>'
    EXPECT_EQ(loadNTSeq(-1, f, &pos, codons, 0, 1, &start, &len), 0);
    std::fclose(f);
}

TEST(CodonTest, AStretchStopsAtTheBufferSize) {
    std::string text = ">s\n";
    for (int i = 0; i < kCodonBufferSize + 5; ++i)
        text += "GCT";
    const std::string path = WriteTemp("cap.fasta", text + "TAAGCT\n");
    std::FILE *f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<u8> codons(kCodonBufferSize);
    u32 pos = 0;
    i32 start = 0, len = 0;
    bool cut = false;
    loadNTSeq(-1, f, &pos, codons.data(), 0, 0, &start, &len, &cut);
    EXPECT_EQ(len, kCodonBufferSize);
    EXPECT_TRUE(cut);
    pos = 0;
    EXPECT_EQ(loadNTSeq(-1, f, &pos, codons.data(), 0, 1, &start, &len, &cut), kCodonBufferSize);
    EXPECT_TRUE(cut);
    EXPECT_EQ(codons[kCodonBufferSize - 1], 52);
    std::fclose(f);
}

TEST(CodonTest, ChangesCountedAlongTheCheapestPath) {
    struct Case {
        const char *a;
        const char *b;
        u32 nt, aa;
    };
    const Case cases[] = {
        {"ATG", "ATG", 0, 0}, {"ATG", "CTG", 1, 1},
        {"CTT", "CTC", 1, 0}, {"ATG", "AAA", 2, 1}, // through AAG (M K K) rather than ATA (M I K)
        {"TTT", "GGG", 3, 2},                       // F to G: through GTT, GGT or TGT, GGT
        {"TTA", "TAA", 1, 1},                       // to a stop
    };
    for (const Case &c : cases) {
        u32 nt = 99, aa = 99;
        printCodons(nullptr, CodonIndex(c.a), CodonIndex(c.b), &nt, &aa, 0);
        EXPECT_EQ(nt, c.nt) << c.a << " " << c.b;
        EXPECT_EQ(aa, c.aa) << c.a << " " << c.b;
    }
    u32 nt = 0, aa = 0;
    printCodons(nullptr, kCodonGap, 35, &nt, &aa, 0);
    EXPECT_EQ(nt, 3u);
    EXPECT_EQ(aa, 1u);
}

TEST(CodonTest, ReportLinesMatchTheGoldenFile) {
    std::FILE *out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    u32 nt = 0, aa = 0;
    printCodons(out, CodonIndex("ATG"), CodonIndex("AAA"), &nt, &aa, 2);
    printCodons(out, CodonIndex("ATG"), CodonIndex("AAA"), &nt, &aa, 1);
    printCodons(out, kCodonGap, CodonIndex("AAA"), &nt, &aa, 1);
    const std::string text = testing_util::ReadAll(out);
    std::fclose(out);
    EXPECT_EQ(text, ReadFile(Fixture("golden/codons/atg_aaa.txt")));
}

} // namespace
} // namespace ormex
