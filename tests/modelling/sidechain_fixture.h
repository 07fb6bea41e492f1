// The fixture of the side-chain tests: the installed rotamer library, real structures loaded
// through the loader, snapshots of residues and the chi angles of a side chain.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/folders.h"
#include "core/reset.h"
#include "installed_folders.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "model/torsion.h"
#include "modelling/torsion_tool.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex::sidechain_test {

namespace fs = std::filesystem;

// Every coordinate triple and atom record of one residue, as bytes where it matters.
struct ResidueSnapshot {
    std::vector<f64> coords;
    std::vector<std::string> names;
    std::vector<u16> bfactors, occupancies, atomFlags, elements;
    std::vector<char> insertion;
    u32 flags = 0;
    u16 atomCount = 0, extraHydrogens = 0;
    u8 kind = 0;
    std::string name;

    static ResidueSnapshot Of(i16 layer, u16 g) {
        ResidueSnapshot s;
        const GroupRecord &G = *PDB[layer].groups[g];
        const AtomRecord *A = PDB[layer].atoms[g];
        const u32 n = AtomsOf(G);
        s.coords.assign(&G.coords()[0][0], &G.coords()[0][0] + 3u * n);
        for (u32 i = 0; i < n; ++i) {
            s.names.emplace_back(A[i].name);
            s.bfactors.push_back(A[i].bfactor);
            s.occupancies.push_back(A[i].occupancy);
            s.atomFlags.push_back(A[i].flags);
            s.elements.push_back(A[i].element);
            s.insertion.push_back(A[i].insertionCode);
        }
        s.flags = G.flags;
        s.atomCount = G.atomCount;
        s.extraHydrogens = G.extraHydrogens;
        s.kind = G.kind;
        s.name = G.name;
        return s;
    }
    // Bit-identical coordinates (compared as bytes) and equal records.
    bool operator==(const ResidueSnapshot &o) const {
        return coords.size() == o.coords.size() &&
               std::memcmp(coords.data(), o.coords.data(), coords.size() * sizeof(f64)) == 0 &&
               names == o.names && bfactors == o.bfactors && occupancies == o.occupancies &&
               atomFlags == o.atomFlags && elements == o.elements && insertion == o.insertion &&
               flags == o.flags && atomCount == o.atomCount && extraHydrogens == o.extraHydrogens &&
               kind == o.kind && name == o.name;
    }
};

inline f64 Dihedral(const f64 *a, const f64 *b, const f64 *c, const f64 *d) {
    return torchk(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], d[0], d[1], d[2]);
}

// chi n (1-based) of a group, or NaN when an atom is missing.
inline f64 Chi(const GroupRecord &G, int n) {
    u16 s[4];
    ChiSlots(G.kind, static_cast<u16>(n), s);
    for (u16 k : s)
        if (k >= G.atomCount || IsUndefinedCoord(G.coords()[k])) return std::nan("");
    return Dihedral(G.coords()[s[0]], G.coords()[s[1]], G.coords()[s[2]], G.coords()[s[3]]);
}

// Smallest difference of two angles in degrees; with period 180 for the symmetric ends
// (chi2 of Asp, Phe, Tyr).
inline f64 AngleDiff(f64 a, f64 b, f64 period = 360.0) {
    f64 d = std::fmod(std::fabs(a - b), period);
    return d > period / 2 ? period - d : d;
}
inline f64 ChiPeriod(u8 kind, int n) {
    return (n == 2 && (kind == 'D' || kind == 'F' || kind == 'Y')) ? 180.0 : 360.0;
}

class SidechainTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        // A folder of this test's own: the annealing writes fixed file names there.
        temp_ = UseOwnTempFolder("sidechain");
        LoadInstalledRotoLib();
    }
    void TearDown() override {
        FreeRotoLib();
        StartStateTest::TearDown();
        RemoveOwnTempFolder(temp_);
    }
    fs::path temp_;
    // Loads a structure as layer 0 (first model only).
    static bool LoadStructure(const std::string &path) {
        gNbNMR2Load = 1;
        std::FILE *log = std::tmpfile();
        const i32 n = LoadPdbLayers(path.c_str(), log, 0);
        if (log) std::fclose(log);
        return n >= 1;
    }
    static std::string Fixture(const char *name) {
        return std::string(ORMEX_FIXTURES) + "/pdb/" + name;
    }
    static void Point(i16 layer, u16 g) {
        gMutation.layer = layer;
        gMutation.group = g;
        gMutation.kindBefore = PDB[layer].groups[g]->kind;
        gMutation.targetLetter = static_cast<i8>(PDB[layer].groups[g]->kind);
        gMutation.requestedRotamer = 65535;
    }
};

} // namespace ormex::sidechain_test
