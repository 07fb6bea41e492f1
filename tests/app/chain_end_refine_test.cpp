// A glycine or alanine added at a chain end is turned into the density of the map shown: on
// ubiquitin (1ubi) and the map gemmi computed from it (tools/gen_fit_maps.py), a residue
// removed from a chain end and built back lies nearer the crystal's after the refinement.
#include <cmath>
#include <cstdio>
#include <string>

#include "app/map_window.h"
#include "app/menu_commands.h"
#include "app_fixtures.h"
#include "maps/maps.h"
#include "model/geometry.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "model/structure_edit.h"
#include "modelling/residue_build.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"

namespace ormex {
namespace {

struct Backbone {
    f64 xyz[3][3]; // N, CA, C
};

Backbone BackboneOf(const GroupRecord *G) {
    Backbone b;
    for (int s = 0; s < 3; ++s)
        for (int k = 0; k < 3; ++k)
            b.xyz[s][k] = G->coords()[s][k];
    return b;
}

f64 Rmsd(const Backbone &a, const Backbone &b) {
    f64 sum = 0;
    for (int s = 0; s < 3; ++s)
        for (int k = 0; k < 3; ++k)
            sum += (a.xyz[s][k] - b.xyz[s][k]) * (a.xyz[s][k] - b.xyz[s][k]);
    return std::sqrt(sum / 3.0);
}

class ChainEndRefine : public FolderMenuTest {
  protected:
    ChainEndRefine() : FolderMenuTest("chainend") {}
    void SetUp() override {
        FolderMenuTest::SetUp();
        headless::SetMessageStream(nullptr);
        RegisterFrameMenuCommands();
        const std::string library = std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa";
        ASSERT_EQ(LoadRotoLibFile(library.c_str()), kRotolibOK);
    }
    void TearDown() override {
        DisposeAll();
        FreeRotoLib();
        FolderMenuTest::TearDown();
    }
    // Loads 1ubi, keeps the crystal backbone of the residue `removed`, removes `count`
    // residues at that chain end and builds `letter` back at the picked end, with or without
    // the 2 A map loaded (its dialog cancelled: the map holds no values), or none. The RMSD
    // (N, CA, C) of the new residue from the crystal's; its backbone in *built.
    enum MapLoad { kNoMap, kMapValues, kMapWithoutValues };
    f64 RebuildEnd(bool nTerminus, u16 count, u8 letter, MapLoad load, Backbone *built = nullptr) {
        DisposeAll();
        gNbNMR2Load = 1;
        const std::string pdb = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
        EXPECT_EQ(LoadPdbLayers(pdb.c_str(), nullptr, 0), 1);
        if (load != kNoMap) {
            headless::AnswerDialog(154, {headless::DialogStep::Hit(load == kMapValues ? 1 : 2)});
            const std::string map = std::string(ORMEX_FIXTURES) + "/maps/1ubi_2A.ccp4.gz";
            EXPECT_EQ(LoadMapOfKind('4', map.c_str()), 0u);
            EMap[curEmap].showLevel[0] = 1;
        }
        // Ubiquitin's chain runs over groups 0 .. 75.
        const u16 kept = nTerminus ? static_cast<u16>(count - 1) : static_cast<u16>(76 - count);
        const Backbone crystal = BackboneOf(PDB[0].groups[kept]);
        const u16 first = nTerminus ? 0 : static_cast<u16>(76 - count);
        DeleteFragment(0, first, count, 1);
        const u16 end = nTerminus ? 0 : static_cast<u16>(76 - count - 1);
        u16 added = 0;
        EXPECT_EQ(AddResidue(0, end, nTerminus ? 0 : 2, letter, &added), kAddDone);
        const GroupRecord *G = PDB[0].groups[added];
        EXPECT_EQ(G->kind, letter);
        if (nTerminus) {
            const GroupRecord *Q = PDB[0].groups[added + 1];
            EXPECT_NEAR(std::sqrt(Dist2(G->coords()[2], Q->coords()[0])), 1.33, 0.05);
        } else {
            const GroupRecord *P = PDB[0].groups[added - 1];
            EXPECT_NEAR(std::sqrt(Dist2(P->coords()[2], G->coords()[0])), 1.33, 0.05);
        }
        if (built) *built = BackboneOf(G);
        return Rmsd(BackboneOf(G), crystal);
    }
};

TEST_F(ChainEndRefine, AResidueAddedAtEitherEndComesNearerTheCrystalInTheMap) {
    struct Case {
        const char *what;
        bool nTerminus;
        u16 count;
        u8 letter;
        f64 refinedBelow; // A
    };
    // Met 1 before Gln 2 (a glycine misses the side chain that holds an alanine's CB in the
    // density), Gly 76 after Gly 75, and Gly 75 after Arg 74 with Gly 76 removed too.
    const Case cases[] = {
        {"Ala before the N terminus", true, 1, 'A', 0.5},
        {"Gly before the N terminus", true, 1, 'G', 1.6},
        {"Ala after the C terminus", false, 1, 'A', 0.5},
        {"Gly after the C terminus", false, 2, 'G', 0.5},
    };
    for (const Case &c : cases) {
        Backbone plain, unfilled;
        const f64 before = RebuildEnd(c.nTerminus, c.count, c.letter, kNoMap, &plain);
        const f64 after = RebuildEnd(c.nTerminus, c.count, c.letter, kMapValues);
        std::printf("%s: backbone RMSD %.3f A without the map, %.3f A refined\n", c.what, before,
                    after);
        EXPECT_LT(after, before - 0.3) << c.what;
        EXPECT_LT(after, c.refinedBelow) << c.what;
        // A map without values refines nothing: the residue stands as built without a map.
        RebuildEnd(c.nTerminus, c.count, c.letter, kMapWithoutValues, &unfilled);
        EXPECT_EQ(Rmsd(plain, unfilled), 0.0) << c.what;
    }
}

TEST_F(ChainEndRefine, OtherResiduesAreNotRefined) {
    Backbone plain, withMap;
    RebuildEnd(true, 1, 'S', kNoMap, &plain);
    RebuildEnd(true, 1, 'S', kMapValues, &withMap);
    EXPECT_EQ(Rmsd(plain, withMap), 0.0);
}

} // namespace
} // namespace ormex
