// The electrostatic potential of a layer: the Coulomb potential on the surface vertices and
// on its map against a second sum in long double over the same charges; the
// Poisson-Boltzmann potential at surface vertices of real entries against APBS with the same
// charges, radii, lattice, dielectrics, ionic strength and temperature (figures made by
// tools/elec_references.sh); the map slot it fills, its file, the colouring, and the refusals.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "align/align_select.h"
#include "core/frame_state.h"
#include "core/progress.h"
#include "energy/electrostatic_potential.h"
#include "energy_fixture.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "maps/surface_files.h"
#include "model/geometry.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "settings/colors.h"

namespace ormex {
namespace {

using testing_energy::EnergyTest;

class Electrostatics : public EnergyTest {
  protected:
    void SetUp() override {
        EnergyTest::SetUp();
        gProtDiel = 4;
        gSolventDiel = 80;
        gIonicStrength = 0;
        gKeepMap = 1;
        gMapToSurf = 1;
        gChargesMethod = 0;
    }
    static i16 LoadWithSurface(const std::string &entry) {
        const i16 l = LoadEntry(entry + ".pdb.gz");
        EXPECT_EQ(ComputeMolecularSurface(l, 0), 0);
        EXPECT_GT(PDB[l].nbSurfaceVertices, 0u);
        return l;
    }
};

// The potential of the charges at a point, summed again in long double.
long double DirectSum(const std::vector<PointCharge> &charges, f64 x, f64 y, f64 z) {
    long double sum = 0;
    for (const PointCharge &c : charges) {
        const long double dx = c.x - x, dy = c.y - y, dz = c.z - z;
        long double r = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (r < 0.5L) r = 0.5L;
        sum += c.q / r;
    }
    return sum * 561.0L / 80.0L;
}

TEST_F(Electrostatics, CoulombOnVerticesAndMapMatchesTheDirectSum) {
    const i16 l = LoadWithSurface("1ubi");
    gPotentialMethod = 0;
    ASSERT_EQ(ComputeElectrostaticPot(l, nbEmap), 0u);
    i32 status = -1;
    const std::vector<PointCharge> charges = PotentialChargesOf(l, nullptr, &status);
    ASSERT_EQ(status, 0);
    ASSERT_GT(charges.size(), 20u);
    const LayerRecord &L = PDB[l];
    const u32 n = L.nbSurfaceVertices;
    f64 largest = 0;
    for (u32 k = 0; k < 1000; ++k) {
        const SurfaceVertex &V = L.surfVertices[static_cast<u64>(k) * n / 1000];
        const long double ref = DirectSum(charges, V.x, V.y, V.z);
        largest = std::max(largest, std::fabs(static_cast<f64>(ref)));
        ASSERT_NEAR(V.scalar, static_cast<f64>(ref), 1e-6 * std::fabs(static_cast<f64>(ref)) + 1e-9)
            << "vertex " << k;
        ASSERT_EQ(V.color, Color2Index(PotentialColor(V.scalar)));
    }
    EXPECT_GT(largest, 1.8); // the colouring reaches full red or blue somewhere

    // The kept map: kind 3 on the 1 A lattice of ubiquitin's box, 15 points beyond it.
    ASSERT_EQ(nbEmap, 1);
    const MapRecord &m = EMap[0];
    EXPECT_EQ(m.potentialKind, 3);
    EXPECT_EQ(m.spacing[0], 1.0);
    EXPECT_STREQ(m.name, (std::string(L.name).substr(0, 8) + ".pot").c_str());
    EXPECT_EQ(m.level[0], 1.8f);
    EXPECT_EQ(m.level[1], -1.8f);
    EXPECT_EQ(m.levelColor[0].blue, 65535);
    EXPECT_EQ(m.levelColor[1].red, 65535);
    ASSERT_NE(m.grid, nullptr);
    for (const i32 at : {0, 1234, 40000, static_cast<i32>(MapPointCount(m) - 1)}) {
        const i32 x = at % m.extent[0], y = at / m.extent[0] % m.extent[1],
                  z = at / (m.extent[0] * m.extent[1]);
        const long double ref =
            DirectSum(charges, (m.firstIndex[0] + x) * m.spacing[0],
                      (m.firstIndex[1] + y) * m.spacing[1], (m.firstIndex[2] + z) * m.spacing[2]);
        EXPECT_NEAR(m.grid[at], static_cast<f64>(ref), 1e-6 * std::fabs((f64)ref) + 1e-9) << at;
    }

    // Written to the program's potential-map file and read back unchanged.
    const std::string path = testing_energy::TempDir() + "/ubi.pot";
    ASSERT_EQ(potential_Output(0, path.c_str()), 0u);
    PotentialGrid back;
    ASSERT_EQ(ReadPotentialMap(path.c_str(), back), 0);
    EXPECT_EQ(back.potentialKind, 3);
    ASSERT_EQ(back.values.size(), MapPointCount(m));
    EXPECT_EQ(back.values[1234], m.grid[1234]);
}

// A layer moved in the view keeps its surface in its own frame: the potential is computed in
// that frame too, so moving the layer changes no value.
TEST_F(Electrostatics, MovedLayerGivesTheSamePotential) {
    const i16 l = LoadWithSurface("1ubi");
    gPotentialMethod = 0;
    ASSERT_EQ(ComputeElectrostaticPot(l, nbEmap), 0u);
    LayerRecord &L = PDB[l];
    std::vector<f32> before;
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v)
        before.push_back(L.surfVertices[v].scalar);
    const std::vector<f32> mapBefore(EMap[0].grid, EMap[0].grid + MapPointCount(EMap[0]));
    DestroyEDM(0);
    // Turned by 90 degrees about z and shifted: world = R^T own + t.
    Matrix53 &m = L.moveMatrix;
    m = Matrix53{};
    m[0][1] = 1;
    m[1][0] = -1;
    m[2][2] = 1;
    m[4][0] = 12;
    m[4][1] = -7;
    m[4][2] = 30;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        for (u32 a = 0; a < std::min<u32>(AtomsOf(*G), G->slotCapacity); ++a) {
            f64 *p = G->coords()[a];
            if (IsUndefinedCoord(p)) continue;
            const f64 own[3] = {p[0], p[1], p[2]};
            for (int k = 0; k < 3; ++k)
                p[k] = m[0][k] * own[0] + m[1][k] * own[1] + m[2][k] * own[2] + m[4][k];
        }
    }
    L.flags |= kLayerMoved;
    ASSERT_EQ(ComputeElectrostaticPot(l, nbEmap), 0u);
    for (u32 v = 0; v < L.nbSurfaceVertices; v += 97)
        ASSERT_NEAR(L.surfVertices[v].scalar, before[v], 1e-4 * std::fabs(before[v]) + 1e-5) << v;
    ASSERT_EQ(MapPointCount(EMap[0]), mapBefore.size());
    for (std::size_t i = 0; i < mapBefore.size(); i += 1013)
        ASSERT_NEAR(EMap[0].grid[i], mapBefore[i], 1e-4 * std::fabs(mapBefore[i]) + 1e-5) << i;
}

