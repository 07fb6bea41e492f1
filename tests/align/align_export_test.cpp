// The alignment's text files: the formatted alignment (golden texts of the block layout,
// dots and similarity marks), FASTA records, the gapped FASTA (also read back by EMBOSS
// seqret and Biopython when they are installed), the correspondence table, the remote
// exchange answer, the Tressel file round trip and its refusals, and readers fed garbage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "align/align_export.h"
#include "align/align_select.h"
#include "align/columns.h"
#include "align/matrix.h"
#include "align/msf.h"
#include "align_fixture.h"
#include "core/fileutil.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "test_python.h"

namespace ormex::align_test {
namespace {

class Export : public AlignTest {
  protected:
    void SetUp() override {
        AlignTest::SetUp();
        gWriteAAnb = 0;
        gSpaceEach10aa = 0;
        gAlignWithDots = 0;
        gDrawSimilarity = 0;
        gDrawSStruct = 0;
        gDrawSelection = 0;
        gAlignWindowDrawStyle = 0;
    }
    // Each test program runs in a process of its own, side by side with the others: the
    // files of one carry its process id.
    std::string Temp(const std::string &name) const {
        return ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
    }
};

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
void WriteFile(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST_F(Export, FormattedAlignmentInBlocksOfTen) {
    GappedLayer("ACDEFGHIKLMN", "ref", 0);
    GappedLayer("ACD-FGHIKLMN", "other", 1);
    EXPECT_EQ(FormatAlignedSeq(10), "\n"
                                    "\nref               ACDEFGHIKL"
                                    "\nother             ACD-FGHIKL\n\n"
                                    "\nref               MN        "
                                    "\nother             MN        \n\n");
}

// The selection lines of later blocks, with gaps: each block picks up the groups where the
// previous one left them (the export passes every group once).
TEST_F(Export, SelectionLinesOfEveryBlockFollowTheirColumns) {
    gDrawSelection = 1;
    const i16 ref = GappedLayer("ACDEFGHIKLMN", "ref", 0);
    const i16 other = GappedLayer("AC--FGHIK-MN", "other", 1);
    // Selected: ref's D, H and N; other's F and M (groups 2 and 7 of its 9).
    for (u32 g : {2u, 6u, 11u})
        PDB[ref].groups[g]->flags |= kGroupSelected;
    for (u32 g : {2u, 7u})
        PDB[other].groups[g]->flags |= kGroupSelected;
    const std::string r = "\nref               ", o = "\nother             ";
    EXPECT_EQ(FormatAlignedSeq(5), "\n" + r + "ACDEF" + o + "AC--F\n" + r + "--+--" + o +
                                       "----+\n\n\n" + r + "GHIKL" + o + "GHIK-\n" + r + "-+---" +
                                       o + "-----\n\n\n" + r + "MN   " + o + "MN   \n" + r +
                                       "-+   " + o + "+-   \n\n\n");
}

TEST_F(Export, RawSequenceFirstDotsAndSimilarityMarks) {
    LoadDefaultWeightMatrix();
    const int A = MatrixLetterIndex('A'), G = MatrixLetterIndex('G');
    const int K = MatrixLetterIndex('K'), R = MatrixLetterIndex('R');
    wgts[K][R] = wgts[R][K] = 2;
    wgts[A][G] = wgts[G][A] = -1;
    gSimilarityCutoff = 1;
    gDrawSimilarity = 1;
    gAlignWithDots = 1;
    GappedLayer("AK", "ref", 0);
    GappedLayer("AR", "one", 1);
    GappedLayer("GK", "two", 2);
    const i16 raw = GappedLayer("AK", "target", 0);
    PDB[raw].flags |= kLayerRawSequence;
    EXPECT_EQ(FormatAlignedSeq(2), "\n"
                                   "target            AK"
                                   "\nref               AK"
                                   "\none               .R"
                                   "\ntwo               G."
                                   "\n" +
                                       std::string(19, ' ') + ".\n\n");
}

// The similarity marks compare the characters the lines show: the reference shows its
// terminal pseudo-groups as blanks, so their columns get a blank mark; another layer shows
// its C-terminal pseudo-group as '-', which matches a gap of the reference.
TEST_F(Export, SimilarityMarksFollowTheCharactersShown) {
    LoadDefaultWeightMatrix();
    gDrawSimilarity = 1;
    const i16 ref = GappedLayer("<AK>-", "ref", 0);
    const i16 other = GappedLayer("<AK->", "other", 1);
    for (const i16 l : {ref, other})
        for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
            GroupRecord *G = PDB[l].groups[g];
            if (G->kind == '<') G->flags |= kGroupHHT;
            if (G->kind == '>') G->flags |= kGroupOXT;
        }
    // ref: N-terminal, A, K, C-terminal, a gap; other: N-terminal, A, K, a gap, C-terminal.
    const std::string r = "\nref" + std::string(15, ' '), o = "\nother" + std::string(13, ' ');
    EXPECT_EQ(FormatAlignedSeq(5),
              "\n" + r + " AK -" + o + " AK--" + "\n" + std::string(18, ' ') + " ** *\n\n");
}

// The codon pass writes every residue's codon, also those whose codon index is the code of
// the characters that mark a terminal pseudo-group (60 GGT and 62 GGA); a terminal
// pseudo-group writes the gap codon.
TEST_F(Export, CodonPassWritesEveryCodonAndGapCodonsForTerminalGroups) {
    gAlignWindowDrawStyle = 0x1;
    const i16 ref = GappedLayer("GGG>", "ref", 0);
    const u16 codons[] = {60, 61, 62, 0};
    for (u32 g = 0; g < 4; ++g)
        PDB[ref].groups[g]->codon = codons[g];
    PDB[ref].groups[3]->flags |= kGroupOXT;
    const std::string name = "ref" + std::string(16 - 3, ' ') + "  ";
    EXPECT_EQ(FormatAlignedSeq(4),
              "\n\n" + name + " G  G  G    " + "\n\n" + name + "GGTGGCGGA---" + "\n\n\n");
}

// One structure loaded twice: both lines show the same characters, so every column the
// reference shows as a letter or a gap is marked '*' and every column it shows as a blank
// (its terminal pseudo-groups, past its ends) is left blank. In the lines of the other copy
// such a column reads '-' (its C-terminal pseudo-group): 1 column for 1ubi, one at each of
// the four chain ends of 2hhb.
TEST_F(Export, SimilarityOfAStructureWithItselfIsBlankUnderTheReferenceBlanks) {
    LoadDefaultWeightMatrix();
    gDrawSimilarity = 1;
    struct Case {
        const char *entry;
        int blankOverDash; // columns where the reference shows a blank and the copy '-'
    };
    const Case cases[] = {{"pdb/1ubi.pdb.gz", 1}, {"pdb/2hhb.pdb.gz", 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        ResetAllGlobals();
        LoadDefaultWeightMatrix();
        gDrawSimilarity = 1;
        gWriteAAnb = 0;
        gSpaceEach10aa = 0;
        for (i16 l = 0; l < 2; ++l) {
            ASSERT_EQ(LoadEntry(Fixture(c.entry)), 1);
            ResetAlignPos(l);
        }
        const std::string text = FormatAlignedSeq(60);
        // The blocks: the reference's line, the copy's line, the similarity line.
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);
        ASSERT_FALSE(lines.empty());
        ASSERT_EQ(lines.size() % 3, 0u);
        int blankOverDash = 0, marked = 0;
        for (std::size_t b = 0; b < lines.size(); b += 3) {
            const std::string &ref = lines[b], &copy = lines[b + 1], &marks = lines[b + 2];
            ASSERT_EQ(ref.size(), 18u + 60u);
            ASSERT_EQ(copy.size(), ref.size());
            ASSERT_EQ(marks.size(), ref.size());
            EXPECT_EQ(marks.substr(0, 18), std::string(18, ' '));
            for (std::size_t k = 18; k < ref.size(); ++k) {
                const char want = ref[k] == ' ' ? ' ' : '*';
                EXPECT_EQ(marks[k], want) << "column " << (b / 3) * 60 + (k - 18);
                if (ref[k] == ' ' && copy[k] == '-') ++blankOverDash;
                marked += marks[k] == '*';
            }
        }
        EXPECT_EQ(blankOverDash, c.blankOverDash);
        EXPECT_GT(marked, 0);
    }
}

TEST_F(Export, NumberColumnAndSpacesEveryTenColumns) {
    gWriteAAnb = 1;
    gSpaceEach10aa = 1;
    const i16 l = GappedLayer("--ACDEFGHIKLMN", "ref", 0);
    for (u32 g = 0; g < PDB[l].nbGroups; ++g)
        std::snprintf(PDB[l].groups[g]->resNum, sizeof PDB[l].groups[g]->resNum, "%-4u", 101 + g);
    const std::string name = "ref" + std::string(13, ' ') + "  ";
    EXPECT_EQ(FormatAlignedSeq(10), "\n\n" + name + "101  " + " " + "  ACDEFGHI" + "\n\n" + "\n" +
                                        name + "109  " + " " + "KLMN      " + "\n\n");
}

// Residues numbered from -5 (as the N-terminal extension of some cytochromes c): the number
// column carries the number as the structure has it, in the same five columns (it used to
// read 65531).
TEST_F(Export, NumberColumnOfNegativeResidueNumbers) {
    gWriteAAnb = 1;
    const i16 l = GappedLayer("ACDEFGHIKLMN", "ref", 0);
    for (u32 g = 0; g < PDB[l].nbGroups; ++g)
        std::snprintf(PDB[l].groups[g]->resNum, sizeof PDB[l].groups[g]->resNum, "%-4d",
                      static_cast<int>(g) - 5);
    const std::string name = "ref" + std::string(13, ' ') + "  ";
    EXPECT_EQ(FormatAlignedSeq(10), "\n\n" + name + "-5   " + "ACDEFGHIKL" + "\n\n" + "\n" + name +
                                        "5    " + "MN        " + "\n\n");
}

TEST_F(Export, FastaRecordsOfFiftyEndWithAnEmptyLine) {
    const i16 l = SequenceLayer(std::string(100, 'W').c_str(), "target");
    ResetAlignPos(l);
    PDB[l].flags |= kLayerRawSequence;
    std::FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    DumpFastA(f);
    std::rewind(f);
    char buf[300] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n),
              ">target\n" + std::string(50, 'W') + "\n" + std::string(50, 'W') + "\n\n");
    gNbAAperLine = 30;
    ASSERT_EQ(DumpSeq(l, Temp("seq.fasta").c_str()), 0u);
    EXPECT_EQ(ReadFile(Temp("seq.fasta")), ">target\n" + std::string(30, 'W') + "\n" +
                                               std::string(30, 'W') + "\n" + std::string(30, 'W') +
                                               "\n" + std::string(10, 'W') + "\n");
}

