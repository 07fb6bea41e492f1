// Layers of real ligands for the ligand tests: entries and compound libraries loaded from the
// fixtures, groups shuffled and renamed, rigid motions applied, the "#MATCHHET" lists read
// back, and the RMSD of a placement against the true correspondence.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/frame_state.h"
#include "model/geometry.h"
#include "model/layers.h"
#include "model/mol_reader.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/transform.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex::testing {

// One parsed "RTMAT" line.
struct ListLine {
    int matched = 0, same = 0, refLayer = -1, movLayer = -1, refGroup = -1, movGroup = -1;
    int clash = 0;
    f64 rms = 0;
    std::string movName, refName;
    Matrix53 m{};
};

// A rigid motion about an axis through the origin followed by a shift.
inline Matrix53 RigidMotion(f64 ax, f64 ay, f64 az, f64 angle, f64 tx, f64 ty, f64 tz) {
    const f64 n = std::sqrt(ax * ax + ay * ay + az * az);
    const f64 u[3] = {ax / n, ay / n, az / n}, c = std::cos(angle), s = std::sin(angle);
    // R carries a column vector; rows of a Matrix53 are columns of R (points are rows).
    const f64 R[3][3] = {{c + u[0] * u[0] * (1 - c), u[0] * u[1] * (1 - c) - u[2] * s,
                          u[0] * u[2] * (1 - c) + u[1] * s},
                         {u[1] * u[0] * (1 - c) + u[2] * s, c + u[1] * u[1] * (1 - c),
                          u[1] * u[2] * (1 - c) - u[0] * s},
                         {u[2] * u[0] * (1 - c) - u[1] * s, u[2] * u[1] * (1 - c) + u[0] * s,
                          c + u[2] * u[2] * (1 - c)}};
    Matrix53 m;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            m[r][k] = R[k][r];
    m[3][0] = m[3][1] = m[3][2] = 0;
    m[4][0] = tx;
    m[4][1] = ty;
    m[4][2] = tz;
    return m;
}

class LigandTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        gNbNMR2Load = 1;
        dir_ = std::filesystem::temp_directory_path() /
               ("ormex_ligands_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
    }
    void TearDown() override {
        StartStateTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    static std::string Fixture(const char *rel) { return std::string(ORMEX_FIXTURES) + "/" + rel; }
    // Loads a PDB entry into the next layer; its index.
    static i16 LoadEntry(const char *rel) {
        const std::string path = Fixture(rel);
        EXPECT_EQ(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
        return nbLayer;
    }
    // Loads every compound of an SD file into a new layer; its index.
    static i16 LoadCompounds(const std::string &path) {
        const i16 L = static_cast<i16>(nbLayer + 1);
        nbLayer = L;
        ResetLayerInfos(L);
        EXPECT_EQ(Load_mol(L, path.c_str(), nullptr, 1, 1), 0);
        return L;
    }
    // The first group of the layer with the residue name (and chain, unless 0).
    static u16 FindGroup(i16 layer, const char *name, char chain = 0) {
        const LayerRecord &L = PDB[layer];
        for (u16 g = 0; g < L.nbGroups; ++g)
            if (std::strncmp(L.groups[g]->name, name, 3) == 0 &&
                (chain == 0 || L.groups[g]->chain == chain))
                return g;
        ADD_FAILURE() << "no group " << name;
        return 0;
    }
    // Selects exactly one group of the layer.
    static void SelectOnly(i16 layer, u16 group) {
        LayerRecord &L = PDB[layer];
        for (u16 g = 0; g < L.nbGroups; ++g)
            L.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
        L.groups[group]->flags |= kGroupSelected;
    }
    // Moves the coordinates of a whole layer as a file with other coordinates would hold them
    // (the layer is not marked moved).
    static void MoveCoordinates(i16 layer, const Matrix53 &m) {
        Matrix53 copy = m;
        MatrixTransformLayer(layer, &copy, 0);
    }
    // Puts slot s of a group at slot perm[s], names its atoms "Q1", "Q2", ... in the new
    // order and renames the group, with its bonds following the atoms.
    static void ShuffleAndRename(i16 layer, u16 group, const std::vector<u16> &perm) {
        GroupRecord *G = PDB[layer].groups[group];
        AtomRecord *A = PDB[layer].atoms[group];
        const u32 n = G->atomCount;
        std::vector<f64> c(G->coords()[0], G->coords()[0] + 3 * n);
        std::vector<AtomRecord> a(A, A + n);
        for (u32 s = 0; s < n; ++s) {
            for (int d = 0; d < 3; ++d)
                G->coords()[perm[s]][d] = c[s * 3 + d];
            A[perm[s]] = a[s];
        }
        for (u32 s = 0; s < n; ++s)
            std::snprintf(A[s].name, sizeof A[s].name, "Q%-3u", (s + 1) % 1000);
        for (u32 b = 0; b < G->bondCount; ++b) {
            G->bonds[b].atom = perm[G->bonds[b].atom];
            if (G->bonds[b].partnerGroup == group)
                G->bonds[b].partnerAtom = perm[G->bonds[b].partnerAtom];
        }
        std::snprintf(G->name, sizeof G->name, "%s", "ZZZ");
    }
    // A reversal of the slot order, with the first half rotated: no slot keeps its place.
    static std::vector<u16> Scramble(u32 n) {
        std::vector<u16> perm(n);
        for (u32 s = 0; s < n; ++s)
            perm[s] = static_cast<u16>((n - 1 - s + n / 3) % n);
        return perm;
    }
    // The RMSD over the heavy atoms of the reference group between each reference slot and
    // its moving counterpart (slot perm[s]) placed by m.
    static f64 PlacedRmsd(i16 refLayer, u16 refGroup, i16 movLayer, u16 movGroup,
                          const std::vector<u16> &perm, const Matrix53 &m) {
        const GroupRecord *R = PDB[refLayer].groups[refGroup];
        const GroupRecord *M = PDB[movLayer].groups[movGroup];
        f64 sum = 0;
        u32 n = 0;
        for (u32 s = 0; s < R->atomCount; ++s) {
            if (PDB[refLayer].atoms[refGroup][s].element == 1) continue;
            const f64 *p = M->coords()[perm.empty() ? s : perm[s]];
            f64 q[3];
            TransformCoord(q, p[0], p[1], p[2], m);
            sum += Dist2(q, R->coords()[s]);
            ++n;
        }
        return n ? std::sqrt(sum / n) : 1e9;
    }
    // The lines of the last result list written ("<stem><gNbPDBin>.txt").
    std::vector<std::string> LastList(const char *stem = "match") const {
        std::ifstream in(dir_ / (std::string(stem) + std::to_string(gNbPDBin) + ".txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Reads an RTMAT line as the text window reads it.
    static ListLine Parse(const std::string &line) {
        ListLine l;
        char mov[64] = "", ref[64] = "";
        f64 *v = &l.m[0][0];
        const int read = std::sscanf(
            line.c_str(),
            "RTMAT %d %lf %d %63s %63s %d %d %d %d %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf "
            "%lf %lf %lf %lf %d",
            &l.matched, &l.rms, &l.same, mov, ref, &l.refLayer, &l.movLayer, &l.refGroup,
            &l.movGroup, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
            &v[10], &v[11], &v[12], &v[13], &v[14], &l.clash);
        EXPECT_EQ(read, 25) << line;
        l.movName = mov;
        l.refName = ref;
        return l;
    }
    static u32 HeavyAtoms(i16 layer, u16 group) {
        u32 n = 0;
        for (u32 s = 0; s < PDB[layer].groups[group]->atomCount; ++s)
            n += PDB[layer].atoms[group][s].element != 1;
        return n;
    }

    std::filesystem::path dir_;
};

} // namespace ormex::testing