// What a save of the layer would hold: every group's name and number and every atom's
// name, position and charge, and the hydrogen table's size.
std::string LayerContent(i16 l) {
    std::ostringstream out;
    const LayerRecord &L = PDB[l];
    out << L.nbGroups << " groups, " << L.nbHydrogens << " hydrogens\n";
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord &G = *L.groups[g];
        out << G.name << G.resNum << ":";
        for (u32 a = 0; a < AtomsOf(G); ++a) {
            out << " " << L.atoms[g][a].name << " " << L.atoms[g][a].charge;
            if (a < G.atomCount)
                out << " " << G.coords()[a][0] << "," << G.coords()[a][1] << ","
                    << G.coords()[a][2];
        }
        out << "\n";
    }
    return out.str();
}

// The force field's preparation (polar hydrogens, OXT, the HHT group) is done on a scratch
// copy: the layer holds the same groups, atoms and charges after the potential as before
// (ubiquitin once gained 158 atoms and a group), and the copy is gone again. With the table
// of layers full there is no room for the copy: a message, and nothing changes.
TEST_F(Electrostatics, ThePotentialLeavesTheLayerAsItWas) {
    const i16 l = LoadWithSurface("1ubi");
    const std::string before = LayerContent(l);
    u32 atoms = 0;
    for (u16 g = 0; g < PDB[l].nbGroups; ++g)
        atoms += PDB[l].groups[g]->atomCount;
    EXPECT_EQ(atoms, 602u);
    EXPECT_EQ(PDB[l].nbGroups, 77u);
    // The alignment columns stay too: the groups the preparation adds to the copy (the HHT
    // group, OXT) once shifted the columns of every layer by one.
    auto columns = [l] {
        std::vector<u16> c;
        for (u16 g = 0; g < PDB[l].nbGroups; ++g)
            c.push_back(PDB[l].groups[g]->alignColumn);
        return c;
    };
    for (u16 g = 0; g < PDB[l].nbGroups; ++g)
        PDB[l].groups[g]->alignColumn = g;
    PDB[l].alignLength = PDB[l].nbGroups;
    const std::vector<u16> columnsBefore = columns();
    for (const u16 method : {0, 1}) {
        gPotentialMethod = method;
        ASSERT_EQ(ComputeElectrostaticPot(l, nbEmap), 0u) << method;
        EXPECT_EQ(nbLayer, l) << method;
        EXPECT_EQ(LayerContent(l), before) << method;
        EXPECT_EQ(columns(), columnsBefore) << method;
        EXPECT_EQ(PDB[l].alignLength, PDB[l].nbGroups) << method;
        while (nbEmap > 0)
            DestroyEDM(static_cast<u16>(nbEmap - 1));
    }
    i32 status = -1;
    const std::vector<PointCharge> charges = PotentialChargesOf(l, nullptr, &status);
    EXPECT_EQ(status, 0);
    EXPECT_GT(charges.size(), 20u);

    const i16 saved = nbLayer;
    nbLayer = kMaxLayers - 1; // a full table: the entries above l are never read here
    gPotentialMethod = 0;
    headless::ResetHeadless();
    EXPECT_EQ(ComputeElectrostaticPot(l, nbEmap), 1u);
    EXPECT_TRUE(Shown("has no room for it"));
    EXPECT_EQ(nbEmap, 0);
    nbLayer = saved;
    EXPECT_EQ(LayerContent(l), before);
}