TEST_F(Export, GappedFastaWithAndWithoutCodons) {
    GappedLayer("ACDEFG", "ref", 0);
    const i16 b = GappedLayer("AC--FG", "other", 1);
    for (u32 g = 0; g < PDB[b].nbGroups; ++g)
        PDB[b].groups[g]->codon = 0; // TTT
    PDB[b].groups[3]->flags |= kGroupOXT;
    EXPECT_EQ(FormatGappedFasta(0), ">ref\nACDEFG\n>other\nAC--F-\n");
    const std::string codons = FormatGappedFasta(1);
    EXPECT_NE(codons.find(">other\nTTTTTT------TTT---\n"), std::string::npos) << codons;
}

// Reads a gapped FASTA file back with EMBOSS seqret (as FASTA) and Biopython's AlignIO
// when they are installed, and compares the sequences and gaps.
TEST_F(Export, GappedFastaAndFormattedAlignmentReadByOtherPrograms) {
    GappedLayer("MKV-LSAGHW--EQRT", "ref", 0);
    GappedLayer("MRVALSA-HWKKEQ-T", "other", 1);
    GappedLayer("--VALSAGHWKKEQRT", "third", 2);
    const std::string path = Temp("gapped.fasta");
    ASSERT_EQ(DumpGappedFasta(path.c_str(), 0), 0u);
    const std::string expected = ">ref\nMKV-LSAGHW--EQRT\n>other\nMRVALSA-HWKKEQ-T\n"
                                 ">third\n--VALSAGHWKKEQRT\n";
    EXPECT_EQ(ReadFile(path), expected);
    bool ranOne = false;
    int status = -1;
    SpawnOptions opt;
    opt.stdoutPath = Temp("seqret.log");
    const std::string out = Temp("seqret.fasta");
    if (SpawnProgram({"seqret", "-sequence", "fasta::" + path, "-outseq", "fasta::" + out, "-auto"},
                     opt, &status) &&
        status == 0) {
        ranOne = true;
        // seqret keeps the gaps and the names; strip its line layout and descriptions
        std::string got, line;
        std::istringstream in(ReadFile(out));
        while (std::getline(in, line))
            got += line[0] == '>' ? "\n" + line.substr(0, line.find(' ')) + "\n" : line;
        EXPECT_EQ(got + "\n", "\n" + expected.substr(0, expected.size() - 1) + "\n") << got;
    }
    const std::string py = Temp("aligned.py");
    WriteFile(py,
              "import sys\nfrom Bio import AlignIO\n"
              "a = AlignIO.read(sys.argv[1], 'fasta')\n"
              "open(sys.argv[2], 'w').write(''.join('>%s\\n%s\\n' % (r.id, r.seq) for r in a))\n");
    const std::string python = ORMEX_TEST_PYTHON;
    if (SpawnProgram({python, "-c", "import Bio"}, opt, &status) && status == 0) {
        ranOne = true;
        ASSERT_TRUE(SpawnProgram({python, py, path, Temp("bio.fasta")}, opt, &status));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(ReadFile(Temp("bio.fasta")), expected);
    }
    if (!ranOne) GTEST_SKIP() << "neither EMBOSS seqret nor python3-biopython is installed";
}

