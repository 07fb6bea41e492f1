// The dialog framework: keyboard rules, the run loop, item utilities and number formats,
// the stereo placement and the pop-up lists.
#include <gtest/gtest.h>

#include <string>

#include "core/reset.h"
#include "dialogs/dialog.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex {
namespace {

// The replay text in the run loop test spells this number out as "dialog 300", so the two have to
// change together.
constexpr i16 kTestDialog = 300;

DialogItemSpec Item(u16 kind, const char *text, bool enabled = true) {
    DialogItemSpec s;
    s.kind = kind;
    s.text = text;
    s.enabled = enabled;
    s.rect = Rect{10, 10, 30, 100};
    return s;
}

// The tests name items by their place in this list, counted from 1: OK is 1, Cancel 2, the check
// box 3, the radio buttons 6 and 7, the text field 8 and the disabled "Stereo" 9. An item put in
// anywhere but at the end shifts the numbers the tests use.
DialogSpec Template(bool okEnabled = true, bool cancelEnabled = true) {
    DialogSpec d;
    d.number = kTestDialog;
    d.title = "Test";
    d.width = 300;
    d.height = 200;
    d.items = {
        Item(kButtonDialogItem, "OK", okEnabled), Item(kButtonDialogItem, "Cancel", cancelEnabled),
        Item(kCheckBoxDialogItem, "Labels"),      Item(kStaticTextDialogItem, "Text"),
        Item(kButtonDialogItem, "save", true),    Item(kRadioButtonDialogItem, "  Slab"),
        Item(kRadioButtonDialogItem, "Sphere"),   Item(kEditTextDialogItem, ""),
        Item(kButtonDialogItem, "Stereo", false)};
    return d;
}

class DialogTest : public StartStateTest {
  protected:
    // Templates are cleared before and after each test, so a lookup finds only what the test
    // itself registered. The base class is set up first and torn down last.
    void SetUp() override {
        StartStateTest::SetUp();
        ClearDialogTemplates();
    }
    void TearDown() override {
        ClearDialogTemplates();
        StartStateTest::TearDown();
    }
    // Sends one key-down through MyEventFilter and returns the item it hit. The hit starts at 0,
    // so 0 comes back when the filter sets none.
    static i16 Key(DialogRef d, char ch, u16 modifiers, bool *handled) {
        EventRecord e;
        e.what = kKeyDown;
        // The cast to u8 keeps a character above 127 from spreading its sign into the upper bits
        // of the message where char is signed.
        e.message = static_cast<u8>(ch);
        e.modifiers = modifiers;
        i16 hit = 0;
        *handled = MyEventFilter(d, &e, &hit);
        return hit;
    }
};

TEST_F(DialogTest, ReturnEnterAndEscHitTheDefaultAndCancelItems) {
    RegisterDialogTemplate(Template());
    DialogRef d = CenterNewDialog(kTestDialog);
    ASSERT_NE(d, nullptr);
    struct Case {
        char ch;
        u16 mods;
        bool handled;
        i16 hit;
    } cases[] = {
        {static_cast<char>(kReturnCharCode), 0, true, 1},
        {static_cast<char>(kEnterCharCode), 0, true, 1},
        {static_cast<char>(kEscapeCharCode), 0, true, 2},
        {'.', kCmdKey, true, 2},
        {'x', 0, false, 0}, // typing goes to the text field
        {'.', 0, false, 0},
    };
    for (const Case &c : cases) {
        bool handled = false;
        const i16 hit = Key(d, c.ch, c.mods, &handled);
        EXPECT_EQ(handled, c.handled) << int(c.ch);
        // The hit counts only when the filter took the key; the 0 in the other rows is not
        // compared.
        if (c.handled) {
            EXPECT_EQ(hit, c.hit) << int(c.ch);
        }
    }
    DisposeDialog(d);
}

TEST_F(DialogTest, DisabledButtonsIgnoreTheirKeys) {
    RegisterDialogTemplate(Template(false, false));
    DialogRef d = CenterNewDialog(kTestDialog);
    bool handled = true;
    Key(d, static_cast<char>(kReturnCharCode), 0, &handled);
    EXPECT_FALSE(handled);
    Key(d, static_cast<char>(kEscapeCharCode), 0, &handled);
    EXPECT_FALSE(handled);
    Key(d, '.', kCmdKey, &handled);
    EXPECT_FALSE(handled);
    DisposeDialog(d);
}

TEST_F(DialogTest, CommandLetterHitsTheFirstEnabledControlWithThatCapital) {
    RegisterDialogTemplate(Template());
    DialogRef d = CenterNewDialog(kTestDialog);
    EXPECT_EQ(FindDlgControl(d, 's'), 6); // "  Slab": blanks skipped; "save" is lower case
    // Items 6, 7 and 9 begin with a capital S. The lowest enabled one wins, so "Slab" comes before
    // "Sphere", and "Stereo" is disabled.
    EXPECT_EQ(FindDlgControl(d, 'S'), 6);
    EXPECT_EQ(FindDlgControl(d, 'O'), 1);
    EXPECT_EQ(FindDlgControl(d, 'l'), 3); // a check box counts
    EXPECT_EQ(FindDlgControl(d, 'Z'), 0);
    EXPECT_EQ(FindDlgControl(d, 'T'), 0); // static texts never count
    bool handled = false;
    EventRecord e;
    e.what = kKeyDown;
    e.modifiers = kCmdKey;
    i16 hit = 0;
    e.message = 'c';
    // DlgKeyDown is called directly because it rewrites the event, and Key keeps its event to
    // itself.
    EXPECT_TRUE(DlgKeyDown(d, &e, &hit));
    EXPECT_EQ(hit, 2);
    EXPECT_EQ(e.what, kMouseDown); // turned into a click on the control
    Key(d, 'z', kCmdKey, &handled);
    EXPECT_FALSE(handled);
    DisposeDialog(d);
}

// The runner's callbacks get nothing but the dialog, so they report through these globals. A test
// that counts accepts sets gAccepted to 0 first.
int gAccepted = 0;
bool gLabels = false;
// Clears the check box at the start of a run, so a single hit on item 3 leaves it on.
void InitTest(DialogRef d) {
    SetDlgCtl(d, 3, 0);
}
void AcceptTest(DialogRef d) {
    ++gAccepted;
    gLabels = GetDlgCtl(d, 3) != 0;
}

// In the first run init clears item 3, the hit turns it on and Return ends with OK: RunDialog
// gives 0 and accept reads the box as set. The second run toggles the box too, but Esc gives 1 and
// accept is not called, so the count stays at 1.
TEST_F(DialogTest, TheRunLoopTogglesCheckBoxesAndReadsBackOnOKOnly) {
    RegisterDialogTemplate(Template());
    DialogRunner r;
    r.number = kTestDialog;
    r.init = InitTest;
    r.accept = AcceptTest;
    r.radioGroups = {{6, 7}};
    gAccepted = 0;
    std::string error;
    ASSERT_TRUE(headless::LoadReplayText("answer dialog 300 hit 3 hit 7 key return\n"
                                         "answer dialog 300 hit 3 key esc\n",
                                         &error))
        << error;
    EXPECT_EQ(RunDialog(r), 0);
    EXPECT_EQ(gAccepted, 1);
    EXPECT_TRUE(gLabels);
    EXPECT_EQ(RunDialog(r), 1); // cancelled: nothing read back
    EXPECT_EQ(gAccepted, 1);
    EXPECT_TRUE(headless::FinishReplay());
}

// No template 999 is registered, so RunDialog returns the same 1 as for Esc and never calls
// accept.
TEST_F(DialogTest, ADialogWithoutTemplateCountsAsCancelled) {
    DialogRunner r;
    r.number = 999;
    r.accept = AcceptTest;
    gAccepted = 0;
    EXPECT_EQ(RunDialog(r), 1);
    EXPECT_EQ(gAccepted, 0);
}

TEST_F(DialogTest, NumberFormatsOfTheItems) {
    EXPECT_EQ(FormatFixed(1.25, 3), "1.250");
    EXPECT_EQ(FormatFixed(-0.0005, 3), "-0.001");
    EXPECT_EQ(FormatFixed(2.9996, 3), "3.000");
    EXPECT_EQ(FormatFixed(0, 3), "0.000");
    // A value that rounds to zero loses its minus sign, where printf would write "-0.000".
    EXPECT_EQ(FormatFixed(-0.0004, 3), "0.000");
    EXPECT_EQ(ParseLong("-42"), -42);
    EXPECT_EQ(ParseLong("17abc"), 17);
    EXPECT_EQ(ParseLong(""), 0);
    EXPECT_DOUBLE_EQ(ParseReal("2.5"), 2.5);
    // Leading blanks are skipped and reading stops at the first character that does not fit:
    // "-1e2" is taken and the x dropped.
    EXPECT_DOUBLE_EQ(ParseReal("  -1e2x"), -100);
    EXPECT_DOUBLE_EQ(ParseReal("abc"), 0);
    // The C function strtod would read "inf" as infinity; here it counts as no number and gives 0.
    EXPECT_DOUBLE_EQ(ParseReal("inf"), 0);

    RegisterDialogTemplate(Template());
    DialogRef d = CenterNewDialog(kTestDialog);
    SetDBLStrItem(1.25, d, 8);
    EXPECT_EQ(GetDialogItemText(d, 8), "1.250");
    EXPECT_DOUBLE_EQ(GetDBLStrItem(d, 8), 1.25);
    // An empty field reads as the marker 999.99 through the real reader but as 0 through the long
    // one, so a caller of GetDBLStrItem has to check for the marker.
    SetCStrItem(d, 8, "");
    EXPECT_DOUBLE_EQ(GetDBLStrItem(d, 8), 999.99);
    EXPECT_EQ(GetILong(d, 8), 0);
    SetLongStrItem(-7, d, 8);
    EXPECT_EQ(GetILong(d, 8), -7);
    SetDBL6StrItem(0.5, d, 8);
    EXPECT_EQ(GetDialogItemText(d, 8), "0.500000");
    // The first byte is the length, 3, so the 'd' behind it must not reach the item.
    const unsigned char pascal[] = {3, 'a', 'b', 'c', 'd'};
    SetStrItem(d, 8, pascal);
    char buf[256];
    EXPECT_STREQ(GetCStrItem(d, 8, buf), "abc");
    DisposeDialog(d);
}

// The number parser the dialogs share that check their fields before OK: a blank field
// leaves its value, and only finite decimal numbers pass.
TEST_F(DialogTest, ANumberFieldIsBlankOneFiniteNumberOrRefused) {
    struct Case {
        const char *text;
        FieldNumber kind;
        f64 value;
    };
    const Case cases[] = {
        {"", FieldNumber::Blank, 0},         {"  \t ", FieldNumber::Blank, 0},
        {"-65", FieldNumber::Number, -65},   {" +1.5 ", FieldNumber::Number, 1.5},
        {".5", FieldNumber::Number, 0.5},    {"7.", FieldNumber::Number, 7},
        {"-1e2", FieldNumber::Number, -100}, {"2.5E-1", FieldNumber::Number, 0.25},
        {"inf", FieldNumber::Invalid, 0},    {"-Infinity", FieldNumber::Invalid, 0},
        {"nan", FieldNumber::Invalid, 0},    {"NAN(1)", FieldNumber::Invalid, 0},
        {"1e400", FieldNumber::Invalid, 0},  // past the range of a double
        {"-1e309", FieldNumber::Invalid, 0}, // the same below
        {"0x10", FieldNumber::Invalid, 0},   {"12abc", FieldNumber::Invalid, 0},
        {"1 2", FieldNumber::Invalid, 0},    {"1e", FieldNumber::Invalid, 0},
        {"-", FieldNumber::Invalid, 0},      {".", FieldNumber::Invalid, 0},
        {"ninety", FieldNumber::Invalid, 0},
    };
    for (const Case &c : cases) {
        // A starting value that no row expects shows whether a blank or refused field left it
        // untouched.
        f64 value = 12345;
        EXPECT_EQ(ParseFieldNumber(c.text, &value), c.kind) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(value, c.kind == FieldNumber::Number ? c.value : 12345)
            << '"' << c.text << "\" changed the value";
    }
}

// Across, the dialog is centred: (1280 - 300) / 2 = 490. Down, it ends at 120 + 200 = 320, above
// the middle of the screen at 512.
TEST_F(DialogTest, InHardwareStereoADialogGoesToTheUpperHalf) {
    const Point p = StereoDialogPlace(300, 200, Rect{0, 0, 1024, 1280});
    EXPECT_EQ(p.h, 490);
    EXPECT_EQ(p.v, 120);
}

// Rows count from 0, and each list has its own limit: row 2 is the last for dialog 153 item 6,
// while dialog 162 item 25 ends at row 1. A refused row returns false.
TEST_F(DialogTest, PopUpChoicesAreStoredAsTheTableSays) {
    InitStartSettings();
    InitDefaultSettings();
    EXPECT_FALSE(StorePopUpChoice(153, 6, 3)); // outside the restraint list
    EXPECT_TRUE(StorePopUpChoice(153, 6, 2));
    EXPECT_EQ(gHARMwhat_dlg, 2);
    int rows = 0;
    EXPECT_EQ(PopUpListOf(153, 6, &rows), gHARMpopupText);
    EXPECT_STREQ(gHARMpopupText[PopUpChoice(153, 6)], "Backbone");
    EXPECT_TRUE(StorePopUpChoice(162, 25, 1));
    EXPECT_EQ(gGromosMini[3].dialogRow, 1);
    EXPECT_FALSE(StorePopUpChoice(162, 25, 2)); // two rows only
    EXPECT_TRUE(StorePopUpChoice(151, 30, 2));
    EXPECT_EQ(gCharmMini[8].dialogRow, 2);
    EXPECT_TRUE(StorePopUpChoice(165, 10, 0));
    EXPECT_EQ(gLocalMini[0].dialogRow, 0);
    // Row 0 is accepted for item 10 of this dialog but not for item 13, so the item number decides
    // as well as the row.
    EXPECT_FALSE(StorePopUpChoice(165, 13, 0));
    EXPECT_EQ(PopUpListOf(128, 5, &rows), nullptr);
}

} // namespace
} // namespace ormex