// The computation's scratch copy of the layer comes and goes as a last layer: with four
// layers the draw ranks of the alignment window are 0 to 3 after each run, with either
// method, and the window's order lists every layer. (A copy that left with the reference's
// rank moved every later rank up: three lines after one run, two after the next.)
TEST_F(Electrostatics, EachRunLeavesTheAlignmentRanksOfEveryLayer) {
    for (int k = 0; k < 4; ++k)
        LoadEntry("1ubi.pdb.gz");
    ASSERT_EQ(nbLayer, 3);
    const i16 l = 2;
    ASSERT_EQ(ComputeMolecularSurface(l, 0), 0);
    const std::vector<u16> ranks = {0, 1, 2, 3};
    const std::vector<i16> order = {0, 1, 2, 3};
    for (const u16 method : {0, 0, 1}) {
        gPotentialMethod = method;
        ASSERT_EQ(ComputeElectrostaticPot(l, nbEmap, PotentialTargets{true, true}), 0u) << method;
        EXPECT_EQ(nbLayer, 3) << method;
        std::vector<u16> now;
        for (i16 k = 0; k <= nbLayer; ++k)
            now.push_back(PDB[k].drawOrder);
        EXPECT_EQ(now, ranks) << method;
        u16 walk[128];
        EXPECT_EQ(DrawOrderFromRanks(walk), 4u) << method;
        EXPECT_EQ(OrdinaryLayersInDrawOrder(), order) << method;
        while (nbEmap > 0)
            DestroyEDM(static_cast<u16>(nbEmap - 1));
    }
}