TEST_F(Export, CorrespondenceTableHasOneCellPerSelectedColumn) {
    const i16 a = GappedLayer("ACDEFGHIKL", "a", 0);
    const i16 b = GappedLayer("ACDEF----L", "b", 1);
    GappedLayer("ACDEFGHIKL", "unmarked", 2);
    PDB[a].flags |= kLayerMarked;
    PDB[b].flags |= kLayerMarked;
    PDB[2].flags &= ~static_cast<u32>(kLayerMarked);
    for (i16 l : {a, b})
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            std::snprintf(PDB[l].groups[g]->resNum, sizeof PDB[l].groups[g]->resNum, "%u", g + 1);
    PDB[a].groups[5]->flags |= kGroupSelected; // column 5
    PDB[b].groups[5]->flags |= kGroupSelected; // L, column 9
    EXPECT_EQ(FormatSelectedCorrespondTable(), "a\tG6\t*\tL10\t \t\nb\t-\t\tL6\t*\t\n");
}

TEST_F(Export, RemoteAnswerPlacesTheRangeAndGrowsTheAlignment) {
    const i16 a = GappedLayer("ACDEFGH", "a", 0);
    const i16 b = GappedLayer("ACDEFGH", "b", 1);
    for (i16 l : {a, b})
        PDB[l].groups[2]->flags |= kGroupSelected, PDB[l].groups[4]->flags |= kGroupSelected;
    i32 lo = 0, hi = 0;
    ASSERT_TRUE(SelectedColumnRange(&lo, &hi));
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 4);
    EXPECT_EQ(FormatAlignSelectionRequest(lo, hi), ">0 2 4 a\nDEF\n>1 2 4 b\nDEF\n");
    // the answer is three columns longer than the range
    const std::string path = Temp("answer.txt");
    WriteFile(path, "junk before\r\n>0 2 4 a\r\nD-E\r\n--F\r\n>1 2 4\r\n---DEF\r\n");
    ASSERT_EQ(UpdateAlignmentSelection(path.c_str()), 0u);
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{0, 1, 2, 4, 7, 8, 9}));
    EXPECT_EQ(ColumnsOf(b), (std::vector<i32>{0, 1, 5, 6, 7, 8, 9}));
    EXPECT_EQ(PDB[a].alignLength, 10);
}

