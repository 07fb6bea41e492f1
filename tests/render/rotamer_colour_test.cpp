// Colouring by rotamer likelihood on lysozyme (1hel): the probability each residue gets is
// checked against one the test computes from the library file itself (its own reading of
// "Rotolib.aa", its own residue frame, its own deviation sum), and the colour against the
// ramp's corner colours; nothing moves, and a pending mutation refuses the colouring.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/frame_state.h"
#include "energy/energy_block.h"
#include "model/group_colors.h"
#include "model/mutation_state.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "platform/headless/headless.h"
#include "render/colour_rotamer.h"
#include "settings/colors.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex {
namespace {

using V3 = std::array<f64, 3>;

// One rotamer line of the library file and its atoms in the residue frame.
struct FileRotamer {
    f64 percent;
    std::vector<V3> atoms;
};
// Blocks by letter and class character ('c', 'h', 'e').
using FileLibrary = std::map<std::pair<char, char>, std::vector<FileRotamer>>;

FileLibrary ReadLibrary(const std::string &path) {
    std::ifstream in(path);
    FileLibrary lib;
    std::string line;
    std::getline(in, line); // header
    for (int i = 0; i < 3; ++i)
        std::getline(in, line); // reference N, CA, C
    FileRotamer *current = nullptr;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (std::isalpha(static_cast<unsigned char>(line[0]))) {
            std::istringstream s(line);
            char letter, klass;
            f64 percent;
            s >> letter >> klass >> percent;
            auto &block = lib[{letter, klass}];
            block.push_back({percent, {}});
            current = &block.back();
            continue;
        }
        V3 p;
        if (current && std::sscanf(line.c_str(), "%lf,%lf,%lf", &p[0], &p[1], &p[2]) == 3)
            current->atoms.push_back(p);
    }
    return lib;
}