TEST_F(Electrostatics, ChargeSourceFollowsTheSetting) {
    // Full charges (the factory setting): whole charges on the charged groups only.
    const i16 l = LoadEntry("1ubi.pdb.gz");
    AssignPotentialCharges(l);
    f64 net = 0;
    std::size_t full = CollectLayerCharges(l).size();
    for (const PointCharge &c : CollectLayerCharges(l))
        net += c.q;
    EXPECT_NEAR(net, 0.0, 1e-4); // ubiquitin: 11 positive, 11 negative groups
    // Partial charges: every polar atom and its hydrogen.
    gChargesMethod = 1;
    AssignPotentialCharges(l);
    EXPECT_GT(CollectLayerCharges(l).size(), 3 * full);
    // The energy's own charges come back at its next assembly.
    EXPECT_TRUE(PDB[l].flags & kLayerRebuildTopology);
    EXPECT_EQ(gUseChargeList, 0);
}

TEST_F(Electrostatics, RefusalsLeaveTheMapTableAndSurfaceAlone) {
    // A layer whose atoms carry no charge: a message, not a silent zero potential.
    const i16 l = LoadWithSurface("1ubi");
    for (u16 g = 0; g < PDB[l].nbGroups; ++g) {
        GroupRecord *G = PDB[l].groups[g];
        std::snprintf(G->name, sizeof G->name, "UNK");
        G->kind = kKindHetero;
    }
    PDB[l].surfVertices[0].scalar = 7.0f;
    for (const u16 method : {0, 1}) {
        gPotentialMethod = method;
        headless::ResetHeadless();
        EXPECT_EQ(ComputeElectrostaticPot(l, nbEmap), 1u);
        EXPECT_TRUE(Shown("No atom of this layer carries a charge")) << method;
        EXPECT_EQ(nbEmap, 0);
        EXPECT_EQ(PDB[l].surfVertices[0].scalar, 7.0f);
    }
    // Another method number does nothing and succeeds.
    gPotentialMethod = 2;
    EXPECT_EQ(ComputeElectrostaticPot(l, nbEmap), 0u);
    EXPECT_EQ(nbEmap, 0);
}

TEST_F(Electrostatics, CoulombWithoutSurfaceOrRoom) {
    const i16 l = LoadEntry("1ubi.pdb.gz");
    gPotentialMethod = 0;
    gKeepMap = 0;
    EXPECT_EQ(ComputeElectrostaticPot(l, 0), 1u);
    EXPECT_TRUE(Shown("Error: No surface for potential calculation loaded."));
    EXPECT_EQ(nbEmap, 0);
    // Every slot in use: the kept map is refused, the table unchanged.
    gKeepMap = 1;
    nbEmap = kMaxMaps;
    EXPECT_EQ(ComputeElectrostaticPot(l, nbEmap), 1u);
    EXPECT_TRUE(Shown("Can not allocate new potential map."));
    EXPECT_EQ(nbEmap, kMaxMaps);
    nbEmap = 0;
}

