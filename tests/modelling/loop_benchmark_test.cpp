// The loop benchmark: 40 real loops of 4 to 12 residues from entries that are not in the
// loop database (the database is made from the chains of the 482 structures of the shared
// data set; these loops come from the test fixtures 1hel, 1ubi, 1hpv, 2hhb, 1a5z, 1ejg and
// 1tii, none of which is among them). Each loop is moved away, rebuilt with the database
// search and with the systematic builder, and compared with the crystal loop (backbone
// N, CA, C RMSD, no superposition): the best-scored solution and the best of the list.
// The figures reached are held here and reported in docs/loops.md. The figures held are
// those of the loops of 4 to 8 residues: the test suite rebuilds those, the full-size checks
// (ORMEX_FULL_SIZE=1, bench/full_size_checks.sh) all forty, the longer loops taking most of
// the time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "full_size.h"
#include "loop_test_util.h"
#include "modelling/loop_build.h"

namespace ormex {
namespace {

using testing_util::Backbone;
using testing_util::Rmsd;

struct BenchLoop {
    const char *entry;
    char chain;
    i32 anchor; // residue number of the N-terminal anchor
    u16 length; // loop residues (span - 1)
};

// Picked as runs whose residues are mostly outside helices and strands (by phi/psi), with
// every backbone atom present and no chain break from one residue before the N-terminal
// anchor to one after the C-terminal anchor.
const BenchLoop kLoops[] = {
    {"1hel", 'A', 14, 4},     // CCHC
    {"1ubi", 'A', 18, 4},     // HCCC
    {"1hpv", 'A', 33, 4},     // CCEC
    {"2hhb", 'A', 16, 4},     // HCCC
    {"2hhb", 'B', 15, 4},     // HCCC
    {"1hel", 'A', 33, 5},     // HHCCC
    {"1ubi", 'A', 5, 5},      // CEHCC
    {"1hpv", 'A', 3, 5},      // CCHEC
    {"2hhb", 'A', 40, 5},     // HCCHC
    {"2hhb", 'B', 40, 5},     // CCHHC
    {"1hel", 'A', 44, 6},     // CEHCCC
    {"1ubi", 'A', 31, 6},     // HHCCCC
    {"2hhb", 'A', 87, 6},     // HCCHCC
    {"2hhb", 'B', 117, 6},    // CCHHCC
    {"1a5z_A", 'A', 71, 6},   // CECCEC
    {"1hel", 'A', 55, 7},     // CCCCHHC
    {"1ubi", 'A', 57, 7},     // HCCCECC
    {"1a5z_A", 'A', 152, 7},  // HCECCCC
    {"1tii", 'A', 49, 7},     // ECCCECC
    {"1tii", 'D', 29, 7},     // CCHHCCC
    {"1hel", 'A', 66, 8},     // CCCCCCHC
    {"1a5z_A", 'A', 191, 8},  // ECCCEHCC
    {"1tii", 'A', 83, 8},     // CEECCECC
    {"1tii", 'D', 73, 8},     // CCCCEEEC
    {"1tii", 'E', 28, 8},     // ECCHHCCC
    {"1a5z_A", 'A', 302, 9},  // CCCCCCHHH
    {"1tii", 'A', 107, 9},    // HCCECECCC
    {"1tii", 'G', 26, 9},     // EEECCCCCC
    {"1tii", 'A', 128, 9},    // ECCECCCEC
    {"1hel", 'A', 78, 10},    // CHHHCCCHCC
    {"1hpv", 'A', 59, 10},    // ECECEEECCC
    {"1a5z_A", 'A', 87, 10},  // CCCCHEEEEC
    {"1ejg", 'A', 28, 10},    // HCCCEEEHCC
    {"1hel", 'A', 94, 11},    // HHHHHHCCCCC
    {"1a5z_A", 'A', 259, 11}, // HHHCCHCCEEC
    {"1tii", 'A', 17, 11},    // CCEECHCEHEC
    {"1tii", 'D', 13, 11},    // HCEEEECCECC
    {"1hel", 'A', 112, 12},   // HCCCCECHHHHC
    {"1tii", 'A', 141, 12},   // CCCHHHCCCEEC
    {"1tii", 'E', 12, 12},    // ECCEEEECCECC
};

struct LoopFigures {
    u16 length;
    f64 dbBestScored, dbBestOfList, sysBestScored, sysBestOfList;
    u32 dbCount, sysCount;
};

// Median and 90th percentile (nearest rank) of a set of values.
std::pair<f64, f64> MedianP90(std::vector<f64> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return {0, 0};
    const auto rank = [&](f64 q) {
        return v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))];
    };
    return {v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]),
            rank(0.9)};
}

