// Where the toolkit's own windows (the file choosers and their questions) open: centred
// over the program's main window, below the menu bar, inside the screen; and what a
// chooser's name field holds once a name or a path is typed into it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/backend.h"

namespace ormex {
namespace {

TEST(ChooserPlace, CentredOverTheLargestWindowBelowTheMenuBarInsideTheScreen) {
    const Rect screen{0, 0, 1024, 1280};
    PlatformDialog dialogRecord;
    PlatformWindow view, panel, dialog, hidden;
    view.visible = panel.visible = dialog.visible = true;
    view.spec.bounds = Rect{115, 20, 939, 1015};   // the 3D view
    panel.spec.bounds = Rect{40, 1045, 964, 1230}; // tall and narrow: smaller
    dialog.spec.bounds = Rect{0, 0, 1024, 1280};   // a dialog counts for nothing
    dialog.dialog = &dialogRecord;
    hidden.spec.bounds = Rect{0, 0, 1024, 1280}; // nor does a hidden window
    const std::vector<PlatformWindow *> all = {&panel, &dialog, &hidden, &view};
    struct Case {
        const char *what;
        std::vector<PlatformWindow *> windows;
        i16 width, height;
        Point expected; // h, v
    };
    const Case cases[] = {
        {"over the 3D view", all, 490, 380, Point{static_cast<i16>(517 - 245), 337}},
        {"no window: over the screen below the bar", {}, 490, 380, Point{395, 336}},
        {"taller than the room: kept below the bar", all, 490, 1000, Point{272, 28 + 24}},
        {"wider than the screen: from its left edge", all, 1400, 380, Point{0, 337}},
    };
    for (const Case &c : cases) {
        const Point p = ChooserPlace(c.width, c.height, c.windows, screen, 28);
        EXPECT_EQ(p.h, c.expected.h) << c.what;
        EXPECT_EQ(p.v, c.expected.v) << c.what;
    }
}

// The menu bar's strip is never covered, whatever window the chooser centres on.
TEST(ChooserPlace, AWindowUnderTheMenuBarStillGivesAPlaceBelowIt) {
    PlatformWindow w;
    w.visible = true;
    w.spec.bounds = Rect{0, 0, 100, 400};
    const Point p = ChooserPlace(300, 200, {&w}, Rect{0, 0, 768, 1024}, 28);
    EXPECT_EQ(p.h, 50);
    EXPECT_EQ(p.v, 52);
}

// The field as it is after each key: a name typed over the selected text (or into the
// cleared field) is taken in the chooser's folder, whatever the program's working folder,
// and the cursor stays after it; a full path stays as typed.
TEST(ChooserFieldPath, NamesGoInTheChoosersFolderFullPathsStay) {
    struct Case {
        const char *what, *folder, *typed, *expected;
        int shift;
    };
    const Case cases[] = {
        {"a first letter", "/tmp/x", "o", "/tmp/x/o", 7},
        {"a name", "/tmp/x", "o_1ubi.pdb", "/tmp/x/o_1ubi.pdb", 7},
        {"a folder shown with its slash", "/tmp/x/", "o", "/tmp/x/o", 7},
        {"the top folder", "/", "etc", "/etc", 1},
        {"a path below the folder", "/tmp/x", "sub/o.pdb", "/tmp/x/sub/o.pdb", 7},
        {"a full path", "/tmp/x", "/srv/o.pdb", "/srv/o.pdb", 0},
        {"a full path as it begins", "/tmp/x", "/", "/", 0},
        {"the folder's own path, as the chooser opens", "/tmp/x", "/tmp/x/", "/tmp/x/", 0},
        {"the home folder", "/tmp/x", "~", "/home/u", 6},
        {"a path in the home folder", "/tmp/x", "~/o.pdb", "/home/u/o.pdb", 6},
        {"another user's home: the chooser's own", "/tmp/x", "~ann/o.pdb", "~ann/o.pdb", 0},
        {"an empty field", "/tmp/x", "", "", 0},
        {"no folder shown (the file systems)", "", "o", "o", 0},
    };
    for (const Case &c : cases) {
        int shift = -1;
        EXPECT_EQ(ChooserFieldPath(c.folder, "/home/u", c.typed, &shift), c.expected) << c.what;
        EXPECT_EQ(shift, c.shift) << c.what;
    }
    int shift = -1;
    EXPECT_EQ(ChooserFieldPath("/tmp/x", "", "~/o.pdb", &shift), "~/o.pdb") << "no home known";
    EXPECT_EQ(shift, 0);
}

} // namespace
} // namespace ormex