TEST_F(Export, RemoteAnswerWithOtherLettersOrNoRecordChangesNothing) {
    const i16 a = GappedLayer("ACDEFGH", "a", 0);
    const std::vector<i32> before = ColumnsOf(a);
    const std::string path = Temp("answer.txt");
    WriteFile(path, ">0 2 4\nDKF\n");
    EXPECT_EQ(UpdateAlignmentSelection(path.c_str()), 1u);
    EXPECT_TRUE(Shown("differs from its residues"));
    WriteFile(path, ">0 2 4\nDE\n"); // a residue left without a column
    EXPECT_EQ(UpdateAlignmentSelection(path.c_str()), 1u);
    WriteFile(path, "nothing here\n");
    EXPECT_EQ(UpdateAlignmentSelection(path.c_str()), 1u);
    EXPECT_TRUE(Shown("Error Processing Output"));
    EXPECT_EQ(ColumnsOf(a), before);
}

class Tressel : public Export {
  protected:
    void SetUp() override {
        Export::SetUp();
        ref = GappedLayer("MKVLSAGHW--EQRTYPNDCFI", "template", 0);
        raw = GappedLayer("MKV-SAGHWKKEQRTY--DCF", "target", 0);
        PDB[raw].flags |= kLayerRawSequence;
        gAlignRefSeq = ref;
        path = Temp("tressel.txt");
    }
    i16 ref = -1, raw = -1;
    std::string path;
};

