// Clash records stored into an H-bond list that reaches its 65535 records: the records
// found so far stay, as with the H-bond searches.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/reset.h"
#include "model/clash.h"
#include "model/hbond.h"
#include "model/records.h"
#include "pdb_test_util.h"
#include "platform/headless/headless.h"
#include "start_state.h"

namespace ormex {
namespace {

using testing_util::AddTestGroup;
using testing_util::NewTestLayer;

class ClashListFullTest : public StartStateTest {};

// Two residues whose side chains touch by three atom pairs (1.8 A apart).
i16 TouchingSideChains() {
    const i16 l = NewTestLayer();
    AddTestGroup(l, "LYS", 'K', 0x41, 'A',
                 {{" N  ", 0, 0, 0, 0, 7},
                  {" CA ", 1, 0, 0, 0, 6},
                  {" C  ", 2, 0, 0, 0, 6},
                  {" O  ", 3, 0, 0, 0, 8},
                  {" CB ", 1, 1.5, 0, 0, 6},
                  {" CG ", 1, 3.0, 0, 0, 6},
                  {" CD ", 1, 4.5, 0, 0, 6}});
    AddTestGroup(l, "LYS", 'K', 0x41, 'B',
                 {{" N  ", 0, 0, 10, 0, 7},
                  {" CA ", 1, 0, 10, 0, 6},
                  {" C  ", 2, 0, 10, 0, 6},
                  {" O  ", 3, 0, 10, 0, 8},
                  {" CB ", 2.8, 1.5, 0, 0, 6},
                  {" CG ", 2.8, 3.0, 0, 0, 6},
                  {" CD ", 2.8, 4.5, 0, 0, 6}});
    return l;
}

// Fills the layer's H-bond list with `count` weak H-bond records.
void FillList(i16 l, u32 count) {
    LayerRecord &L = PDB[l];
    L.hbonds = static_cast<HBondRecord *>(std::calloc(65535, sizeof(HBondRecord)));
    ASSERT_NE(L.hbonds, nullptr);
    L.hbondCapacity = 65535;
    for (u32 i = 0; i < count; ++i) {
        L.hbonds[i].donorGroup = 0;
        L.hbonds[i].acceptorGroup = 1;
        L.hbonds[i].color = HbondNamedColor(kNamedWeakHbond);
        L.hbonds[i].shown = 1;
        L.hbonds[i].distance = 3.0;
    }
    L.nbHbonds = static_cast<u16>(count);
}

TEST_F(ClashListFullTest, FullListKeepsWhatWasStored) {
    const i16 l = TouchingSideChains();
    FillList(l, 65533);
    // Three clashes found, room for two: the list ends full, nothing already in it is lost.
    EXPECT_EQ(SelectClashes(l, 1, 0, 0), 1u);
    const LayerRecord &L = PDB[l];
    ASSERT_NE(L.hbonds, nullptr);
    ASSERT_EQ(L.nbHbonds, 65535);
    EXPECT_EQ(L.hbonds[0].color, HbondNamedColor(kNamedWeakHbond));
    EXPECT_EQ(L.hbonds[65533].color, HbondNamedColor(kNamedClash));
    EXPECT_EQ(L.hbonds[65534].color, HbondNamedColor(kNamedClash));
    // The selection is complete all the same.
    EXPECT_TRUE(L.groups[0]->flags & kGroupSelected);
    EXPECT_TRUE(L.groups[1]->flags & kGroupSelected);
    EXPECT_EQ(L.groups[0]->firstSerial, 3u);
}

} // namespace
} // namespace ormex