// Where the potential goes is the caller's argument: the surface alone (the surface's
// colouring by potential) or the map alone, whatever the settings say, and the settings
// stay as they were.
TEST_F(Electrostatics, TheTargetsAreArgumentsAndLeaveTheSettingsAlone) {
    const i16 l = LoadWithSurface("1ubi");
    gPotentialMethod = 0;
    gKeepMap = 1;
    gMapToSurf = 0;
    PDB[l].surfVertices[0].scalar = 7.0f;
    PotentialTargets surfaceOnly;
    surfaceOnly.keepMap = false;
    EXPECT_EQ(ComputeElectrostaticPot(l, 0, surfaceOnly), 0u);
    EXPECT_EQ(nbEmap, 0);
    EXPECT_NE(PDB[l].surfVertices[0].scalar, 7.0f);
    PDB[l].surfVertices[0].scalar = 7.0f;
    PotentialTargets mapOnly;
    mapOnly.toSurface = false;
    EXPECT_EQ(ComputeElectrostaticPot(l, nbEmap, mapOnly), 0u);
    EXPECT_EQ(nbEmap, 1);
    EXPECT_EQ(PDB[l].surfVertices[0].scalar, 7.0f);
    EXPECT_EQ(gKeepMap, 1);
    EXPECT_EQ(gMapToSurf, 0);
}

// A relaxation that stops short of the tolerance asks whether to keep the map: No leaves the
// table and the surface as they were, Yes keeps the map of the last sweep and puts it on the
// surface; a cancelled question takes No.
TEST_F(Electrostatics, UnconvergedRelaxationAsksWhetherToKeep) {
    const i16 l = LoadWithSurface("1ubi");
    gPotentialMethod = 1;
    ElectrostaticsHooks hooks;
    hooks.maxSweeps = 3;
    PDB[l].surfVertices[0].scalar = 7.0f;
    headless::AnswerAlert(2);
    EXPECT_EQ(ComputeElectrostaticPot(l, nbEmap, hooks), 1u);
    EXPECT_TRUE(Shown("Not converged. Max shift of "));
    EXPECT_TRUE(Shown(" after Cycle: 3. Keep this Potential Map?"));
    EXPECT_EQ(nbEmap, 0);
    EXPECT_EQ(EMap[0].grid, nullptr);
    EXPECT_EQ(PDB[l].surfVertices[0].scalar, 7.0f);
    headless::AnswerAlertCancel();
    EXPECT_EQ(ComputeElectrostaticPot(l, nbEmap, hooks), 1u);
    EXPECT_EQ(nbEmap, 0);
    headless::AnswerAlert(1);
    EXPECT_EQ(ComputeElectrostaticPot(l, nbEmap, hooks), 0u);
    ASSERT_EQ(nbEmap, 1);
    EXPECT_EQ(EMap[0].potentialKind, 5);
    EXPECT_STREQ(EMap[0].name, (std::string(PDB[l].name).substr(0, 8) + ".phi").c_str());
    EXPECT_NE(PDB[l].surfVertices[0].scalar, 7.0f);
    // Without gKeepMap the values stay on the surface and the map goes.
    gKeepMap = 0;
    headless::AnswerAlert(1);
    EXPECT_EQ(ComputeElectrostaticPot(l, nbEmap, hooks), 0u);
    EXPECT_EQ(nbEmap, 1);
}

// Esc in the progress window while the Poisson-Boltzmann relaxation runs. The headless clock
// stands still during a computation, so the redraw hook (every sweep from the tenth) moves
// it past the poll interval and presses Esc once the relaxation is where the case wants it.
// A stop while the largest shift is above 0.02 abandons the computation: the map table, the
// map loaded before and the surface stay as they were, the progress window is closed. A
// stop after that asks whether to keep the last sweep: No abandons too, Yes keeps a map
// whose values are the ones on the surface.
struct PbStop {
    const char *what;
    f32 stopBelowShift; // Esc at the first sweep whose shift is below this
    i16 keepAnswer;     // 0: no question expected; 1 Yes, 2 No
    bool kept;
};

// The long-job clock of the relaxation test: it moves when the test says so.
i64 gPbClockMs = 0;
i64 PbClock() {
    return gPbClockMs;
}