V3 Sub(const f64 *a, const f64 *b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
f64 Dot(const V3 &a, const V3 &b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
V3 Unit(const V3 &a) {
    const f64 n = std::sqrt(Dot(a, a));
    return {a[0] / n, a[1] / n, a[2] / n};
}
V3 Cross(const V3 &a, const V3 &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The residue's side chain in the library's frame: CA at the origin, N on +x, C in the xz
// plane on the negative z side.
std::vector<V3> InLibraryFrame(const GroupRecord &G) {
    const f64(*x)[3] = G.coords();
    const V3 ex = Unit(Sub(x[0], x[1]));
    V3 c = Sub(x[2], x[1]);
    const f64 along = Dot(c, ex);
    c = {c[0] - along * ex[0], c[1] - along * ex[1], c[2] - along * ex[2]};
    const V3 ez = Unit({-c[0], -c[1], -c[2]});
    const V3 ey = Cross(ez, ex);
    std::vector<V3> out;
    for (u16 s = 4; s < G.atomCount; ++s) {
        const V3 d = Sub(x[s], x[1]);
        out.push_back({Dot(d, ex), Dot(d, ey), Dot(d, ez)});
    }
    return out;
}

// Side-chain atom pairs (index from CB) whose names may be exchanged.
std::vector<std::pair<int, int>> SymmetricPairs(u8 kind) {
    switch (kind) {
    case 'D':
        return {{2, 3}};
    case 'E':
        return {{3, 4}};
    case 'F':
    case 'Y':
        return {{2, 3}, {4, 5}};
    case 'R':
        return {{5, 6}};
    case 'V':
        return {{1, 2}};
    default:
        return {};
    }
}

// Sum of squared deviations, the better of the two namings.
f64 Deviation(u8 kind, const std::vector<V3> &observed, const std::vector<V3> &rot) {
    auto sum = [&](const std::vector<V3> &o) {
        f64 s = 0;
        for (size_t i = 0; i < o.size() && i < rot.size(); ++i) {
            const V3 d = {o[i][0] - rot[i][0], o[i][1] - rot[i][1], o[i][2] - rot[i][2]};
            s += Dot(d, d);
        }
        return s;
    };
    std::vector<V3> swapped = observed;
    for (auto [a, b] : SymmetricPairs(kind))
        if (b < static_cast<int>(swapped.size())) std::swap(swapped[a], swapped[b]);
    return std::min(sum(observed), sum(swapped));
}

// The ramp's colour for a value, from its corners: blue 0, cyan 0.25, green 0.5, yellow
// 0.75, red 1, linear between them.
std::array<f64, 3> RampColour(f64 v) {
    if (v <= 0.25) return {0, 4 * v, 1};
    if (v <= 0.5) return {0, 1, 1 - 4 * (v - 0.25)};
    if (v <= 0.75) return {4 * (v - 0.5), 1, 0};
    return {1, 1 - 4 * (v - 0.75), 0};
}

class RotamerColourTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        library_ = std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa";
        ASSERT_EQ(LoadRotoLibFile(library_.c_str()), kRotolibOK);
        gNbNMR2Load = 1;
        std::FILE *log = std::tmpfile();
        ASSERT_GE(LoadPdbLayers((std::string(ORMEX_FIXTURES) + "/pdb/1hel.pdb.gz").c_str(), log, 0),
                  1);
        if (log) std::fclose(log);
    }
    void TearDown() override {
        FreeRotoLib();
        StartStateTest::TearDown();
    }
    std::string library_;
};

TEST_F(RotamerColourTest, ProbabilitiesAndColoursFollowTheLibrary) {
    const FileLibrary lib = ReadLibrary(library_);
    ASSERT_FALSE(lib.empty());
    const LayerRecord &L = PDB[0];
    std::vector<f64> before;
    for (u16 g = 0; g < L.nbGroups; ++g)
        for (u16 s = 0; s < L.groups[g]->atomCount; ++s)
            for (int c = 0; c < 3; ++c)
                before.push_back(L.groups[g]->coords()[s][c]);
    gControlPanelColorKind = 0;
    ASSERT_EQ(GetClosestRotamers(0), 0);

    u32 checked = 0, belowHalf = 0;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord &G = *L.groups[g];
        f64 expected = 1.0;
        bool tie = false;
        const bool sideChain = G.kind >= 'A' && G.kind <= 'Y' && G.kind != 'X' && G.kind != 'G' &&
                               G.kind != 'A' && !(G.flags & (kGroupHHT | kGroupOXT));
        if (sideChain) {
            const char klass = (G.flags & kGroupHelix) ? 'h' : (G.flags & kGroupStrand) ? 'e' : 'c';
            const auto it = lib.find({static_cast<char>(G.kind), klass});
            ASSERT_NE(it, lib.end()) << G.name << " " << klass;
            const std::vector<V3> observed = InLibraryFrame(G);
            f64 best = 1e6, second = 1e6;
            for (const FileRotamer &r : it->second) {
                const f64 d = Deviation(G.kind, observed, r.atoms);
                if (d < best) {
                    second = best;
                    best = d;
                    expected = r.percent / 100.0;
                } else if (d < second) {
                    second = d;
                }
            }
            tie = second - best < 1e-6;
        }
        if (tie) continue;
        const EnergyPair *e = EnergyKindOf(0, kEnergyRotamer);
        ASSERT_NE(e, nullptr);
        // The library keeps hundredths of a percent, truncated.
        EXPECT_NEAR(e[g].raw, expected, 1.01e-4) << g << " " << G.name;
        EXPECT_NEAR(ClosestRotamerProbability(0, g), expected, 1.01e-4) << g;
        // The screen's colour indices keep 31 levels a component.
        const RGBColor shown = Index2Color(G.sideColor);
        const std::array<f64, 3> want = RampColour(e[g].raw);
        EXPECT_NEAR(shown.red / 65535.0, want[0], 1.0 / 31) << g;
        EXPECT_NEAR(shown.green / 65535.0, want[1], 1.0 / 31) << g;
        EXPECT_NEAR(shown.blue / 65535.0, want[2], 1.0 / 31) << g;
        EXPECT_EQ(G.backboneColor, G.sideColor);
        if (sideChain) ++checked;
        if (e[g].raw < 0.5) ++belowHalf;
    }
    EXPECT_GT(checked, 90u);
    EXPECT_GT(belowHalf, 10u); // the colours are not all one
    EXPECT_EQ(gDrawWhichEnergy, kEnergyRotamer);

    std::vector<f64> after;
    for (u16 g = 0; g < L.nbGroups; ++g)
        for (u16 s = 0; s < L.groups[g]->atomCount; ++s)
            for (int c = 0; c < 3; ++c)
                after.push_back(L.groups[g]->coords()[s][c]);
    EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * sizeof(f64)), 0);
}

// The colour goes into the slot of the colour target only; a pending mutation refuses the
// colouring with a note and leaves every colour as it was.
TEST_F(RotamerColourTest, TargetSlotAndRefusalDuringAMutation) {
    LayerRecord &L = PDB[0];
    for (u16 g = 0; g < L.nbGroups; ++g)
        L.groups[g]->ribbonColor = L.groups[g]->sideColor = L.groups[g]->backboneColor = 5;
    gMutateInProgress = 1;
    EXPECT_EQ(GetClosestRotamers(0), 1);
    EXPECT_EQ(L.groups[10]->ribbonColor, 5u);
    EXPECT_EQ(L.groups[10]->sideColor, 5u);
    EXPECT_FALSE(headless::Messages().empty());
    gMutateInProgress = 0;
    gControlPanelColorKind = kTargetRibbon;
    EXPECT_EQ(GetClosestRotamers(0), 0);
    u32 changed = 0;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        EXPECT_EQ(L.groups[g]->sideColor, 5u);
        EXPECT_EQ(L.groups[g]->backboneColor, 5u);
        if (L.groups[g]->ribbonColor != 5u) ++changed;
    }
    EXPECT_GT(changed, 100u);
}

} // namespace
} // namespace ormex
