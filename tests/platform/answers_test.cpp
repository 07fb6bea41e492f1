// Scripted answers of the headless back end: alerts, dialogs with filters, choosers, the
// colour picker and pop-ups; unforeseen requests fail with a message that names them.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace ormex {
namespace {

// Each case queues scripted answers, makes the platform requests a program would make, then reads
// back the results with Messages() and Failures(). The back end keeps both lists and the answer
// queue outside the fixture, so SetUp resets them; otherwise an answer left by one case would be
// taken by the next.
class Answers : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
    }
    // Items count from 1 in button order, so "Yes" is 1 and "No" is 2. No cancel item is set here,
    // and a cancelled question of this form returns 2.
    static AlertSpec Question(i16 number, const std::string &text) {
        AlertSpec a;
        a.number = number;
        a.kind = kCautionAlert;
        a.params[0] = text;
        a.buttons = {"Yes", "No"};
        return a;
    }
    // Matches a part of any recorded failure, so a case does not depend on the order of the
    // failures or on their full wording.
    static bool FailedWith(const std::string &part) {
        for (const std::string &f : headless::Failures())
            if (f.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(Answers, NotesAreLoggedAndAnsweredOK) {
    AlertSpec a;
    a.number = 199;
    a.params[0] = "Can't open ";
    a.params[1] = "alignment matrix";
    // No answer is queued: an alert that sets no buttons is a note, which returns 1 and is logged
    // without counting as unforeseen.
    EXPECT_EQ(RunAlert(a), 1);
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(headless::Messages()[0], "Can't open alignment matrix");
    EXPECT_TRUE(headless::Failures().empty());
}

// However long, each parameter is shown whole, and so is the alert of one button.
TEST_F(Answers, AlertParametersAreShownWhole) {
    AlertSpec a;
    a.params[0] = std::string(300, 'x');
    a.params[1] = std::string(300, 'y');
    // Parameter 2 stays empty and adds nothing between its neighbours: the text is 300 + 300 + 1 =
    // 601 characters.
    a.params[3] = "!";
    const std::string whole = std::string(300, 'x') + std::string(300, 'y') + "!";
    EXPECT_EQ(AlertText(a), whole);
    EXPECT_EQ(RunAlert(a), 1);
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(headless::Messages()[0], whole);
}

TEST_F(Answers, QuestionsTakeTheirAnswersInOrder) {
    // The first answer is bound to alert 196; the second names no number and so serves alert 195.
    headless::AnswerAlert(2, 196);
    headless::AnswerAlert(1);
    EXPECT_EQ(RunAlert(Question(196, "Save?")), 2);
    EXPECT_EQ(RunAlert(Question(195, "Delete?")), 1);
    EXPECT_TRUE(headless::Failures().empty());
    EXPECT_TRUE(headless::FinishReplay());
}

TEST_F(Answers, AReplayedCancelTakesTheCancelItemWhereverItIs) {
    std::string error;
    ASSERT_TRUE(headless::LoadReplayText("answer alert cancel 195\nanswer alert cancel\n", &error))
        << error;
    // "No" comes first here and cancelItem says so, so the cancel must return 1. A back end that
    // took cancel to be item 2 would answer "Yes".
    AlertSpec noFirst = Question(195, "Run it?");
    noFirst.buttons = {"No", "Yes"};
    noFirst.cancelItem = 1;
    EXPECT_EQ(RunAlert(noFirst), 1);
    EXPECT_EQ(RunAlert(Question(196, "Save?")), 2);
    EXPECT_TRUE(headless::FinishReplay());
    // The word must match whole: "cancelled" begins with "cancel" but is an error, not a cancel.
    EXPECT_FALSE(headless::LoadReplayText("answer alert cancelled\n", &error));
}

TEST_F(Answers, AnUnforeseenQuestionFailsAndIsCancelled) {
    // With nothing queued the request still returns, with the cancelling item, so the code under
    // test runs on while the failure is recorded.
    EXPECT_EQ(RunAlert(Question(196, "Replace the layer?")), 2);
    ASSERT_EQ(headless::Failures().size(), 1u);
    EXPECT_TRUE(FailedWith("unforeseen alert 196 \"Replace the layer?\""));
}

TEST_F(Answers, AnAnswerOfAnotherKindIsNotTaken) {
    // The alert finds an open answer at the head of the queue. It must fail without consuming it,
    // and the failure names both the alert and the kind of answer that was waiting.
    headless::AnswerOpenFile("/tmp/x.pdb");
    EXPECT_EQ(RunAlert(Question(196, "Sure?")), 2);
    EXPECT_TRUE(FailedWith("unforeseen alert 196"));
    EXPECT_TRUE(FailedWith("is for open"));
    // The open answer is still there for the chooser.
    std::string path;
    EXPECT_TRUE(ChooseFileToOpen("Open", &path));
    EXPECT_EQ(path, "/tmp/x.pdb");
}

TEST_F(Answers, AnswersNeverAskedForFailTheRun) {
    headless::AnswerColor({1, 2, 3});
    // FinishReplay itself records the failure for each answer left over, so Failures() is read
    // after it.
    EXPECT_FALSE(headless::FinishReplay());
    EXPECT_TRUE(FailedWith("never asked for answer color 1 2 3"));
}

TEST_F(Answers, ChoosersColourAndPopUps) {
    headless::AnswerSaveFile("/tmp/out.pdb");
    // An empty path stands for a cancelled chooser: the call returns false and leaves the caller's
    // path alone.
    headless::AnswerSaveFile("");
    headless::AnswerColor({65535, 0, 32768});
    headless::AnswerColorCancel();
    headless::AnswerPopUp(2);
    headless::AnswerPopUp(0);
    std::string path = "unchanged";
    EXPECT_TRUE(ChooseFileToSave("Save as", "x.pdb", &path));
    EXPECT_EQ(path, "/tmp/out.pdb");
    path = "unchanged";
    EXPECT_FALSE(ChooseFileToSave("Save as", "", &path));
    EXPECT_EQ(path, "unchanged");
    RGBColor c{1, 1, 1};
    EXPECT_TRUE(GetColor({-1, -1}, "Colour", {0, 0, 0}, &c));
    EXPECT_EQ(c, (RGBColor{65535, 0, 32768}));
    EXPECT_FALSE(GetColor({-1, -1}, "Colour", {0, 0, 0}, &c));
    EXPECT_EQ(c, (RGBColor{65535, 0, 32768}));
    MenuRef pop = NewMenu(300, "Surface");
    for (const char *t : {"VDW", "accessible", "molecular"})
        AppendMenuItem(pop, t);
    // The menu number is in the high 16 bits and the item in the low ones: menu 300, item 2
    // ("accessible") gives 300 * 65536 + 2 = 19660802.
    EXPECT_EQ(PopUpMenuSelect(pop, 10, 10, 1), (300u << 16) | 2);
    // A scripted 0 is a menu closed without a choice. The next call returns the same 0 with no
    // answer queued, so only the recorded failure tells the two apart.
    EXPECT_EQ(PopUpMenuSelect(pop, 10, 10, 1), 0u);
    EXPECT_EQ(PopUpMenuSelect(pop, 10, 10, 1), 0u); // unforeseen
    EXPECT_TRUE(FailedWith("unforeseen pop-up menu 300 \"Surface\""));
    EXPECT_FALSE(ChooseFileToOpen("Open PDB", &path));
    EXPECT_TRUE(FailedWith("unforeseen open chooser \"Open PDB\""));
}

// A dialog like the program's settings dialogs: OK, Cancel, a field, a check box.
DialogSpec SettingsDialog() {
    DialogSpec d;
    d.number = 140;
    d.title = "H-bonds";
    // Position in this list is the item number the cases use: OK 1, Cancel 2, the field 4, the
    // check box 5. New items go at the end, or those numbers shift.
    d.items = {
        {kButtonDialogItem, {160, 220, 180, 290}, "OK"},
        {kButtonDialogItem, {160, 120, 180, 190}, "Cancel"},
        {kStaticTextDialogItem, {10, 10, 26, 120}, "Distance"},
        {kEditTextDialogItem, {10, 130, 26, 200}, "3.5"},
        {kCheckBoxDialogItem, {40, 10, 56, 200}, "Intermolecular only"},
    };
    return d;
}

// The program's keyboard rules: Return is item 1, Esc and Command-period item 2.
bool KeyFilter(DialogRef, EventRecord *e, i16 *hit) {
    // False passes the event on to the dialog, which is how typed characters reach the field; true
    // ends the handling with *hit as the item.
    if (e->what != kKeyDown) return false;
    char c = static_cast<char>(e->message & 0xFF);
    if (c == kReturnCharCode || c == kEnterCharCode) return *hit = 1, true;
    // The period cancels only with Command held, so a plain one can still be typed into a number.
    if (c == kEscapeCharCode || (c == '.' && (e->modifiers & kCmdKey))) return *hit = 2, true;
    return false;
}

// The usual runner: toggles check boxes, stops at 1 or 2.
i16 RunSettings(DialogRef d) {
    i16 hit = 0;
    do {
        ModalDialog(KeyFilter, &hit);
        // The check box does not change by itself when hit; the caller flips its value.
        if (hit == 5) SetDialogItemValue(d, 5, !GetDialogItemValue(d, 5));
    } while (hit != 1 && hit != 2);
    return hit;
}

TEST_F(Answers, DialogStepsSetItemsAndHit) {
    using S = headless::DialogStep;
    headless::AnswerDialog(140, {S::SetText(4, "2.75"), S::Hit(5), S::Hit(1)});
    DialogRef d = NewDialog(SettingsDialog());
    ShowDialog(d);
    EXPECT_EQ(RunSettings(d), 1);
    EXPECT_EQ(GetDialogItemText(d, 4), "2.75");
    EXPECT_EQ(GetDialogItemValue(d, 5), 1);
    DisposeDialog(d);
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(Answers, DialogKeysGoThroughTheFilterThenIntoTheField) {
    struct Case {
        std::vector<headless::DialogStep> steps;
        i16 hit;
        std::string text;
    };
    using S = headless::DialogStep;
    // The last case, traced: "3.5" becomes "3.51", Backspace gives "3.5", then "3.59", and Enter
    // is item 1.
    std::vector<Case> cases = {
        {{S::Key(kReturnCharCode)}, 1, "3.5"},
        {{S::Key(kEscapeCharCode)}, 2, "3.5"},
        {{S::Key('.', kCmdKey)}, 2, "3.5"},
        // Typing goes into the focused field; Backspace removes the last character.
        {{S::Key('1'), S::Key(kBackspaceCharCode), S::Key('9'), S::Key(kEnterCharCode)}, 1, "3.59"},
    };
    for (const Case &c : cases) {
        headless::AnswerDialog(140, c.steps);
        DialogRef d = NewDialog(SettingsDialog());
        ShowDialog(d);
        EXPECT_EQ(RunSettings(d), c.hit);
        EXPECT_EQ(GetDialogItemText(d, 4), c.text);
        DisposeDialog(d);
    }
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(Answers, AnUnforeseenDialogIsCancelled) {
    DialogRef d = NewDialog(SettingsDialog());
    ShowDialog(d);
    EXPECT_EQ(RunSettings(d), 2);
    EXPECT_TRUE(FailedWith("unforeseen dialog 140 \"H-bonds\""));
    DisposeDialog(d);
}

TEST_F(Answers, ADialogAskingForMoreHitsThanGivenFails) {
    using S = headless::DialogStep;
    // Number 0 binds the steps to no particular dialog, so dialog 140 takes them. Hit 5 only
    // toggles the check box; the loop then asks again with no step left, which fails and cancels.
    headless::AnswerDialog(0, {S::Hit(5)});
    DialogRef d = NewDialog(SettingsDialog());
    ShowDialog(d);
    EXPECT_EQ(RunSettings(d), 2);
    EXPECT_TRUE(FailedWith("asks for another item hit"));
    DisposeDialog(d);
}

TEST_F(Answers, ADisabledItemCannotBeHit) {
    using S = headless::DialogStep;
    headless::AnswerDialog(140, {S::Hit(1), S::Hit(2)});
    DialogRef d = NewDialog(SettingsDialog());
    EnableDialogItem(d, 1, false);
    ShowDialog(d);
    // The hit on the disabled OK is recorded as a failure and not returned as 1, so the loop ends
    // with 2.
    EXPECT_EQ(RunSettings(d), 2);
    EXPECT_TRUE(FailedWith("is disabled"));
    DisposeDialog(d);
}

TEST_F(Answers, UserItemsDrawIntoTheDialogsCanvas) {
    DialogSpec spec = SettingsDialog();
    spec.items.push_back({kUserDialogItem, {70, 10, 90, 100}, ""});
    DialogRef d = NewDialog(spec);
    SetDialogItemDrawProc(d, 6, [](DialogRef, i16, Canvas &c) {
        c.SetForeColor({0, 0, 0});
        c.PaintRect({70, 10, 90, 100});
    });
    ShowDialog(d);
    Canvas *c = GetDialogCanvas(d);
    // The point is x 50, y 80, while rectangles are top, left, bottom, right: 80 lies between 70
    // and 90, and 50 between 10 and 100. Drawing happens without ModalDialog being run.
    EXPECT_EQ(c->GetPixel(50, 80), 0x000000u);
    EXPECT_EQ(FindDialogItemByID(d, 0), 0);
    DisposeDialog(d);
}

TEST_F(Answers, WhatADialogAsksWhileItRunsTakesTheAnswersAfterIt) {
    using S = headless::DialogStep;
    // The replay order: the dialog, then the colour its colour item asks for, then the
    // question a nested dialog's button asks.
    headless::AnswerDialog(140, {S::Hit(6), S::Hit(7), S::Hit(1)});
    headless::AnswerColor({100, 200, 300});
    headless::AnswerAlert(1, 196);
    DialogSpec spec = SettingsDialog();
    spec.items.push_back({kButtonDialogItem, {90, 10, 110, 100}, "Colour..."});
    spec.items.push_back({kButtonDialogItem, {120, 10, 140, 100}, "Reset..."});
    DialogRef d = NewDialog(spec);
    ShowDialog(d);
    RGBColor colour{0, 0, 0};
    i16 question = 0;
    i16 hit = 0;
    do {
        ModalDialog(KeyFilter, &hit);
        if (hit == 6) GetColor({-1, -1}, "Label colour", colour, &colour);
        if (hit == 7) question = RunAlert(Question(196, "Reset the values?"));
    } while (hit != 1 && hit != 2);
    EXPECT_EQ(hit, 1);
    EXPECT_EQ(colour, (RGBColor{100, 200, 300}));
    EXPECT_EQ(question, 1);
    DisposeDialog(d);
    EXPECT_TRUE(headless::Failures().empty());
    EXPECT_TRUE(headless::FinishReplay());
}

} // namespace
} // namespace ormex