TEST_F(Electrostatics, EscapeStopsThePoissonBoltzmannRelaxation) {
    const PbStop kStops[] = {
        {"early", 1e9f, 0, false},
        {"late, not kept", 0.02f, 2, false},
        {"late, kept", 0.02f, 1, true},
    };
    for (const PbStop &c : kStops) {
        SCOPED_TRACE(c.what);
        ResetToStartState();
        SetUp();
        const i16 l = LoadWithSurface("1ubi");
        // A map loaded before: slot 0, which a stop must leave alone.
        ASSERT_EQ(nbEmap, 0);
        EMap[0].grid = static_cast<f32 *>(std::malloc(8 * sizeof(f32)));
        for (int k = 0; k < 8; ++k)
            EMap[0].grid[k] = 0.5f * k;
        for (int k = 0; k < 3; ++k) {
            EMap[0].firstIndex[k] = 0;
            EMap[0].lastIndex[k] = 1;
            EMap[0].extent[k] = 2;
        }
        nbEmap = 1;
        curEmap = 0;
        const f32 *before = EMap[0].grid;
        const u32 vertices = PDB[l].nbSurfaceVertices;
        for (u32 v = 0; v < vertices; ++v)
            PDB[l].surfVertices[v].scalar = 7.0f;

        gPotentialMethod = 1;
        gPbUpdateRealTime = 1;
        gPbUpdateCycles = 1;
        ElectrostaticsHooks hooks;
        f32 stoppedAt = -1;
        hooks.redraw = [&]() {
            if (stoppedAt >= 0) return;
            const char *at = std::strstr(gAnswerString, "Max. Shift: ");
            ASSERT_NE(at, nullptr) << gAnswerString;
            const f32 shift = std::strtof(at + 12, nullptr);
            if (shift >= c.stopBelowShift) return;
            stoppedAt = shift;
            headless::AdvanceTicks(61);
            gPbClockMs += 1000; // the next poll updates the window and hears the key
            headless::QueueKey(static_cast<char>(kEscapeCharCode));
        };
        if (c.keepAnswer) headless::AnswerAlert(c.keepAnswer);
        SetLongJobClock(&PbClock);
        EXPECT_EQ(ComputeElectrostaticPot(l, nbEmap, hooks), c.kept ? 0u : 1u);
        SetLongJobClock(nullptr);
        ASSERT_GE(stoppedAt, 0.0f) << "the relaxation ended before the stop";
        EXPECT_EQ(Shown("Keep this Potential Map?"), c.keepAnswer != 0);
        EXPECT_FALSE(Shown("Converged."));
        EXPECT_EQ(ProgressBar.window, nullptr);
        EXPECT_EQ(gAnswerString[0], 0);
        // The map loaded before, untouched.
        EXPECT_EQ(EMap[0].grid, before);
        EXPECT_EQ(EMap[0].grid[7], 3.5f);
        // The surface keeps its triangles in every case.
        EXPECT_EQ(PDB[l].nbSurfaceVertices, vertices);
        if (!c.kept) {
            EXPECT_EQ(nbEmap, 1);
            EXPECT_EQ(curEmap, 0);
            EXPECT_EQ(EMap[1].grid, nullptr);
            EXPECT_EQ(EMap[1].potentialKind, 0);
            for (u32 v = 0; v < vertices; ++v)
                ASSERT_EQ(PDB[l].surfVertices[v].scalar, 7.0f);
            continue;
        }
        // Kept: slot 1 holds the last sweep, and the vertices hold its values.
        ASSERT_EQ(nbEmap, 2);
        const MapRecord &m = EMap[1];
        ASSERT_NE(m.grid, nullptr);
        EXPECT_EQ(m.potentialKind, 5);
        const PotentialGrid g = PotentialGridFromSlot(1);
        for (u32 v = 0; v < vertices; v += 97) {
            const SurfaceVertex &V = PDB[l].surfVertices[v];
            std::size_t at[3];
            const f32 p[3] = {V.x, V.y, V.z};
            for (int k = 0; k < 3; ++k)
                at[k] = static_cast<std::size_t>(
                    std::floor(p[k] / static_cast<f32>(m.spacing[k]) + 0.5f) - m.firstIndex[k]);
            ASSERT_EQ(V.scalar, g.values[(at[2] * m.extent[1] + at[1]) * m.extent[0] + at[0]]);
        }
    }
}

