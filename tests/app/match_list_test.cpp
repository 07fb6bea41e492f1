// Clicks on the lines of a "#MATCHHET" list: a line written by the ligand superposition puts
// the moving layer where the line says and selects the two groups, and damaged lines (a
// fuzzed list reader) move nothing or move the layer rigidly, never corrupting it.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../measure/ligand_fixture.h"
#include "app/text_windows.h"
#include "measure/ligand_match.h"

namespace ormex::testing {
namespace {

class MatchListTest : public LigandTest {
  protected:
    void SetUp() override {
        LigandTest::SetUp();
        const std::string sdf = Fixture("compounds/ligs3d.sdf");
        A_ = LoadCompounds(sdf);
        B_ = LoadCompounds(sdf);
        // Names that tell the layers apart: a line naming the other layer moves nothing.
        std::snprintf(PDB[A_].name, sizeof PDB[A_].name, "reference");
        std::snprintf(PDB[B_].name, sizeof PDB[B_].name, "library");
        SelectOnly(A_, 3);
        SelectOnly(B_, 3);
        MoveCoordinates(B_, RigidMotion(1, -2, 0.5, 1.3, 9, -4, 22));
        loaded_ = Coordinates(B_);
        ASSERT_EQ(FitHetByTriplets(A_, B_), 1u);
        lines_ = LastList();
        ASSERT_GE(lines_.size(), 3u);
    }
    static std::vector<f64> Coordinates(i16 layer) {
        std::vector<f64> out;
        const LayerRecord &L = PDB[layer];
        for (u32 g = 0; g < L.nbGroups; ++g)
            for (u32 s = 0; s < L.groups[g]->atomCount; ++s)
                for (int d = 0; d < 3; ++d)
                    out.push_back(L.groups[g]->coords()[s][d]);
        return out;
    }
    static void Click(const std::string &line) {
        std::snprintf(linbuf, sizeof linbuf, "%s", line.c_str());
        DoMatchWindowClick(kTextMatchHet, 1);
    }
    i16 A_ = -1, B_ = -1;
    std::vector<f64> loaded_;
    std::vector<std::string> lines_;
};

TEST_F(MatchListTest, TheSecondLinePutsTheMovingLayerWhereItsMatrixSays) {
    const ListLine second = Parse(lines_[2]);
    SelectOnly(A_, 0);
    SelectOnly(B_, 7);
    Click(lines_[2]);
    EXPECT_TRUE(PDB[B_].flags & kLayerMoved);
    const std::vector<f64> now = Coordinates(B_);
    ASSERT_EQ(now.size(), loaded_.size());
    for (size_t i = 0; i < now.size(); i += 3) {
        f64 q[3];
        TransformCoord(q, loaded_[i], loaded_[i + 1], loaded_[i + 2], second.m);
        EXPECT_NEAR(now[i], q[0], 1e-6);
        EXPECT_NEAR(now[i + 1], q[1], 1e-6);
        EXPECT_NEAR(now[i + 2], q[2], 1e-6);
    }
    for (u16 g = 0; g < PDB[B_].nbGroups; ++g) {
        EXPECT_EQ((PDB[A_].groups[g]->flags & kGroupSelected) != 0, g == 3) << g;
        EXPECT_EQ((PDB[B_].groups[g]->flags & kGroupSelected) != 0, g == 3) << g;
    }
    char answer[64];
    std::snprintf(answer, sizeof answer, "atmcnt=%3d @rms=%5.2f", second.matched, second.rms);
    EXPECT_EQ(std::string(gAnswerString).rfind(answer, 0), 0u) << gAnswerString;
    // The first line after the second: the layer goes from its loaded place, not from where
    // the second line put it.
    Click(lines_[1]);
    EXPECT_LE(PlacedRmsd(A_, 3, B_, 3, {}, RigidMotion(1, 0, 0, 0, 0, 0, 0)), 0.1);
}

// A damaged line: fields replaced by odd numbers or words, characters dropped or changed,
// the line cut short.
std::string Damage(const std::string &line, std::mt19937 &rng) {
    std::vector<std::string> fields;
    for (size_t at = 0; at < line.size();) {
        const size_t end = line.find(' ', at);
        fields.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    static const char *const odd[] = {"nan", "inf", "-inf", "1e308", "-1",  "99999", "abc",
                                      "",    "0",   "2.5",  "-0.7",  "127", "65535", "1e-320"};
    const int changes = 1 + static_cast<int>(rng() % 4);
    for (int c = 0; c < changes && !fields.empty(); ++c) {
        const size_t f = 1 + rng() % (fields.size() - 1);
        switch (rng() % 4) {
        case 0:
            fields[f] = odd[rng() % (sizeof odd / sizeof *odd)];
            break;
        case 1:
            fields[f] = std::to_string(static_cast<f64>(static_cast<i32>(rng())) / 1000.0);
            break;
        case 2:
            if (!fields[f].empty())
                fields[f][rng() % fields[f].size()] = static_cast<char>(32 + rng() % 95);
            break;
        default:
            fields.erase(fields.begin() + static_cast<long>(f));
            break;
        }
    }
    std::string out;
    for (const std::string &f : fields)
        out += f + " ";
    if (rng() % 5 == 0) out.resize(rng() % (out.size() + 1));
    return out;
}

TEST_F(MatchListTest, DamagedLinesNeverCorruptTheLayers) {
    int iterations = 400;
    if (const char *env = std::getenv("ORMEX_FUZZ_ITERATIONS")) iterations = std::atoi(env);
    unsigned seed = 4242u;
    if (const char *env = std::getenv("ORMEX_FUZZ_SEED"))
        seed = static_cast<unsigned>(std::atol(env));
    std::mt19937 rng(seed);
    const std::vector<f64> reference = Coordinates(A_);
    for (int it = 0; it < iterations; ++it) {
        SCOPED_TRACE("iteration " + std::to_string(it));
        const std::string line = Damage(lines_[1 + rng() % (lines_.size() - 1)], rng);
        SCOPED_TRACE(line);
        Click(line);
        ASSERT_EQ(Coordinates(A_), reference) << "the reference layer never moves";
        // The moving layer is its loaded self under a rigid motion: finite, and every
        // distance between atoms kept.
        const std::vector<f64> now = Coordinates(B_);
        for (f64 v : now)
            ASSERT_TRUE(std::isfinite(v));
        for (size_t i = 0; i + 3 < now.size(); i += 7 * 3) {
            const size_t j = (i * 13 + 3 * 5) % now.size() / 3 * 3;
            const f64 before = std::sqrt(Dist2(&loaded_[i], &loaded_[j]));
            const f64 after = std::sqrt(Dist2(&now[i], &now[j]));
            ASSERT_NEAR(after, before, 1e-4 * (1 + before));
        }
    }
}

} // namespace
} // namespace ormex::testing