TEST_F(Tressel, FileLayoutAndRoundTrip) {
    const std::vector<i32> rawColumns = ColumnsOf(raw);
    ASSERT_EQ(SaveTresselAlignment(path.c_str()), 0u);
    const std::string text = ReadFile(path);
    EXPECT_EQ(
        text.substr(0, text.find("*\n") + 2),
        "#ORMEX tressel-like alignment (sequence to model/Template)\n>target\n>template\n*\n");
    EXPECT_NE(text.find("\n  L \n"), std::string::npos); // template letter, target gap
    EXPECT_NE(text.find("\n K  \n"), std::string::npos); // target letter, template gap
    EXPECT_EQ(text.substr(text.size() - 13), "\n FF \n  I \n*\n");
    // a second save replaces the file
    ASSERT_EQ(SaveTresselAlignment(path.c_str()), 0u);
    EXPECT_EQ(ReadFile(path), text);
    // scramble the target's columns, then read the file back
    ResetAlignPos(raw);
    ASSERT_EQ(LoadTresselAlignment(path.c_str()), 0u);
    EXPECT_EQ(ColumnsOf(raw), rawColumns);
}

TEST_F(Tressel, ReaderChecksBothSequencesBeforeAnythingChanges) {
    PDB[ref].groups[19]->flags |= kGroupOXT; // an OXT pseudo-group ends the template
    PDB[ref].groups[19]->kind = 'I';
    ASSERT_EQ(SaveTresselAlignment(path.c_str()), 0u);
    const std::string good = ReadFile(path);
    const u16 refGroups = PDB[ref].nbGroups;
    const std::vector<i32> rawColumns = ColumnsOf(raw);
    // the 17th template letter differs
    std::string bad = good;
    std::size_t pos = bad.find("\n*\n") + 3;
    for (int n = 0; pos < bad.size(); pos = bad.find('\n', pos) + 1)
        if (bad[pos + 2] != ' ' && ++n == 17) break;
    ASSERT_EQ(bad[pos + 2], 'D');
    bad[pos + 2] = 'W';
    WriteFile(path, bad);
    EXPECT_EQ(LoadTresselAlignment(path.c_str()), 1u);
    EXPECT_TRUE(Shown("your template looks different from the Tressel one"));
    EXPECT_TRUE(Shown("Failed in group No   (17)"));
    EXPECT_EQ(PDB[ref].nbGroups, refGroups); // the OXT group is still there
    // a target letter differs
    bad = good;
    const std::size_t k = bad.find("\n K  \n");
    ASSERT_NE(k, std::string::npos);
    bad[k + 2] = 'Y';
    WriteFile(path, bad);
    EXPECT_EQ(LoadTresselAlignment(path.c_str()), 1u);
    EXPECT_TRUE(Shown("your Sequence to model looks different from the Tressel one"));
    // no closing line
    WriteFile(path, good.substr(0, good.size() - 2));
    EXPECT_EQ(LoadTresselAlignment(path.c_str()), 1u);
    EXPECT_TRUE(Shown("ends before its closing"));
    EXPECT_EQ(ColumnsOf(raw), rawColumns);
    EXPECT_EQ(PDB[ref].nbGroups, refGroups);
    // the good file loads: names are not compared, the OXT group goes
    std::string renamed = good;
    renamed.replace(renamed.find(">target"), 7, ">other");
    WriteFile(path, renamed);
    EXPECT_EQ(LoadTresselAlignment(path.c_str()), 0u);
    EXPECT_EQ(PDB[ref].nbGroups, refGroups - 1);
    EXPECT_EQ(ColumnsOf(raw), rawColumns);
}

