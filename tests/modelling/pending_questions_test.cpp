// The questions about a pending mutation or bond rotation, answered by a replay text.
#include <gtest/gtest.h>

#include <string>

#include "core/reset.h"
#include "modelling/pending_questions.h"
#include "platform/headless/headless.h"
#include "start_state.h"

namespace ormex {
namespace {

TEST(PendingChange, TheNameAndNumberFieldHoldsAtMostSevenCharacters) {
    char out[8];
    NameAndNumber("ALA", "12  ", out);
    EXPECT_STREQ(out, "ALA12  ");
    NameAndNumber("TRP", "1234A", out);
    EXPECT_STREQ(out, "TRP1234");
    NameAndNumber("HOHX", "", out);
    EXPECT_STREQ(out, "HOH");
}

TEST(PendingChange, TheTorsionQuestionAnswersTheItemHit) {
    ResetToStartState();
    std::string error;
    ASSERT_TRUE(headless::LoadReplayText("answer alert 2 197\n", &error)) << error;
    EXPECT_EQ(askIfCancelTorsion(), 2);
    EXPECT_TRUE(headless::FinishReplay());
    headless::ResetHeadless();
}

// Esc or the close box and a scripted run without an answer take Cancel (item 2), which
// puts the residue back as it was.
TEST(PendingChange, EveryCancelRoadCancelsThePendingChange) {
    for (i16 (*ask)() : {&askIfCancelMutation, &askIfCancelTorsion}) {
        for (bool replayed : {true, false}) {
            headless::ResetHeadless();
            headless::SetMessageStream(nullptr);
            ResetAllGlobals();
            if (replayed) headless::AnswerAlertCancel(197);
            EXPECT_EQ(ask(), 2);
            EXPECT_EQ(headless::Failures().empty(), replayed);
        }
    }
    headless::ResetHeadless();
}

} // namespace
} // namespace ormex
