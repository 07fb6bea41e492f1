// Alerts, questions and the message table. Questions are answered by a replay text, as a
// scripted run answers them.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/reset.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "start_state.h"

namespace ormex {
namespace {

class AlertsTest : public StartStateTest {
  protected:
    static void Replay(const std::string &text) {
        std::string error;
        ASSERT_TRUE(headless::LoadReplayText(text, &error)) << error;
    }
};

TEST_F(AlertsTest, MessageTableMatchesTheGoldenTexts) {
    std::ifstream golden(std::string(ORMEX_FIXTURES) + "/golden/frame/message_table.txt");
    ASSERT_TRUE(golden.good());
    std::string line;
    int rows = 0;
    while (std::getline(golden, line)) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        const u16 index = static_cast<u16>(std::stoul(line.substr(0, tab)));
        char buffer[256];
        MyGetIndString(buffer, index);
        EXPECT_EQ(std::string(buffer), line.substr(tab + 1)) << "index " << index;
        ++rows;
    }
    EXPECT_GT(rows, 40);
}

TEST_F(AlertsTest, MessagesShowTheirTextAndCode) {
    ShowMessage("Cannot open file", 0);
    ShowMessageCode("Transfer failed", -43, 0);
    ASSERT_EQ(headless::Messages().size(), 2u);
    EXPECT_NE(headless::Messages()[0].find("Cannot open file"), std::string::npos);
    // The code stands two blanks after the text.
    EXPECT_EQ(headless::Messages()[1], "Transfer failed  (-43)");
    EXPECT_TRUE(headless::Failures().empty());
}

// A message reaches the user whole however long it is: real messages that name a long path
// (a folder of 400 characters) keep the reason and the outcome after it, through a note, a
// note with a number and a question.
TEST_F(AlertsTest, AMessageNamingALongPathReachesTheUserWhole) {
    std::string folder;
    while (folder.size() < 400)
        folder += "/a-rather-long-folder-name";
    const std::string loops = folder + "/usrstuff/loops.db";
    const std::string notes[] = {
        "Cannot look for the loop collection " + loops +
            " (Too many levels of symbolic links): nothing was added.",
        "Cannot create file " + folder + "/p.pdb for layer tiny (No such file or directory).",
        "The file " + folder + "/hugetext.txt.gz expands to more than 64 MB: it was not opened.",
    };
    for (const std::string &note : notes)
        ShowMessage(note.c_str(), 0);
    ShowMessageCode(("Cannot read " + folder + "/map.omap: the map is damaged").c_str(), -39, 0);
    Replay("answer alert 1 196\n");
    const std::string question = "The file " + folder + "/model.pdb exists. Replace it?";
    EXPECT_EQ(AskUserYesNo(question.c_str()), 1);
    EXPECT_TRUE(headless::FinishReplay());
    const std::vector<std::string> expected = {
        notes[0], notes[1], notes[2],
        "Cannot read " + folder + "/map.omap: the map is damaged  (-39)", question + " -> Yes"};
    ASSERT_EQ(headless::Messages().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_GT(expected[i].size(), 400u);
        EXPECT_EQ(headless::Messages()[i], expected[i]);
    }
}

// Within a job that repeats a step (a loop list scored line by line), each note and each
// keyed report is given once; notes of other texts are given; outside the job, and in the
// next job, everything is given again. Nested scopes are one job.
TEST_F(AlertsTest, AJobGivesEachNoteAndReportOnce) {
    auto count = [](const std::string &text) {
        size_t n = 0;
        for (const std::string &m : headless::Messages())
            n += m.find(text) != std::string::npos;
        return n;
    };
    {
        const OneReportPerJob job;
        EXPECT_TRUE(FirstReportInJob("problem file"));
        for (int k = 0; k < 3; ++k) {
            const OneReportPerJob step;
            ShowMessage("Error: MSE 11 has no topology.", 0);
            ShowMessageCode("Cannot read", 5, 0);
            ShowMessageCode("Cannot read", 6, 0);
            EXPECT_FALSE(FirstReportInJob("problem file"));
        }
        EXPECT_TRUE(FirstReportInJob("another report"));
        EXPECT_EQ(count("Error: MSE 11 has no topology."), 1u);
        EXPECT_EQ(count("Cannot read  (5)"), 1u);
        EXPECT_EQ(count("Cannot read  (6)"), 1u);
    }
    ShowMessage("Error: MSE 11 has no topology.", 0);
    EXPECT_EQ(count("Error: MSE 11 has no topology."), 2u);
    EXPECT_TRUE(FirstReportInJob("problem file"));
    EXPECT_TRUE(FirstReportInJob("problem file"));
    const OneReportPerJob next;
    ShowMessage("Error: MSE 11 has no topology.", 0);
    EXPECT_EQ(count("Error: MSE 11 has no topology."), 3u);
    EXPECT_TRUE(FirstReportInJob("problem file"));
}

TEST_F(AlertsTest, QuestionsTurnTheItemHitIntoTheirAnswer) {
    // Item 1 is the default button (Return), item 2 the other one (Esc).
    Replay("answer alert 1 196\nanswer alert 2 196\nanswer alert 1 195\nanswer alert 2 195\n");
    EXPECT_EQ(AskUserYesNo("Save the changes?"), 1);
    EXPECT_EQ(AskUserYesNo("Save the changes?"), 0);
    EXPECT_EQ(AskUserNoYes("Delete the layer?"), 0);
    EXPECT_EQ(AskUserNoYes("Delete the layer?"), 1);
    EXPECT_TRUE(headless::FinishReplay());
}

TEST_F(AlertsTest, AnUnforeseenQuestionFailsTheRun) {
    EXPECT_EQ(AskUserYesNo("Really?"), 0); // the cancel answer: No
    EXPECT_FALSE(headless::Failures().empty());
}

// Every road that is not the Yes button answers no, whichever button is the default: the
// No button, Esc or the close box, a pending quit signal, a scripted run without an answer.
TEST_F(AlertsTest, EveryRoadButTheYesButtonAnswersNo) {
    enum Road { kYesButton, kNoButton, kEscapeOrClose, kQuitPending, kUnforeseen };
    struct Question {
        const char *name;
        int (*ask)(const char *);
        i16 number, yesItem, noItem;
    };
    const Question questions[] = {{"AskUserYesNo", &AskUserYesNo, 196, 1, 2},
                                  {"AskUserNoYes", &AskUserNoYes, 195, 2, 1}};
    InstallQuitSignalHandlers();
    for (const Question &q : questions) {
        for (Road road : {kYesButton, kNoButton, kEscapeOrClose, kQuitPending, kUnforeseen}) {
            headless::ResetHeadless();
            headless::SetMessageStream(nullptr);
            if (road == kYesButton) headless::AnswerAlert(q.yesItem, q.number);
            if (road == kNoButton) headless::AnswerAlert(q.noItem, q.number);
            if (road == kEscapeOrClose) headless::AnswerAlertCancel(q.number);
            if (road == kQuitPending) std::raise(SIGTERM);
            EXPECT_EQ(q.ask("Run the script?"), road == kYesButton ? 1 : 0)
                << q.name << " road " << road;
            ClearQuitSignal();
            EXPECT_EQ(headless::Failures().empty(), road != kUnforeseen) << q.name << " " << road;
            EXPECT_TRUE(headless::PendingAnswers().empty()) << q.name << " " << road;
        }
    }
    std::signal(SIGTERM, SIG_DFL);
}

TEST(AlertsFatal, AFatalMessageEndsTheProgramAtOnce) {
    EXPECT_EXIT(
        {
            headless::ResetHeadless();
            headless::SetMessageStream(nullptr);
            ShowMessage("Fatal Error: The folder 'usrstuff' is missing", 1);
        },
        ::testing::ExitedWithCode(1), "");
}

} // namespace
} // namespace ormex