TEST_F(Tressel, ShortLinesAndCarriageReturnsAreRead) {
    // "M" and "K" paired, then a lone template letter on a line without trailing blanks
    ResetAllGlobals();
    ref = GappedLayer("MKV", "template", 0);
    raw = GappedLayer("MK", "target", 0);
    PDB[raw].flags |= kLayerRawSequence;
    gAlignRefSeq = ref;
    WriteFile(path, "#x\r\n>a\r\n>b\r\n*\r\n MM\r\n  K\r\n KV\r\n*\r\n");
    ASSERT_EQ(LoadTresselAlignment(path.c_str()), 0u);
    EXPECT_EQ(ColumnsOf(raw), (std::vector<i32>{0, 2}));
    WriteFile(path, "*\n M\n*\n"); // the template letter is missing from a 2-character line
    EXPECT_EQ(LoadTresselAlignment(path.c_str()), 0u);
}

// The start of the column block: the first line that begins with '*', whatever comes
// before it; the block's first line is read next. A file without one ends the search.
TEST_F(Tressel, StartOfTheBlockIsTheFirstStarLine) {
    struct Case {
        const char *text;
        i16 result;
        const char *next; // the line read after the start ("" when none)
    };
    const Case cases[] = {
        {"#ORMEX tressel\n>target\n>template\n*\n MM \n*\n", 0, " MM "},
        {"#x\r\n>a *\r\n>b\r\n*\r\n KV\r\n", 0, " KV"}, // a '*' inside a line is no start
        {"* the block starts here\n AA \n", 0, " AA "},
        {"*", 0, ""},
        {"#ORMEX tressel\n>target\n>template\n MM \n", 1, ""},
        {"", 1, ""},
    };
    for (const Case &c : cases) {
        const std::string text = c.text;
        LineSource src(text.data(), text.size());
        char line[1024];
        EXPECT_EQ(GetStartOfalignement(src, line, sizeof line), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_EQ(line[0], '*') << c.text;
        }
        char next[1024] = "";
        if (!ReadTextLine(src, next, sizeof next).got) next[0] = 0;
        EXPECT_STREQ(next, c.next) << c.text;
    }
}

TEST_F(Tressel, NoRawSequenceOrNoFileIsRefused) {
    EXPECT_EQ(LoadTresselAlignment(Temp("missing.txt").c_str()), 1u);
    EXPECT_TRUE(
        Shown("Can't Open file " + Temp("missing.txt") + ": " + std::strerror(ENOENT) + "."));
    PDB[raw].flags &= ~static_cast<u32>(kLayerRawSequence);
    ASSERT_EQ(SaveTresselAlignment(path.c_str()), 0u);
    const std::size_t shown = MessageCount();
    EXPECT_EQ(LoadTresselAlignment(path.c_str()), 1u);
    EXPECT_EQ(MessageCount(), shown);
}

// Garbage never crashes a reader and never leaves columns out of order.
TEST_F(Tressel, ReadersFedRandomBytes) {
    std::mt19937 rng(36);
    const std::string alphabet = "MKVLSAGHW- *>\n\r0123456789";
    for (int round = 0; round < 200; ++round) {
        std::string text = round % 2 ? "*\n" : ">0 0 5\n";
        const int n = static_cast<int>(rng() % 400);
        for (int i = 0; i < n; ++i)
            text += (rng() % 8 == 0) ? static_cast<char>(rng() % 256)
                                     : alphabet[rng() % alphabet.size()];
        WriteFile(path, text);
        if (round % 2)
            LoadTresselAlignment(path.c_str());
        else
            UpdateAlignmentSelection(path.c_str());
        for (i16 l : {ref, raw}) {
            i32 prev = -1;
            for (i32 c : ColumnsOf(l)) {
                if (c < 0) continue;
                ASSERT_GT(c, prev) << "round " << round;
                ASSERT_LT(c, PDB[l].alignLength) << "round " << round;
                prev = c;
            }
        }
    }
    headless::ClearFailures(); // the error file is shown in a text window that tests lack
}

} // namespace
} // namespace ormex::align_test
