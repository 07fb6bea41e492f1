// Saved files read back as they were written: atom serials beyond 99999, a project layer
// saved with none of its groups, and per-group records of a file whose waters are skipped
// while loading.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "model/pdb_in.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "model/serials.h"
#include "model/tags.h"
#include "pdbwrite_util.h"
#include "platform/headless/headless.h"
#include "settings/colors.h"

namespace ormex {
namespace {

using namespace pdbwrite_test;

class SavedFilesReadBackTest : public WriterTest {
  protected:
    void SetUp() override {
        WriterTest::SetUp();
        gLoadProtPrefs.skipWaters = 0; // the tests that skip waters say so
    }
    i32 Load(const std::string &path) { return LoadPdbLayers(path.c_str(), nullptr, 0); }
};

// ---------------------------------------------------------------- serial numbers

TEST(AtomSerials, DecodesDecimalAndHybrid36Fields) {
    const long power4 = 36L * 36 * 36 * 36;
    struct Case {
        const char *field;
        long value;
    } cases[] = {
        {"    1", 1},
        {"99999", 99999},
        {"A0000", 100000},
        {"A0001", 100001},
        {"A000Z", 100035},
        {"A0010", 100036},
        {"B0000", 100000 + power4},
        {"ZZZZZ", 100000 + 26 * power4 - 1},
        {"a0000", 100000 + 26 * power4},
        {"zzzzz", 100000 + 52 * power4 - 1},
        {"   -5", -5},
    };
    for (const Case &c : cases) {
        long v = -12345;
        EXPECT_TRUE(DecodeSerial(c.field, 5, &v)) << c.field;
        EXPECT_EQ(v, c.value) << c.field;
    }
    // Not a number: blank, mixed letter cases, a letter form of fewer than five characters,
    // two words.
    for (const char *bad : {"     ", "Aa000", "aA000", " A000", "12 34", "*****"}) {
        long v = 7;
        EXPECT_FALSE(DecodeSerial(bad, 5, &v)) << bad;
        EXPECT_EQ(v, 7) << bad;
    }
}

// Residue numbers in their four columns: decimal from -999 to 9999, then hybrid-36 from
// "A000" (10000); beyond either end four stars, which read as no number.
TEST(AtomSerials, ResidueNumbersReadBackInTheirFourColumns) {
    const long power3 = 36L * 36 * 36;
    struct Case {
        long value;
        const char *text;
    } cases[] = {{1, "   1"},
                 {-999, "-999"},
                 {9999, "9999"},
                 {10000, "A000"},
                 {10035, "A00Z"},
                 {20001, "A7PT"},
                 {10000 + 26 * power3 - 1, "ZZZZ"},
                 {10000 + 26 * power3, "a000"},
                 {10000 + 52 * power3 - 1, "zzzz"}};
    for (const Case &c : cases) {
        char text[5];
        EXPECT_STREQ(EncodeHybrid36(c.value, 4, text), c.text) << c.value;
        long v = 0;
        EXPECT_TRUE(DecodeHybrid36(c.text, 4, 4, &v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    for (long beyond : {-1000L, 10000 + 52 * power3}) {
        char text[5];
        EXPECT_STREQ(EncodeHybrid36(beyond, 4, text), "****") << beyond;
    }
    long v = 7;
    EXPECT_FALSE(DecodeHybrid36("****", 4, 4, &v));
    EXPECT_FALSE(DecodeHybrid36("A0000", 5, 4, &v)); // five characters are no residue number
    EXPECT_EQ(v, 7);
}

TEST(AtomSerials, ReadsBackEverySerialTheWriterPrints) {
    const u32 power4 = 36u * 36u * 36u * 36u;
    const u32 upperEnd = 100000u + 26u * power4;
    for (u32 s : {1u, 9999u, 99999u, 100000u, 100001u, 123456u, upperEnd - 1, upperEnd,
                  upperEnd + 1, 100000u + 52u * power4 - 1}) {
        const std::string text = FormatSerial(s);
        ASSERT_EQ(text.size(), 5u) << s;
        long v = 0;
        EXPECT_TRUE(DecodeSerial(text.c_str(), 5, &v)) << text;
        EXPECT_EQ(v, static_cast<long>(s)) << text;
    }
}

// A layer of more than 99999 atoms: ten-atom filler groups, then a ligand of three atoms
// bonded to a one-atom group. The ligand's atoms carry hybrid-36 serials in ATOM and
// CONECT lines; reloaded, they must name the same atoms (first serials, and the bonds
// read from CONECT, the one between the two groups included).
TEST_F(SavedFilesReadBackTest, LayerOfMoreThan99999AtomsReloadsItsConectBonds) {
    const i16 l = NewLayer("big");
    const int fillers = 10000;
    for (int k = 0; k < fillers; ++k) {
        const f64 x = (k % 100) * 40.0, y = (k / 100) * 40.0;
        AddGroup(l, kKindHetero, "UNL", k + 1, 'A', 0x43,
                 {{" C1 ", x, y, 0},
                  {" C2 ", x + 3, y, 0},
                  {" C3 ", x + 6, y, 0},
                  {" C4 ", x + 9, y, 0},
                  {" C5 ", x + 12, y, 0},
                  {" C6 ", x, y + 3, 0},
                  {" C7 ", x + 3, y + 3, 0},
                  {" C8 ", x + 6, y + 3, 0},
                  {" C9 ", x + 9, y + 3, 0},
                  {" C10", x + 12, y + 3, 0}});
    }
    const u16 lig = static_cast<u16>(fillers);
    GroupRecord *L1 =
        AddGroup(l, kKindHetero, "LIG", 20001, 'B', 0x43,
                 {{" C1 ", -50, -50, -50}, {" C2 ", -48.5, -50, -50}, {" O3 ", -47.8, -48.8, -50}});
    AddBond(L1, 0, 1, lig);
    AddBond(L1, 1, 2, lig);
    GroupRecord *L2 =
        AddGroup(l, kKindHetero, "ZN", 20002, 'B', 0x43, {{"ZN  ", -47.8, -47.0, -50}});
    AddBond(L2, 0, 2, lig);

    const std::string path = Path("big.pdb");
    ASSERT_EQ(pdb_Output(l, path.c_str(), 1, 0, 0, 0), 0u);
    const std::string text = ReadFile(path);
    // Residue numbers from 10000 are hybrid-36 in their four columns ("A000" = 10000), so
    // that the coordinates stay in theirs.
    ASSERT_NE(text.find("HETATMA0001  C1  LIG BA7PT     -50.000"), std::string::npos);
    ASSERT_NE(text.find("HETATM99991  C1  UNL AA000    3960.0003960.000"), std::string::npos);
    ASSERT_NE(text.find("CONECTA0004A0003"), std::string::npos);

    ASSERT_EQ(Load(path), 1);
    const LayerRecord &R = PDB[1];
    ASSERT_EQ(R.nbGroups, fillers + 2);
    const GroupRecord *G = R.groups[lig];
    const GroupRecord *Z = R.groups[lig + 1];
    ASSERT_STREQ(G->name, "LIG");
    EXPECT_STREQ(G->resNum, "20001");
    EXPECT_STREQ(R.groups[fillers - 1]->resNum, "10000");
    EXPECT_EQ(R.groups[fillers - 1]->coords()[0][1], 3960.0);
    EXPECT_EQ(G->firstSerial, 100001u);
    EXPECT_EQ(Z->firstSerial, 100004u);
    EXPECT_EQ(R.groups[fillers - 1]->firstSerial, 99991u);
    // The zinc is bonded to the ligand's oxygen (read from CONECT: the two are in
    // different groups, so no distance rule makes this bond).
    bool zincBond = false;
    for (const GroupRecord *X : {G, Z})
        for (u32 b = 0; b < X->bondCount; ++b) {
            const BondRecord &B = X->bonds[b];
            if ((X == Z && B.partnerGroup == lig && B.partnerAtom == 2) ||
                (X == G && B.partnerGroup == lig + 1 && B.atom == 2))
                zincBond = true;
        }
    EXPECT_TRUE(zincBond);
}

// ---------------------------------------------------------------- coordinates of 1000 A or more

// The atom lines of a saved file (records, serials, names, coordinates, occupancy, B-factor).
std::string AtomLines(const std::string &text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) out += line + "\n";
        at = end + 1;
    }
    return out;
}

// Positions whose coordinates fill their eight columns (1000 to 9999.980, -999.999), in
// every column and next to each other, are saved and read back as they were: the same
// positions, and saved again the same records.
TEST_F(SavedFilesReadBackTest, CoordinatesThatFillTheirColumnsReadBackAsWritten) {
    const f64 edge[] = {999.999, 1000.0, 1234.567, 9999.98, -999.999, 26.337, -0.5};
    const i16 l = NewLayer("tiled");
    std::vector<std::array<f64, 3>> written;
    int n = 0;
    for (f64 x : edge)
        for (f64 y : edge)
            for (f64 z : {edge[(n + 1) % 7], edge[(n + 4) % 7]}) {
                AddGroup(l, kKindHetero, "ION", ++n, 'A', 0x43, {{"ZN  ", x, y, z}});
                written.push_back({x, y, z});
            }
    const std::string path = Path("tiled.pdb");
    ASSERT_EQ(pdb_Output(l, path.c_str(), 1, 0, 0, 0), 0u);
    const std::string first = ReadFile(path);
    ASSERT_NE(first.find("1234.5671234.567"), std::string::npos) << AtomLines(first);

    ASSERT_EQ(Load(path), 1);
    const LayerRecord &R = PDB[nbLayer];
    ASSERT_EQ(static_cast<std::size_t>(R.nbGroups), written.size());
    for (u32 g = 0; g < R.nbGroups; ++g) {
        const f64 *p = R.groups[g]->coords()[0];
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(p[k], written[g][static_cast<std::size_t>(k)]) << "group " << g << " " << k;
    }
    const std::string again = Path("again.pdb");
    ASSERT_EQ(pdb_Output(nbLayer, again.c_str(), 1, 0, 0, 0), 0u);
    EXPECT_EQ(AtomLines(ReadFile(again)), AtomLines(first));
}

// An atom at 9999.999 (the format's mark of an unknown position) reads as an atom without a
// position: it is not written back, and the atoms beside it keep their coordinates.
TEST_F(SavedFilesReadBackTest, UnknownPositionIsReadAsSuchAndNotWritten) {
    const std::string path = Path("unknown.pdb");
    {
        std::FILE *f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(
            "HETATM    1 ZN    ZN A   1    1000.0009999.999   2.000  1.00 10.00          ZN\n"
            "HETATM    2 ZN    ZN A   2    1000.0001500.250-999.999  1.00 10.00          ZN\n"
            "END\n",
            f);
        std::fclose(f);
    }
    ASSERT_EQ(Load(path), 1);
    const LayerRecord &R = PDB[nbLayer];
    ASSERT_EQ(R.nbGroups, 2);
    EXPECT_EQ(R.groups[0]->coords()[0][0], kUndefinedCoord);
    EXPECT_EQ(R.groups[1]->coords()[0][1], 1500.25);
    const std::string again = Path("again.pdb");
    ASSERT_EQ(pdb_Output(nbLayer, again.c_str(), 1, 0, 0, 0), 0u);
    const std::string lines = AtomLines(ReadFile(again));
    EXPECT_EQ(lines.find("9999.999"), std::string::npos) << lines;
    EXPECT_NE(lines.find("1000.0001500.250-999.999"), std::string::npos) << lines;
}

// ---------------------------------------------------------------- project with an empty layer

// A multi-layer file whose first layer was saved with none of its groups selected: that
// layer has no atom lines and no "ORMEXf" record. Its tag records (layer flags, taxon,
// name) and the separator after them must still be read, so that the next layer is read
// as a layer of its own, with its own name and records (not read on into the empty layer,
// which then collects the records of both).
TEST_F(SavedFilesReadBackTest, ProjectLayerSavedWithNothingSelectedKeepsTheLayersAfterIt) {
    const i16 a = MakeTinyLayer();
    for (u32 g = 0; g < PDB[a].nbGroups; ++g)
        PDB[a].groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    std::snprintf(PDB[a].views[0].name, sizeof PDB[a].views[0].name, "%s", "only-in-first");
    const i16 b = MakeTinyLayer();
    std::snprintf(PDB[b].name, sizeof PDB[b].name, "%s", "second");
    PDB[b].groups[0]->sideColor = Color2Index(RGBColor{0, 65535, 65535});
    PDB[b].taxon = 10090;

    const std::string path = Path("project.pdb");
    ASSERT_EQ(pdb_Output(a, path.c_str(), 0, 0, 0, 1), 0u);
    ASSERT_EQ(pdb_Output(b, path.c_str(), 1, 0, 0, 1), 0u);
    const std::string text = ReadFile(path);
    const std::size_t sep = text.find("ORMEXE\n");
    ASSERT_NE(sep, std::string::npos);
    ASSERT_EQ(text.rfind("ORMEXf", sep), std::string::npos) << "the first layer has no flag record";

    // The empty layer cannot be a layer of its own; the second layer comes back whole.
    ASSERT_EQ(Load(path), 1);
    const i16 r = static_cast<i16>(b + 1);
    ASSERT_EQ(nbLayer, r);
    EXPECT_STREQ(PDB[r].name, "second");
    EXPECT_EQ(PDB[r].taxon, 10090);
    // The first layer's records stay with it: the second layer has its own saved view only.
    ASSERT_EQ(PDB[r].nbViews, 1u);
    EXPECT_STREQ(PDB[r].views[0].name, "closeup");
    ASSERT_EQ(PDB[r].nbGroups, PDB[b].nbGroups);
    EXPECT_EQ(PDB[r].groups[0]->sideColor, PDB[b].groups[0]->sideColor);
}

// A file of the program's own whose only layer is empty is still refused as before.
TEST_F(SavedFilesReadBackTest, OwnFileWithOnlyAnEmptyLayerLoadsNothing) {
    const i16 a = MakeTinyLayer();
    for (u32 g = 0; g < PDB[a].nbGroups; ++g)
        PDB[a].groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    const std::string path = Path("empty.pdb");
    ASSERT_EQ(pdb_Output(a, path.c_str(), 0, 0, 0, 1), 0u);
    EXPECT_EQ(Load(path), 0);
    EXPECT_EQ(nbLayer, a);
}

// ---------------------------------------------------------------- skipped waters

// Waters between other groups: with the loading option that skips waters, the per-group
// records (display flags, colours, alignment, codons, secondary structure) still go to the
// groups they were written for; the alignment length comes from the last group loaded.
TEST_F(SavedFilesReadBackTest, SkippedWatersDoNotShiftPerGroupRecords) {
    const i16 l = NewLayer("wet");
    LayerRecord &L = PDB[l];
    GroupRecord *ala = AddGroup(l, 'A', "ALA", 1, 'A', 0x23,
                                {{" N  ", 0.0, 0.0, 0.0},
                                 {" CA ", 1.458, 0.0, 0.0},
                                 {" C  ", 2.009, 1.42, 0.0},
                                 {" O  ", 1.251, 2.390, 0.0},
                                 {" CB ", 1.988, -0.773, -1.199}});
    // Waters of three atom lines each: the loader meets each line of a skipped water.
    GroupRecord *w1 = AddGroup(
        l, kKindHetero, "HOH", 301, 'W', 0x20043,
        {{" O  ", 20.0, 20.0, 20.0}, {" H1 ", 20.9, 20.2, 20.0}, {" H2 ", 19.8, 20.9, 20.0}});
    GroupRecord *w2 = AddGroup(
        l, kKindHetero, "HOH", 302, 'W', 0x20043,
        {{" O  ", 25.0, 20.0, 20.0}, {" H1 ", 25.9, 20.2, 20.0}, {" H2 ", 24.8, 20.9, 20.0}});
    GroupRecord *hem = AddGroup(l, kKindHetero, "HEM", 100, 'H', 0x07,
                                {{"FE  ", 10.0, 10.0, 10.0}, {" NA ", 12.0, 10.0, 10.0}});
    GroupRecord *w3 =
        AddGroup(l, kKindHetero, "HOH", 303, 'W', 0x20043, {{" O  ", 30.0, 20.0, 20.0}});
    GroupRecord *zn =
        AddGroup(l, kKindHetero, " ZN", 200, 'Z', 0x0B, {{"ZN  ", -10.0, 10.0, 10.0}});
    for (GroupRecord *w : {w1, w2, w3}) {
        w->sideColor = w->backboneColor = Color2Index(RGBColor{65535, 0, 0});
        w->codon = 60;
        w->alignColumn = 40;
        w->loadedSS = 0x800;
    }
    ala->sideColor = ala->backboneColor = Color2Index(RGBColor{0, 65535, 0});
    hem->sideColor = hem->backboneColor = Color2Index(RGBColor{0, 0, 65535});
    zn->sideColor = zn->backboneColor = Color2Index(RGBColor{65535, 65535, 0});
    ala->codon = 11;
    hem->codon = 22;
    zn->codon = 33;
    ala->alignColumn = 7;
    hem->alignColumn = 8;
    zn->alignColumn = 9;
    ala->loadedSS = 0x400;
    L.flags |= kLayerPredictedSS;
    L.alignLength = 41;
    L.drawOrder = 5;

    const std::string path = Path("wet.pdb");
    ASSERT_EQ(pdb_Output(l, path.c_str(), 1, 0, 0, 1), 0u);

    gLoadProtPrefs.skipWaters = 1;
    ASSERT_EQ(Load(path), 1);
    const LayerRecord &R = PDB[l + 1];
    ASSERT_EQ(R.nbGroups, 3);
    const GroupRecord *want[3] = {ala, hem, zn};
    for (int k = 0; k < 3; ++k) {
        const GroupRecord &got = *R.groups[k];
        SCOPED_TRACE(want[k]->name);
        ASSERT_STREQ(got.name, want[k]->name);
        EXPECT_EQ(got.flags & 63u, want[k]->flags & 63u);
        EXPECT_EQ(got.sideColor, want[k]->sideColor);
        EXPECT_EQ(got.codon, want[k]->codon);
        EXPECT_EQ(got.alignColumn, want[k]->alignColumn);
        EXPECT_EQ(got.loadedSS & 0x1C00u, want[k]->loadedSS & 0x1C00u);
    }
    EXPECT_EQ(R.alignLength, 10);
}

} // namespace
} // namespace ormex
