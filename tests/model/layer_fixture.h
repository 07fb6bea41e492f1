// Five layers with every side table allocated, for the tests of the layer lifecycle and of
// what the subsystems keep about layers.
#pragma once
#include <cstdio>
#include <cstdlib>

#include "model/layers.h"
#include "model/records.h"
#include "model_fixture.h"

namespace ormex::testing {

// Each layer is first built by MakeLayer, then blocks and matching counts are hung directly on its
// record and first group, giving the teardown tests something to clear; a test must call MakeFive
// itself.
class LayersTest : public ModelTest {
  protected:
    // Five layers named L0..L4 with 1..5 groups; every side table allocated.
    void MakeFive() {
        // The string length sets the group count: layer 3 gets "AGKL" and 4 groups, so a count of
        // 4 in entry 2 after removing layer 2 shows the move down.
        const char *kinds[] = {"A", "AG", "AGK", "AGKL", "AGKLM"};
        for (i16 l = 0; l < 5; ++l) {
            char name[8];
            std::snprintf(name, sizeof name, "L%d", l);
            // This must come before the tables are attached, since it resets the record without
            // freeing; it also raises nbLayer, which ends at 4.
            MakeLayer(l, kinds[l], name);
            LayerRecord &L = PDB[l];
            L.drawOrder = static_cast<u16>(l);
            L.hbonds = static_cast<HBondRecord *>(std::calloc(2, sizeof(HBondRecord)));
            L.nbHbonds = 2;
            L.hydrogens = static_cast<HydrogenRecord *>(std::calloc(3, sizeof(HydrogenRecord)));
            L.nbHydrogens = 3;
            L.userLabels = static_cast<UserLabelRecord *>(std::calloc(1, sizeof(UserLabelRecord)));
            L.nbUserLabels = 1;
            L.views = static_cast<ViewRecord *>(std::calloc(1, sizeof(ViewRecord)));
            L.nbViews = 1;
            L.surfVertices = static_cast<SurfaceVertex *>(std::calloc(3, sizeof(SurfaceVertex)));
            L.nbSurfaceVertices = 3;
            L.energy = static_cast<LayerEnergyBlock *>(std::calloc(1, sizeof(LayerEnergyBlock)));
            // Sized by the group count MakeLayer has just set, 5 entries for layer 4.
            L.energy->perGroup[1] =
                static_cast<EnergyPair *>(std::calloc(L.nbGroups, sizeof(EnergyPair)));
            L.chains = static_cast<ChainEntry *>(std::calloc(2, sizeof(ChainEntry)));
            // One less than the entries allocated, as with the bonds below.
            L.nbChains = 1;
            // Group 0 exists in every layer, as the shortest string has one letter.
            GroupRecord *g = L.groups[0];
            g->bonds = static_cast<BondRecord *>(std::calloc(2, sizeof(BondRecord)));
            g->bondCount = 1;
            g->points = static_cast<GroupPointRecord *>(std::calloc(2, sizeof(GroupPointRecord)));
            g->pointCount = 2;
            g->secondBlock = std::malloc(16);
            L.atoms[0][0].exclusions =
                static_cast<ExclusionEntry *>(std::calloc(2, sizeof(ExclusionEntry)));
        }
    }
};

} // namespace ormex::testing
