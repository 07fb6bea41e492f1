// Saving a layer whose text is larger than the block the writer hands to the staged file at
// a time (1ojx: 21,474 atoms, about 1.4 MB of text): nothing lost, repeated or moved at the
// block edges, and a save refused or failing after some blocks were staged leaves the file
// as it was.
#include <gtest/gtest.h>

#include "../platform/file_size_limit.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "model/pdb_in.h"
#include "model/pdbwrite_output.h"
#include "pdbwrite_util.h"
#include "platform/headless/headless.h"

namespace ormex {
namespace {

using namespace pdbwrite_test;

const std::string kEntry = std::string(ORMEX_FIXTURES) + "/pdb/1ojx.pdb.gz";

std::string ReadGzip(const std::string& path) {
    std::string text;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return text;
    char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    gzclose(f);
    return text;
}

// Columns 13-54 (atom name to z) of the ATOM and HETATM records, in file order; with
// `dropLoneAtoms`, without the amino-acid residues of a single ATOM record (the lone N that
// ends each chain of 1ojx, which the reader leaves out).
std::vector<std::string> AtomFields(const std::string& text, bool dropLoneAtoms = false) {
    std::vector<std::string> lines;
    std::map<std::string, int> perResidue;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ATOM  ", 0) == 0 || line.rfind("HETATM", 0) == 0) {
            lines.push_back(line);
            if (line.rfind("ATOM  ", 0) == 0) ++perResidue[line.substr(17, 10)];
        }
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (!dropLoneAtoms || line.rfind("ATOM  ", 0) != 0 || perResidue[line.substr(17, 10)] > 1)
            out.push_back(line.substr(12, 42));
    return out;
}

class PdbWriteLargeTest : public WriterTest {
  protected:
    void SetUp() override {
        WriterTest::SetUp();
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        gLoadProtPrefs.skipWaters = 0;
        ASSERT_EQ(LoadPdbLayers(kEntry.c_str(), nullptr, 0), 1);
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
    }
    void TearDown() override {
        headless::ResetHeadless();
        WriterTest::TearDown();
    }
    // Staged files left in the test's folder.
    std::vector<std::string> StagedFiles() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            if (e.path().filename().string().find(".ormex-") != std::string::npos)
                names.push_back(e.path().filename().string());
        return names;
    }
    // Puts the last atom of the last group out of the columns' range: refused at the end.
    static void SpoilLastAtom() {
        const LayerRecord& L = PDB[0];
        GroupRecord* G = L.groups[L.nbGroups - 1];
        G->coords()[G->atomCount - 1][0] = 12345.0;
    }
};

// The atom records come out as the entry has them (renumbered), each once and in order,
// followed by the tag records and the end, in one piece.
TEST_F(PdbWriteLargeTest, EveryAtomIsWrittenOnceInOrder) {
    const std::string path = Path("big.pdb");
    ASSERT_EQ(pdb_Output(0, path.c_str(), 1, 0, 0, 0), 0u);
    const std::string text = ReadFile(path);
    ASSERT_GT(text.size(), 1u << 20) << "the save must span more than one block";
    EXPECT_EQ(AtomFields(text), AtomFields(ReadGzip(kEntry), true));
    // Serials run 1, 2, 3 ... without a gap or a repeat.
    long expected = 1, atoms = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ATOM  ", 0) != 0 && line.rfind("HETATM", 0) != 0 && line.rfind("TER", 0) != 0) continue;
        ASSERT_EQ(FormatSerial(static_cast<u32>(expected)), line.substr(6, 5)) << line;
        ++expected;
        ++atoms;
    }
    EXPECT_EQ(atoms, 21474 - 10);
    // One end record, last.
    EXPECT_EQ(text.find("\nEND\n"), text.size() - 5);
    // Saved again from what was read back: the same text.
    const std::string again = Path("again.pdb");
    ResetAllGlobals();
    SetFolderPath(kFolderTemp, dir_.c_str());
    gTempParID = kFolderTemp;
    gLoadProtPrefs.skipWaters = 0;
    ASSERT_EQ(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
    ASSERT_EQ(pdb_Output(0, again.c_str(), 1, 0, 0, 0), 0u);
    EXPECT_EQ(ReadFile(again), text);
}

// An atom refused after a megabyte of the layer was staged: the file keeps its text and no
// staged file is left beside it.
TEST_F(PdbWriteLargeTest, ARefusedAtomAfterSomeBlocksLeavesTheFile) {
    SpoilLastAtom();
    const std::string path = Path("kept.pdb");
    std::ofstream(path, std::ios::trunc) << "HEADER    OLD\nEND\n";
    EXPECT_EQ(pdb_Output(0, path.c_str(), 1, 0, 0, 0), 1u);
    EXPECT_EQ(ReadFile(path), "HEADER    OLD\nEND\n");
    EXPECT_TRUE(StagedFiles().empty());
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_NE(headless::Messages()[0].find("12345"), std::string::npos) << headless::Messages()[0];
}

// In a project saved as one batch, a refused layer adds nothing to the batch's file: the
// committed file holds the other layer alone, as a save of that layer by itself gives it.
TEST_F(PdbWriteLargeTest, ARefusedLayerAddsNothingToABatch) {
    const std::string small = std::string(ORMEX_FIXTURES) + "/pdb/3nzl.pdb.gz";
    ASSERT_EQ(LoadPdbLayers(small.c_str(), nullptr, 0), 1);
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
TEST_F(PdbWriteLargeTest, AWriteFailingMidwayIsReportedAndLeavesTheFile) {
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
    EXPECT_TRUE(StagedFiles().empty());
    ASSERT_EQ(headless::Messages().size(), 1u);
    const std::string& m = headless::Messages()[0];
    EXPECT_NE(m.find("Cannot write file"), std::string::npos) << m;
    EXPECT_NE(m.find("File too large"), std::string::npos) << m;
}

} // namespace
} // namespace ormex