// The reference figures: per (entry, ionic strength), points and APBS's potential.
struct Reference {
    std::vector<std::array<f64, 3>> points;
    std::vector<f64> apbs;
};
std::map<std::pair<std::string, std::string>, Reference> ReadReferences() {
    std::map<std::pair<std::string, std::string>, Reference> out;
    std::ifstream in(std::string(ORMEX_FIXTURES) + "/elec/apbs_references.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream w(line);
        std::string entry, ionic;
        f64 x, y, z, v;
        if (!(w >> entry >> ionic >> x >> y >> z >> v)) continue;
        Reference &r = out[{entry, ionic}];
        r.points.push_back({x, y, z});
        r.apbs.push_back(v);
    }
    return out;
}

f64 Correlation(const std::vector<f64> &a, const std::vector<f64> &b) {
    f64 ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= a.size();
    mb /= b.size();
    f64 sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

// At the vertices themselves, next to charged atoms at the surface, the potential changes
// by several kT/e within a lattice cell, and two discretisations of the dielectric boundary
// differ most there; on the 1.4 A lattice of a large entry more so. Per case: the least
// correlation and the least share of vertices that agree within 10 % (0.5 kT/e near 0).
struct ApbsCase {
    const char *entry;
    const char *ionic;
    f64 correlation;
    f64 agreeing;
};
constexpr ApbsCase kApbsCases[] = {
    {"1ubi", "0", 0.97, 0.9},
    {"1hel", "0", 0.98, 0.9},
    {"1ubi", "0.15", 0.96, 0.8},
    {"2hhb", "0", 0.89, 0.6},
};

TEST_F(Electrostatics, PoissonBoltzmannAgreesWithApbs) {
    const auto refs = ReadReferences();
    ASSERT_EQ(refs.size(), std::size(kApbsCases));
    for (const ApbsCase &c : kApbsCases) {
        SCOPED_TRACE(std::string(c.entry) + " ionic " + c.ionic);
        const auto it = refs.find({c.entry, c.ionic});
        ASSERT_NE(it, refs.end());
        const Reference &ref = it->second;
        ResetToStartState();
        SetUp();
        const i16 l = LoadEntry(std::string(c.entry) + ".pdb.gz");
        gPotentialMethod = 1;
        gMapToSurf = 0;
        gIonicStrength = std::strtof(c.ionic, nullptr);
        ASSERT_EQ(ComputeElectrostaticPot(l, nbEmap), 0u);
        EXPECT_TRUE(Shown("Converged. Iterations needed :"));
        ASSERT_EQ(nbEmap, 1);
        const MapRecord &m = EMap[0];
        EXPECT_EQ(m.potentialKind, 5);
        EXPECT_EQ(m.level[0], 1.6f);
        EXPECT_EQ(m.level[1], -1.6f);
        const std::vector<f32> values(m.grid, m.grid + MapPointCount(m));
        std::vector<f64> ours;
        for (const auto &p : ref.points)
            ours.push_back(
                InterpolateLattice(values, m.firstIndex, m.extent, m.spacing[0], p[0], p[1], p[2]));
        EXPECT_GE(Correlation(ours, ref.apbs), c.correlation);
        std::size_t agree = 0;
        for (std::size_t i = 0; i < ours.size(); ++i)
            if (std::fabs(ours[i] - ref.apbs[i]) <= std::max(0.1 * std::fabs(ref.apbs[i]), 0.5))
                ++agree;
        EXPECT_GE(static_cast<f64>(agree) / ours.size(), c.agreeing);
    }
}

} // namespace
} // namespace ormex
