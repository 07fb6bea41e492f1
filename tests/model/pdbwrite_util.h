// Helpers of the PDB writer and tag-record tests: a private temp folder, small layers built
// by hand with every feature the writer handles, and golden-file comparison.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "core/folders.h"
#include "core/reset.h"
#include "model/layers.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "model/view.h"
#include "read_file.h"
#include "settings/colors.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex::pdbwrite_test {

using testing_util::ReadFile;

// Compares text with tests/fixtures/golden/pdbwrite/<name>. With ORMEX_WRITE_GOLDEN set in
// the environment the golden file is (re)written instead, to be checked before committing.
inline void ExpectGolden(const std::string &text, const std::string &name) {
    const std::string path = std::string(ORMEX_FIXTURES) + "/golden/pdbwrite/" + name;
    if (std::getenv("ORMEX_WRITE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    const std::string golden = ReadFile(path);
    ASSERT_FALSE(golden.empty()) << "missing golden file " << path;
    EXPECT_EQ(text, golden) << "output differs from " << path;
}

// Start state, a private temp folder known as the program's temp folder.
class WriterTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        dir_ = (std::filesystem::temp_directory_path() /
                ("ormex_pdbwrite_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
        // A fixed view, so that the "ORMEXV default" block is known.
        LoadIndentityMatrix53(gViewMatrix);
        gViewScale = 1.5;
        CameraPosZ = 120.0;
        gViewAngle = 20.0;
    }
    void TearDown() override {
        StartStateTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    std::string Path(const std::string &name) const { return dir_ + "/" + name; }
    std::string dir_;
};

struct Atom {
    const char *name; // four columns
    f64 x, y, z;
    u16 occupancy = 100;
    u16 bfactor = 2000;
};

// Appends a group to a layer whose tables exist.
inline GroupRecord *AddGroup(i16 layer, u8 kind, const char *name, int resNum, char chain,
                             u32 flags, std::initializer_list<Atom> atoms) {
    LayerRecord &L = PDB[layer];
    const u16 g = L.nbGroups;
    EXPECT_TRUE(EnsureGroupCapacity(layer, g));
    const u16 n = static_cast<u16>(atoms.size());
    GroupRecord *G = NewGroupRecord(n + 1u);
    std::snprintf(G->name, sizeof G->name, "%s", name);
    std::snprintf(G->resNum, sizeof G->resNum, "%-4d", resNum);
    G->kind = kind;
    G->chain = chain;
    G->flags = flags;
    const u32 bg = Color2Index(Q3DbgColor);
    G->sideColor = G->backboneColor = G->ribbonColor = G->labelColor = G->surfaceColor = bg;
    AtomRecord *A = static_cast<AtomRecord *>(std::calloc(n + 1u, sizeof(AtomRecord)));
    u16 s = 0;
    for (const Atom &a : atoms) {
        G->coords()[s][0] = a.x;
        G->coords()[s][1] = a.y;
        G->coords()[s][2] = a.z;
        std::memcpy(A[s].name, a.name, 4);
        A[s].occupancy = a.occupancy;
        A[s].bfactor = a.bfactor;
        A[s].insertionCode = ' ';
        ++s;
    }
    G->atomCount = n;
    L.groups[g] = G;
    L.atoms[g] = A;
    L.nbGroups = static_cast<u16>(g + 1);
    return G;
}

inline void AddBond(GroupRecord *G, u16 atom, u16 partnerAtom, u16 partnerGroup, u16 order = 0) {
    G->bonds =
        static_cast<BondRecord *>(std::realloc(G->bonds, (G->bondCount + 1u) * sizeof(BondRecord)));
    G->bonds[G->bondCount++] = BondRecord{atom, partnerAtom, partnerGroup, order, 0};
    G->bondCapacity = G->bondCount;
}

inline void AddHydrogen(i16 layer, u16 group, u16 parent, const char *name, f64 x, f64 y, f64 z) {
    LayerRecord &L = PDB[layer];
    L.hydrogens = static_cast<HydrogenRecord *>(
        std::realloc(L.hydrogens, (L.nbHydrogens + 1u) * sizeof(HydrogenRecord)));
    HydrogenRecord &H = L.hydrogens[L.nbHydrogens++];
    H = HydrogenRecord{};
    H.group = group;
    H.parentAtom = parent;
    std::memcpy(H.name, name, 4);
    H.x = x;
    H.y = y;
    H.z = z;
    L.hydrogenCapacity = L.nbHydrogens;
}

// A new layer after nbLayer with its tables, named `name`.
inline i16 NewLayer(const char *name) {
    ++nbLayer;
    ResetLayerInfos(nbLayer);
    EXPECT_EQ(AllocateMemoryForNewLayer(nbLayer), 0);
    PDB[nbLayer].flags |= kLayerNewFlags;
    std::snprintf(PDB[nbLayer].name, sizeof PDB[nbLayer].name, "%s", name);
    return nbLayer;
}

// A small peptide with everything the writer treats apart: ALA 1 (coloured, with a
// hydrogen), GLY 2 with an undefined O, a C-terminal OXT pseudo-group, a haem-like hetero
// group with a long name and an iron bonded to six atoms (one double bond), and a water.
inline i16 MakeTinyLayer() {
    const i16 l = NewLayer("tiny");
    LayerRecord &L = PDB[l];
    // ALA and GLY are one chain (their C and N 1.33 A apart): linked, as a load links them
    GroupRecord *ala = AddGroup(l, 'A', "ALA", 1, 'A', 0x123,
                                {{" N  ", 0.0, 0.0, 0.0},
                                 {" CA ", 1.458, 0.0, 0.0},
                                 {" C  ", 2.009, 1.42, 0.0},
                                 {" O  ", 1.251, 2.390, 0.0},
                                 {" CB ", 1.988, -0.773, -1.199, 50, 3525}});
    ala->sideColor = Color2Index(RGBColor{65535, 32768, 0});
    ala->backboneColor = Color2Index(RGBColor{0, 65535, 0});
    ala->labelColor = Color2Index(RGBColor{65535, 65535, 65535});
    ala->loadedSS = 0x400;
    ala->alignColumn = 3;
    ala->codon = 12;
    GroupRecord *gly = AddGroup(l, 'G', "GLY", 2, 'A', 0x81,
                                {{" N  ", 3.332, 1.536, 0.0},
                                 {" CA ", 3.988, 2.839, 0.0},
                                 {" C  ", 5.504, 2.693, 0.0},
                                 {" O  ", kUndefinedCoord, kUndefinedCoord, kUndefinedCoord}});
    gly->alignColumn = 4;
    gly->loadedSS = 0x800;
    AddGroup(l, 'X', "OXT", 2, 'A', 0x100001, {{" OXT", 6.1, 3.7, 0.2}});
    GroupRecord *hem = AddGroup(l, kKindHetero, "HEMEXTENDED", 100, 'A', 0x43,
                                {{"FE  ", 10.0, 10.0, 10.0},
                                 {" NA ", 12.0, 10.0, 10.0},
                                 {" NB ", 10.0, 12.0, 10.0},
                                 {" NC ", 8.0, 10.0, 10.0},
                                 {" ND ", 10.0, 8.0, 10.0},
                                 {" O1 ", 10.0, 10.0, 12.0},
                                 {" O2 ", 10.0, 10.0, 8.0}});
    for (u16 k = 1; k <= 6; ++k)
        AddBond(hem, 0, k, 3, k == 5 ? 2 : 0);
    hem->ribbonColor = Color2Index(RGBColor{0, 0, 65535});
    AddGroup(l, kKindHetero, "HOH", 201, 'A', 0x20043, {{" O  ", 20.0, 20.0, 20.0, 100, 4000}});
    AddHydrogen(l, 0, 0, " H  ", -0.5, -0.8, 0.1);
    AddHydrogen(l, 1, 3, " HX ", kUndefinedCoord, kUndefinedCoord, kUndefinedCoord);
    AddHydrogen(l, 3, 0, " HFE", 10.0, 10.0, 11.0); // a hetero group's hydrogen is not written
    L.taxon = 9606;
    L.layerGroup = 2;
    L.flags |= kLayerPredictedSS;
    L.alignLength = 5;
    L.drawOrder = 0;
    std::snprintf(L.cryst1, sizeof L.cryst1, "%s",
                  "CRYST1   50.000   60.000   70.000  90.00  90.00  90.00 P 21 21 21    4");
    L.views = static_cast<ViewRecord *>(std::calloc(1, sizeof(ViewRecord)));
    L.nbViews = 1;
    LoadIndentityMatrix53(L.views[0].matrix);
    M4RotateY(L.views[0].matrix, 0.5);
    L.views[0].cameraDistance = 80.0;
    L.views[0].viewScale = 2.0;
    L.views[0].viewAngle = 25.0;
    std::snprintf(L.views[0].name, sizeof L.views[0].name, "%s", "closeup");
    return l;
}

} // namespace ormex::pdbwrite_test