class LoopBenchmarkTest : public testing_util::LoopTest {
  protected:
    u16 GroupOf(i16 l, char chain, i32 number) {
        for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
            const GroupRecord *G = PDB[l].groups[g];
            if (G->chain == chain && std::atoi(G->resNum) == number && IsAminoAcidKind(G->kind))
                return static_cast<u16>(g);
        }
        ADD_FAILURE() << chain << number;
        return 0;
    }
    // The loop's residues taken out of place (50 A away): nothing of the crystal loop can
    // reach the builders.
    static void MoveLoopAway(i16 l, u16 first, u16 span) {
        for (u32 g = first + 1u; g < static_cast<u32>(first) + span; ++g)
            for (u32 s = 0; s < PDB[l].groups[g]->atomCount; ++s)
                PDB[l].groups[g]->coords()[s][0] += 50.0;
    }
    LoopFigures Rebuild(const BenchLoop &b) {
        const i16 l = Load(std::string(b.entry) + ".pdb.gz");
        currentControlLayer = l;
        const u16 first = GroupOf(l, b.chain, b.anchor);
        const u16 span = static_cast<u16>(b.length + 1);
        const std::vector<f64> crystal = Backbone(l, first + 1, first + span);
        LoopFigures f{b.length, 99, 99, 99, 99, 0, 0};
        MoveLoopAway(l, first, span);
        std::vector<LoopCandidate> db(kMaxLoopCandidates);
        f.dbCount = ScanLoops(l, first, span, db.data());
        f32 bestScore = 1e30f;
        for (u32 k = 0; k < f.dbCount; ++k) {
            gRebuiltLoop.layer = l;
            gRebuiltLoop.firstGroup = first;
            gRebuiltLoop.length = span;
            if (ShowLoopCandidate(db[k]) != 0) continue;
            const f64 r = Rmsd(Backbone(l, first + 1, first + span), crystal);
            f.dbBestOfList = std::min(f.dbBestOfList, r);
            if (db[k].score < bestScore) {
                bestScore = db[k].score;
                f.dbBestScored = r;
            }
        }
        MoveLoopAway(l, first, span);
        constexpr u32 kCapacity = 500;
        std::vector<LoopAngleCandidate> sys(kCapacity);
        f.sysCount = BuildLoop(l, first, span, sys.data(), kCapacity, 0, 0);
        i32 fewest = 1 << 30;
        for (u32 k = 0; k < f.sysCount; ++k) {
            RebuildLoopBackbone(sys[k].pairIndex);
            const f64 r = Rmsd(Backbone(l, first + 1, first + span), crystal);
            f.sysBestOfList = std::min(f.sysBestOfList, r);
            const i32 clashes = LoopCACBClashCount(l, first, span);
            if (clashes < fewest) {
                fewest = clashes;
                f.sysBestScored = r;
            }
        }
        return f;
    }
};

TEST_F(LoopBenchmarkTest, FortyLoopsRebuiltFromTheDatabaseAndSystematically) {
    SetLoopBuildLimits(LoopBuildLimits{20.0, 100000});
    std::map<u16, std::vector<LoopFigures>> byLength;
    u32 rebuilt = 0;
    for (const BenchLoop &b : kLoops) {
        if (b.length > 8 && !testing_util::FullSizeChecks()) continue;
        ++rebuilt;
        SCOPED_TRACE(std::string(b.entry) + " " + b.chain + std::to_string(b.anchor));
        byLength[b.length].push_back(Rebuild(b));
        // Every loop is found by the database search.
        EXPECT_GT(byLength[b.length].back().dbCount, 0u);
    }
    std::vector<f64> shortDB, shortDBScored, shortSys;
    std::printf("length  n  db-scored(med,p90)  db-best(med,p90)  sys-scored(med,p90)  "
                "sys-best(med,p90)\n");
    for (const auto &[length, figures] : byLength) {
        std::vector<f64> a, b, c, d;
        for (const LoopFigures &f : figures) {
            a.push_back(f.dbBestScored);
            b.push_back(f.dbBestOfList);
            c.push_back(f.sysBestScored);
            d.push_back(f.sysBestOfList);
            if (length <= 8) {
                shortDB.push_back(f.dbBestOfList);
                shortDBScored.push_back(f.dbBestScored);
                shortSys.push_back(f.sysBestOfList);
            }
        }
        const auto A = MedianP90(a), B = MedianP90(b), C = MedianP90(c), D = MedianP90(d);
        std::printf("%6u %2zu  %5.2f %5.2f  %5.2f %5.2f  %5.2f %5.2f  %5.2f %5.2f\n", length,
                    figures.size(), A.first, A.second, B.first, B.second, C.first, C.second,
                    D.first, D.second);
    }
    const auto db = MedianP90(shortDB), dbScored = MedianP90(shortDBScored),
               sys = MedianP90(shortSys);
    std::printf("4-8: db best %.2f %.2f, db scored %.2f %.2f, sys best %.2f %.2f\n", db.first,
                db.second, dbScored.first, dbScored.second, sys.first, sys.second);
    // The figures reached (docs/loops.md), with a little room for other compilers' rounding.
    EXPECT_LE(db.first, 1.3);
    EXPECT_LE(db.second, 2.5);
    EXPECT_LE(dbScored.first, 3.1);
    EXPECT_LE(sys.first, 2.0);
    u32 built = 0;
    for (const auto &[length, figures] : byLength)
        for (const LoopFigures &f : figures)
            built += f.sysCount > 0 ? 1 : 0;
    // At most two loops without a systematic solution.
    EXPECT_GE(built + 2, rebuilt);
    std::printf("systematic solutions found for %u of %u loops\n", built, rebuilt);
}

} // namespace
} // namespace ormex
