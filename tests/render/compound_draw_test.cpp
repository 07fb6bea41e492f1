// Compounds read from an SD file drawn with their bond orders.
#include <string>

#include "model/mol_reader.h"
#include "view_fixture.h"

namespace ormex::viewtest {
namespace {

using CompoundDrawTest = ViewTest;

TEST_F(CompoundDrawTest, DoubleAndTripleBondsOfAnSdFileAreDrawnAsTwoLines) {
    nbLayer = 0;
    ResetLayerInfos(0);
    const std::string path = std::string(ORMEX_FIXTURES) + "/compounds/three.sdf";
    ASSERT_EQ(Load_mol(0, path.c_str(), nullptr, 1, 1), 0);
    ASSERT_EQ(PDB[0].nbGroups, 3);
    Render_Molec(0);
    const std::vector<RecordedCall> withOrders = Of(RecordKind::Bond);
    // The same compounds with every bond single.
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        for (u16 b = 0; b < PDB[0].groups[g]->bondCount; ++b)
            PDB[0].groups[g]->bonds[b].order = 1;
    rec.Clear();
    Render_Molec(0);
    const std::vector<RecordedCall> single = Of(RecordKind::Bond);
    ASSERT_FALSE(single.empty());
    // Ethene's C=C, formaldehyde's C=O and the C#C: one more line each, of two halves.
    EXPECT_EQ(withOrders.size(), single.size() + 3 * 2);
    // The lines of the double bonds lie off the bond axis, in the molecule's plane (z = 0
    // in the file, the identity view).
    int offAxis = 0;
    for (const RecordedCall &c : withOrders)
        if (std::fabs(c.p1[1]) > 0.04 && std::fabs(c.p1[1]) < 0.06 &&
            std::fabs(c.p2[1] - c.p1[1]) < 1e-9)
            ++offAxis;
    EXPECT_GE(offAxis, 12);
}

} // namespace
} // namespace ormex::viewtest
