// The run-wide frame state of core is put back by a reset of the globals even in a program
// without the frame: the number of the next load log, the tool, the type-ahead buffer and
// the message strip's texts.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/frame_state.h"
#include "core/reset.h"
#include "start_state.h"

namespace ormex {
namespace {

using FrameStateTest = StartStateTest;

TEST_F(FrameStateTest, AResetPutsTheFrameStateBackToItsStart) {
    gTheEnd = 1;
    CurTool = 1;
    SaveTool = 2;
    KeyBuffer[0] = '7';
    KeyBufferIndex = 1;
    LaskKeyTime = 99;
    std::snprintf(gCommunicationString, sizeof gCommunicationString, "Pick an atom");
    std::snprintf(gAnswerString, sizeof gAnswerString, "12.5");
    gDrawWhichEnergy = 3;
    gNbPDBin = 4;
    ResetAllGlobals();
    EXPECT_EQ(gTheEnd, 0);
    EXPECT_EQ(CurTool, 3);
    EXPECT_EQ(SaveTool, 0);
    EXPECT_EQ(KeyBuffer[0], 0);
    EXPECT_EQ(KeyBufferIndex, 0);
    EXPECT_EQ(LaskKeyTime, 0u);
    EXPECT_STREQ(gCommunicationString, "        Move All");
    EXPECT_STREQ(gAnswerString, "");
    EXPECT_EQ(gDrawWhichEnergy, 0);
    EXPECT_EQ(gNbPDBin, 0u) << "the next load log is inputlog1.txt again";
}

} // namespace
} // namespace ormex
