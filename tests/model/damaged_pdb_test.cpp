// Damaged PDB files: the loader and the searches that run on a loaded layer must neither
// crash nor read out of bounds (the sanitizer build runs this). Each case mutates one of
// the fixture files with a fixed seed: lines cut short, random bytes in the columns,
// records renamed into others, lines dropped, repeated or made very long.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/reset.h"
#include "model/bbox.h"
#include "model/clash.h"
#include "model/hbond.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "pdb_test_util.h"
#include "platform/headless/headless.h"
#include "read_file.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex {
namespace {

using testing_util::LoadText;

std::string ReadFixture(const std::string &name) {
    return testing_util::ReadGzipped(std::string(ORMEX_FIXTURES) + "/" + name);
}

std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        lines.push_back(l);
    return lines;
}

// Keeps a few header lines and the first `keep` atom lines (a whole entry is too slow to
// load thousands of times under the sanitizer), with every other record after them.
std::vector<std::string> Shorten(const std::vector<std::string> &lines, std::size_t keep) {
    std::vector<std::string> out;
    std::size_t header = 0, atoms = 0;
    for (const std::string &l : lines) {
        const bool atom =
            l.rfind("ATOM", 0) == 0 || l.rfind("HETATM", 0) == 0 || l.rfind("ANISOU", 0) == 0;
        if (atom) {
            if (atoms++ < keep) out.push_back(l);
        } else if (l.rfind("REMARK", 0) == 0 || l.rfind("SEQRES", 0) == 0) {
            if (header++ < 20) out.push_back(l);
        } else {
            out.push_back(l);
        }
    }
    return out;
}

const char *const kRecords[] = {"ATOM  ", "HETATM", "CONECT", "ORMEXT", "ORMEXV",
                                "ORMEXf", "ENDMDL", "TPLDB ", "NOTHIN", "CENMAT",
                                "#fract", "CRYST1", "ORIGX1", "SOURCE", "END   ",
                                "ANISOU", "//    ", "TER   ", "MODEL ", ">seq  "};
const char *const kNumbers[] = {"     nan", "     inf", "    -inf", "  1e+308", "-9999999",
                                " 9999.99", "        ", "abcdefgh", "-1e+300 ", "   0.000"};

std::string Mutate(std::vector<std::string> lines, std::mt19937 &rng) {
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % (n ? n : 1)); };
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits && !lines.empty(); ++e) {
        std::size_t i = pick(lines.size());
        std::string &l = lines[i];
        switch (rng() % 9) {
        case 0: // cut the line short
            l.resize(pick(l.size() + 1));
            break;
        case 1: // random bytes in random columns
            for (int k = 0, n = 1 + static_cast<int>(rng() % 8); k < n; ++k) {
                std::size_t c = pick(std::max<std::size_t>(l.size(), 80));
                if (c >= l.size()) l.resize(c + 1, ' ');
                char ch = static_cast<char>(rng() % 256);
                if (ch == '\n' || ch == '\r') ch = '#';
                l[c] = ch;
            }
            break;
        case 2: // rename the record
            if (l.size() < 6) l.resize(6, ' ');
            l.replace(0, 6, kRecords[pick(sizeof kRecords / sizeof *kRecords)]);
            break;
        case 3: // drop a line
            lines.erase(lines.begin() + static_cast<long>(i));
            break;
        case 4: // repeat a line
            lines.insert(lines.begin() + static_cast<long>(i), l);
            break;
        case 5: // a line longer than the line buffer
            l += std::string(1000 + pick(2000), 'X');
            break;
        case 6: { // odd numbers in the coordinate, occupancy and B-factor columns
            static const int kCols[] = {30, 38, 46, 54, 60, 6};
            std::size_t c = static_cast<std::size_t>(kCols[pick(6)]);
            if (l.size() < c + 8) l.resize(c + 8, ' ');
            l.replace(c, 8, kNumbers[pick(sizeof kNumbers / sizeof *kNumbers)]);
            break;
        }
        case 7: // serial numbers and CONECT partners out of range
            if (l.size() < 36) l.resize(36, ' ');
            l.replace(6 + 5 * pick(6), 5, (rng() % 2) ? "99999" : "-9999");
            break;
        default: // a chain, name or residue number changed
            if (l.size() < 27) l.resize(27, ' ');
            l[12 + pick(15)] = static_cast<char>(' ' + rng() % 95);
            break;
        }
    }
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    if (rng() % 4 == 0 && !out.empty()) out.resize(pick(out.size())); // a file cut short
    return out;
}

