// The single reset of all global state.
#include <gtest/gtest.h>

#include <string>

#include "core/fileutil.h"
#include "core/reset.h"
#include "model_fixture.h"

namespace ormex {
namespace {

std::string gOrder;
void Late() {
    gOrder += "L";
}
void Early() {
    gOrder += "E";
}
void Middle() {
    gOrder += "M";
}

TEST(GlobalReset, RunsRegisteredResetsByPriorityOnceEach) {
    RegisterGlobalReset(&Late, 90);
    RegisterGlobalReset(&Early, 5);
    RegisterGlobalReset(&Middle, 90);
    RegisterGlobalReset(&Late, 1); // already there: kept once, at its first priority
    gOrder.clear();
    ResetAllGlobals();
    EXPECT_EQ(gOrder, "ELM");
}

TEST(GlobalReset, FreesLayersEvenAboveNbLayer) {
    testing::MakeLayer(0, "AG");
    testing::MakeLayer(3, "K");
    nbLayer = 0; // layer 3 left behind, as a failed load could
    std::strcpy(gPathAndFilename, "/x");
    periodicTable[6].radius = 9.0f;
    ResetAllGlobals();
    EXPECT_EQ(nbLayer, -1);
    EXPECT_EQ(PDB[3].groups, nullptr);
    EXPECT_EQ(PDB[3].nbGroups, 0);
    EXPECT_STREQ(PDB[0].name, "");
    EXPECT_STREQ(gPathAndFilename, "");
    EXPECT_FLOAT_EQ(periodicTable[6].radius, 1.7f);
}

} // namespace
} // namespace ormex