class DamagedPdbTest : public StartStateTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(DamagedPdbTest, DamagedFilesLoadOrFailCleanly) {
    const std::string text = ReadFixture(GetParam());
    ASSERT_FALSE(text.empty());
    const std::vector<std::string> lines = Shorten(SplitLines(text), 260);
    int iterations = 60;
    if (const char *env = std::getenv("ORMEX_FUZZ_ITERATIONS")) iterations = std::atoi(env);
    unsigned seed = 12345u;
    if (const char *env = std::getenv("ORMEX_FUZZ_SEED"))
        seed = static_cast<unsigned>(std::atol(env));
    std::mt19937 rng(seed + static_cast<unsigned>(text.size()));
    long loaded = 0, groups = 0;
    for (int it = 0; it < iterations; ++it) {
        ResetToStartState();
        const std::string damaged = Mutate(lines, rng);
        SCOPED_TRACE("iteration " + std::to_string(it));
        const i32 added = LoadText(damaged, nullptr, "fuzz.pdb");
        ASSERT_GE(added, 0);
        ASSERT_EQ(nbLayer + 1, added);
        for (i16 l = 0; l <= nbLayer; ++l) {
            const LayerRecord &L = PDB[l];
            ASSERT_GT(L.nbGroups, 0);
            for (u32 g = 0; g < L.nbGroups; ++g)
                ASSERT_NE(L.groups[g], nullptr);
            // The indexed searches find what the plain ones find, also on damaged input.
            const u32 plain = DetectHbondPlain(l);
            const std::vector<HBondRecord> plainList(L.hbonds, L.hbonds + L.nbHbonds);
            ASSERT_EQ(DetectHbond(l), plain);
            for (u32 k = 0; k < plain; ++k) {
                ASSERT_EQ(L.hbonds[k].donorGroup, plainList[k].donorGroup);
                ASSERT_EQ(L.hbonds[k].acceptorGroup, plainList[k].acceptorGroup);
                ASSERT_EQ(L.hbonds[k].donorAtom, plainList[k].donorAtom);
                ASSERT_EQ(L.hbonds[k].acceptorAtom, plainList[k].acceptorAtom);
            }
            for (u8 backboneOnly : {0, 1}) {
                SelectClashesPlain(l, 1, 1, backboneOnly);
                std::vector<u32> marks;
                for (u32 g = 0; g < L.nbGroups; ++g)
                    marks.push_back(L.groups[g]->flags ^ (L.groups[g]->firstSerial << 8));
                const u16 records = L.nbHbonds;
                SelectClashes(l, 1, 1, backboneOnly);
                ASSERT_EQ(L.nbHbonds, records);
                for (u32 g = 0; g < L.nbGroups; ++g)
                    ASSERT_EQ(L.groups[g]->flags ^ (L.groups[g]->firstSerial << 8), marks[g])
                        << "group " << g;
            }
            // Proximity selections around the clash selection, indexed and plain.
            currentControlLayer = l;
            gViewSphereRadius = 4.5;
            gLastGetRealActForAllLayers = 0;
            for (i16 action : {0, 3}) {
                gLastGetRealButtonState = action;
                std::vector<u32> start, marks;
                for (u32 g = 0; g < L.nbGroups; ++g)
                    start.push_back(L.groups[g]->flags);
                for (bool indexed : {false, true}) {
                    for (u32 g = 0; g < L.nbGroups; ++g)
                        L.groups[g]->flags = start[g];
                    gProximityUsesIndex = indexed;
                    const i32 r1 = DisplayGroupRadius(0);
                    const i32 r2 = DoSelectClose2OtherChain(0);
                    std::vector<u32> now;
                    for (u32 g = 0; g < L.nbGroups; ++g)
                        now.push_back(L.groups[g]->flags);
                    now.push_back(static_cast<u32>(r1 * 2 + r2));
                    if (!indexed)
                        marks = now;
                    else
                        ASSERT_EQ(now, marks);
                }
            }
            gProximityUsesIndex = true;
            RecomputeBBox(l);
            groups += L.nbGroups;
        }
        loaded += added;
    }
    // Most damaged files still give layers: the searches above ran on real content.
    EXPECT_GT(loaded, iterations / 2);
    std::printf("%d damaged files: %ld layers, %ld groups\n", iterations, loaded, groups);
}

// Files of random bytes, or of random lines that start with the records the loader knows.
TEST(RandomPdbTest, RandomFilesLoadOrFailCleanly) {
    int iterations = 60;
    if (const char *env = std::getenv("ORMEX_FUZZ_ITERATIONS")) iterations = std::atoi(env);
    std::mt19937 rng(777u);
    for (int it = 0; it < iterations; ++it) {
        ResetToStartState();
        std::string text;
        const int lines = 1 + static_cast<int>(rng() % 40);
        for (int l = 0; l < lines; ++l) {
            if (rng() % 2) text += kRecords[rng() % (sizeof kRecords / sizeof *kRecords)];
            const int n = static_cast<int>(rng() % 90);
            for (int c = 0; c < n; ++c) {
                char ch = (rng() % 3) ? static_cast<char>(' ' + rng() % 95)
                                      : static_cast<char>(rng() % 256);
                text += ch;
            }
            text += (rng() % 5) ? "\n" : "\r";
        }
        SCOPED_TRACE("iteration " + std::to_string(it));
        const i32 added = LoadText(text, nullptr, "random.pdb");
        ASSERT_EQ(nbLayer + 1, added);
        for (i16 l = 0; l <= nbLayer; ++l) {
            DetectHbond(l);
            SelectClashes(l, 1, 1, 0);
            RecomputeBBox(l);
        }
    }
    ResetAllGlobals();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedPdbTest,
                         ::testing::Values("pdb/mini.pdb", "pdb/logged.pdb", "pdb/1ubi.pdb.gz",
                                           "pdb/133d.pdb.gz", "pdb/1ejg.pdb.gz", "pdb/1hpv.pdb.gz",
                                           "pdb/cases/fract.txt",
                                           "golden/pdbwrite/project_two_layers.pdb",
                                           "golden/pdbwrite/merge_three_layers.pdb"));

} // namespace
} // namespace ormex
