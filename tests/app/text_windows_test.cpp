// The text windows: kinds, the line index, opening and closing, links, clicks on records,
// residue mentions, features, PROSITE lists and BLAST reports, the keys of result lists,
// and the load log shown after a load.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/events.h"
#include "app/layers_window.h"
#include "app/menus.h"
#include "app/opening.h"
#include "app/placement.h"
#include "app/recent.h"
#include "app/text_windows.h"
#include "app/window_records.h"
#include "app/windows.h"
#include "app_fixtures.h"
#include "core/fileutil.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "core/ui_services.h"
#include "dialogs/find_dialog.h"
#include "maps/fragment_fit.h"
#include "model/find_sequence.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/selection.h"
#include "model/view.h"
#include "modelling/loop_geometry.h"
#include "modelling/tools_state.h"
#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "side_windows_fixture.h"

namespace ormex {
namespace {

std::string ReadWhole(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TextWindowTest : public FolderMenuTest {
  protected:
    TextWindowTest() : FolderMenuTest("text") {}
    void SetUp() override {
        FolderMenuTest::SetUp();
        InstallTextWindowServices();
    }
    void TearDown() override {
        for (u16 s = 0; s < kMaxTextWindows; ++s)
            CloseTextFile(s);
        ResetUiServices();
        FolderMenuTest::TearDown();
    }
    std::string Write(const std::string &name, const std::string &text) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Opens a file as every caller does; the slot, or -1.
    int Open(const std::string &path) {
        std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
        bool before[kMaxTextWindows];
        for (int s = 0; s < kMaxTextWindows; ++s)
            before[s] = textWind[s].window != nullptr;
        ++nbTextFiles;
        if (OpenTextFile(static_cast<u16>(nbTextFiles)) != 0) {
            --nbTextFiles;
            return -1;
        }
        for (int s = 0; s < kMaxTextWindows; ++s)
            if (textWind[s].window && !before[s]) return s;
        return -1;
    }
    static std::string Line(int slot, u32 k) {
        char buf[1024];
        ReadTextLine(static_cast<u16>(slot), k, buf);
        return buf;
    }
    static bool Shown(const std::string &part) {
        for (const std::string &m : headless::Messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    // Loads a small PDB text as layer 0.
    void LoadPdb(const std::string &text) {
        const std::string path = Write("layer.pdb", text);
        ASSERT_EQ(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
        currentControlLayer = 0;
    }
    static std::string Atom(int serial, const char *name, const char *res, char chain, int num,
                            f64 x, f64 y, f64 z) {
        char buf[96], atom[8];
        std::snprintf(atom, sizeof atom, " %-3s", name);
        std::snprintf(buf, sizeof buf,
                      "ATOM  %5d %-4s %3s %c%4d    %8.3f%8.3f%8.3f  1.00 20.00           %c\n",
                      serial, atom, res, chain, num, x, y, z, name[0]);
        return buf;
    }
    // Two whole glycines: the reader has nothing to report, the log holds the load's own
    // lines.
    static std::string TwoGlycines() {
        std::string glycines;
        int serial = 1;
        for (int g = 0; g < 2; ++g)
            for (const char *a : {"N", "CA", "C", "O"})
                glycines += Atom(serial++, a, "GLY", 'A', g + 1,
                                 3.8 * g + (a[0] == 'C' ? 1 : 0) + (a[0] == 'O' ? 1.5 : 0),
                                 a[0] == 'O' ? 1.2 : 0, 0);
        return glycines + "END\n";
    }
    // Three residues far apart: ALA 12 and GLY 13 of chain A, SER 40 of chain B.
    std::string ThreeResidues() {
        std::string t;
        int serial = 1;
        const struct {
            const char *res;
            char chain;
            int num;
            f64 x;
        } r[] = {{"ALA", 'A', 12, 0}, {"GLY", 'A', 13, 3.8}, {"SER", 'B', 40, 40}};
        for (const auto &g : r)
            for (const char *a : {"N", "CA", "C", "O"})
                t += Atom(serial++, a, g.res, g.chain, g.num, g.x + (a[0] == 'C' ? 1 : 0), 0, 0);
        return t + "END\n";
    }
};

// A script shown again is reopened in the window that shows it, found by the file itself
// (another name of the same file too, not another file of the same text): the window stays
// where the user put it, shows the file as it is now, and no second window opens.
TEST_F(TextWindowTest, AScriptShownAgainReopensInItsWindowsPlaceWithItsNewText) {
    const std::string path = Write("job.txt", "please do\nprint 1;\nthank you\n");
    const std::string twin = Write("twin.txt", "please do\nprint 1;\nthank you\n");
    const std::string plain = Write("plain.txt", "print 1;\n");
    std::filesystem::create_symlink(path, dir_ + "/alias.txt");
    const int slot = Open(path);
    ASSERT_GE(slot, 0);
    ASSERT_GE(Open(plain), 0);
    MoveWindow(textWind[slot].window, 310, 240);
    const Rect moved = GetWindowBounds(textWind[slot].window);
    EXPECT_EQ(ScriptWindowShowing(path.c_str()), slot);
    EXPECT_EQ(ScriptWindowShowing((dir_ + "/alias.txt").c_str()), slot);
    EXPECT_EQ(ScriptWindowShowing(twin.c_str()), -1);
    EXPECT_EQ(ScriptWindowShowing(plain.c_str()), -1) << "not a script's window";
    EXPECT_EQ(ScriptWindowShowing((dir_ + "/missing.txt").c_str()), -1);

    Write("job.txt", "please do\nprint 2;\nprint 3;\nthank you\n");
    const u32 windows = nbTextFiles;
    ASSERT_EQ(ReopenTextWindow(static_cast<u16>(slot), path.c_str()), 0u);
    EXPECT_EQ(nbTextFiles, windows);
    const int again = ScriptWindowShowing(path.c_str());
    ASSERT_GE(again, 0);
    int shown = 0;
    for (u16 s = 0; s < kMaxTextWindows; ++s)
        shown += textWind[s].window && textFile[s].path == path;
    EXPECT_EQ(shown, 1);
    const Rect now = GetWindowBounds(textWind[again].window);
    EXPECT_EQ(now.left, moved.left);
    EXPECT_EQ(now.top, moved.top);
    EXPECT_EQ(Line(again, 2), "print 3;");
}

TEST_F(TextWindowTest, KindsComeFromTheFirstLine) {
    const struct {
        const char *line;
        u16 kind;
    } cases[] = {{"#MATCHHET list", kTextMatchHet},
                 {"#MATCH", kTextMatch},
                 {"#Loop", kTextLoopDB},
                 {"#LOOP", kTextLoopBuilt},
                 {"#SYMOP", kTextSymop},
                 {"#PROSITE", kTextProsite},
                 {"#DOMAIN", kTextDomain},
                 {"#SEARCH3D", kTextSearch3D},
                 {"#FRAGMENTS 1 5", kTextFragments},
                 {"please do", kTextScript},
                 {"Please Do", kTextScript},
                 {"xLEASE do", kTextScript},
                 {"please", kTextPlain},
                 {"HEADER", kTextPlain},
                 {"", kTextPlain}};
    for (const auto &c : cases)
        EXPECT_EQ(TextKindOfFirstLine(c.line), c.kind) << c.line;
}

TEST_F(TextWindowTest, LaterLinesMakeSdFilesAndBlastReports) {
    const int sd = Open(Write(
        "c.sdf", "#PROSITE\nmol\n> <COMMON_NAME>\naspirin\n\n$$$$\nmol2\n> <SYSTEMATIC_NAME>\n"
                 "2-acetoxybenzoic acid\n$$$$\n"));
    ASSERT_GE(sd, 0);
    EXPECT_EQ(textFile[sd].kind, kTextSDFile);
    ASSERT_EQ(textFile[sd].lineCount, 2u);
    EXPECT_EQ(Line(sd, 0), "aspirin");
    EXPECT_EQ(Line(sd, 1), "2-acetoxybenzoic acid");
    const int blast =
        Open(Write("b.txt", "#MATCH\nBLASTP 2.2\nQuery= seq\nhit 1AAA\nhit 2BBB\nS2: 30\ntail\n"));
    ASSERT_GE(blast, 0);
    EXPECT_EQ(textFile[blast].kind, kTextBlast);
    ASSERT_EQ(textFile[blast].lineCount, 4u);
    EXPECT_EQ(Line(blast, 0), "Query= seq");
    EXPECT_EQ(Line(blast, 3), "S2: 30");
}

TEST_F(TextWindowTest, IndexesLinesWhateverTheLineEnds) {
    const struct {
        const char *text;
        std::vector<std::string> lines;
    } cases[] = {
        {"one\ntwo\nthree\n", {"one", "two", "three"}},
        {"one\r\ntwo\rthree\n", {"one", "two", "three"}},
        {"one\ntwo\nlast without end", {"one", "two"}}, // a cut last line is not shown
        {"only line", {"only line"}},                   // unless it is the only one
        {"", {""}},                                     // an empty file: one empty line
    };
    int n = 0;
    for (const auto &c : cases) {
        const int slot = Open(Write("f" + std::to_string(n++) + ".txt", c.text));
        ASSERT_GE(slot, 0);
        ASSERT_EQ(textFile[slot].lineCount, c.lines.size()) << c.text;
        for (u32 k = 0; k < c.lines.size(); ++k)
            EXPECT_EQ(Line(slot, k), c.lines[k]) << c.text;
        CloseTextFile(static_cast<u16>(slot));
    }
    EXPECT_EQ(nbTextFiles, 0u);
}

TEST_F(TextWindowTest, GzipTextsAreExpandedOnePrivateCopyPerWindow) {
    const std::string a = Write("a.txt", "first text\n"), b = Write("b.txt", "second text\n");
    ASSERT_EQ(compressFile(a.c_str(), (a + ".gz").c_str()), 1);
    ASSERT_EQ(compressFile(b.c_str(), (b + ".gz").c_str()), 1);
    const int s1 = Open(a + ".gz"), s2 = Open(b + ".gz");
    ASSERT_GE(s1, 0);
    ASSERT_GE(s2, 0);
    EXPECT_EQ(Line(s1, 0), "first text")
        << "the second expansion must not overwrite the first window's copy";
    EXPECT_EQ(Line(s2, 0), "second text");
    EXPECT_NE(GetWTitle(textWind[s1].window), GetWTitle(textWind[s2].window));
    EXPECT_EQ(GetWTitle(textWind[s1].window).rfind(dir_ + "/temp/", 0), 0u)
        << "titled by the expanded copy";
}

// A gzip text is bounded as a document is: one that expands past the limit, and a damaged
// one, opens no window, keeps no copy and says why (no copy past the limit is made, whatever
// its size).
TEST_F(TextWindowTest, AGzipTextPastTheLimitOrDamagedOpensNothingAndSaysWhy) {
    gMaxExpandedFileMB = 1;
    const std::string bomb = std::string(ORMEX_FIXTURES) + "/pdb/cases/bomb.pdb.gz";
    const std::string whole = Write("t.txt", std::string(20000, 'q'));
    ASSERT_EQ(compressFile(whole.c_str(), (whole + ".gz").c_str()), 1);
    std::string packed;
    ASSERT_TRUE(ReadWholeFile((whole + ".gz").c_str(), packed));
    const std::string cut = Write("cut.txt.gz", packed.substr(0, packed.size() / 2));
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {bomb, bomb + " expands to more than 1 MB (the limit set for gzip files): it was not "
                      "opened."},
        {cut, cut + " is a damaged or incomplete gzip file: it cannot be opened."},
    };
    for (const auto &c : cases) {
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        EXPECT_EQ(Open(c.path), -1) << c.path;
        EXPECT_EQ(headless::Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(nbTextFiles, 0u);
        for (const auto &e : std::filesystem::recursive_directory_iterator(dir_ + "/temp"))
            EXPECT_EQ(e.path().filename().string().rfind("tempfile", 0), std::string::npos)
                << e.path();
    }
}

// Load logs, one per file, open one under the other: none covers the tool window or the
// title bar of a window opened before it, and all stay on the screen.
TEST_F(TextWindowTest, LoadLogsLeaveTheToolWindowAndEveryTitleBarUncovered) {
    const auto frame = [](const Rect &c) {
        return Rect{static_cast<i16>(c.top - kTitleBarHeight), c.left, c.bottom, c.right};
    };
    const auto meet = [](const Rect &a, const Rect &b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    screenWidth = 1280;
    screenHeight = 1024;
    InitWindowGeometry();
    ASSERT_EQ(CreateToolWindow(), 0u);
    std::vector<WindowRef> opened = {ToolWind.window};
    for (const char *name : {"inputlog1.txt", "inputlog2.txt", "inputlog3.txt"}) {
        const int slot = Open(Write(name, "one line\nanother line\n"));
        ASSERT_GE(slot, 0) << name;
        WindowRef w = textWind[slot].window;
        const Rect f = frame(GetWindowBounds(w));
        EXPECT_FALSE(meet(f, frame(GetWindowBounds(ToolWind.window)))) << name;
        for (WindowRef before : opened) {
            const Rect b = GetWindowBounds(before);
            EXPECT_FALSE(
                meet(f, Rect{static_cast<i16>(b.top - kTitleBarHeight), b.left, b.top, b.right}))
                << name;
        }
        EXPECT_GE(f.top, 0);
        EXPECT_LE(f.bottom, screenHeight);
        EXPECT_LE(f.right, screenWidth);
        opened.push_back(w);
    }
}

TEST_F(TextWindowTest, TheSeventeenthWindowIsRefusedAndTheLowestFreeSlotReused) {
    const std::string path = Write("t.txt", "text\n");
    for (int k = 0; k < kMaxTextWindows; ++k)
        ASSERT_EQ(Open(path), k);
    EXPECT_EQ(Open(path), -1);
    EXPECT_TRUE(Shown("Sorry can't open antother text window. Close some text windows first."));
    EXPECT_EQ(nbTextFiles, 16u);
    CloseTextFile(5);
    CloseTextFile(3);
    EXPECT_EQ(nbTextFiles, 14u);
    EXPECT_EQ(Open(path), 3);
    EXPECT_EQ(Open(path), 5);
    EXPECT_EQ(Open(Write("missing/none.txt", "")), -1);
}

TEST_F(TextWindowTest, AMissingFileIsReported) {
    EXPECT_EQ(Open(dir_ + "/no_such_file.txt"), -1);
    EXPECT_TRUE(Shown("Can't open file:  " + dir_ + "/no_such_file.txt"));
    EXPECT_EQ(nbTextFiles, 0u);
}

struct LinkCase {
    const char *line;
    std::vector<std::pair<std::string, u16>> links; // text and kind of each link segment
};

TEST_F(TextWindowTest, ParseLineFindsLinks) {
    const LinkCase cases[] = {
        {"see 1ABC.", {{"1ABC", kLinkPdbCode}}},
        {"see 1ABCD here", {{"1ABCD", kLinkPdbChain}}},
        {"see 1ABC_ here", {{"1ABC_", kLinkPdbChain}}},
        {"see 1234 here", {}},
        {"see X1ABC here", {}},
        {"(1ABC)", {{"1ABC", kLinkPdbCode}}},
        {"P12345 and PS00001", {{"P12345", kLinkAccession}, {"PS00001", kLinkProsite}}},
        {"Q9XYZ1", {{"Q9XYZ1", kLinkAccession}}},
        {"Q9XYZ12", {}},
        {"FT   DOMAIN       10     20       Kinase domain.",
         {{"FT   DOMAIN       10     20", kLinkFeature}}},
    };
    for (const LinkCase &c : cases) {
        LinkSegment seg[64];
        const i16 n = ParseLine(c.line, seg, 64);
        std::vector<std::pair<std::string, u16>> got;
        i32 end = 0;
        for (i16 k = 0; k < n; ++k) {
            EXPECT_EQ(seg[k].start, end) << c.line << ": segments follow each other";
            end = seg[k].start + seg[k].length;
            if (seg[k].linkKind != kLinkPlain)
                got.emplace_back(std::string(c.line).substr(static_cast<size_t>(seg[k].start),
                                                            static_cast<size_t>(seg[k].length)),
                                 seg[k].linkKind);
        }
        if (n) {
            EXPECT_EQ(end, static_cast<i32>(std::strlen(c.line))) << c.line;
        }
        EXPECT_EQ(got, c.links) << c.line;
    }
}

TEST_F(TextWindowTest, ALineNeedingMoreThan63SegmentsStopsAtTheTable) {
    std::string line;
    for (int k = 0; k < 40; ++k)
        line += " 1ABC";
    LinkSegment seg[64];
    const i16 n = ParseLine(line.c_str(), seg, 64);
    EXPECT_EQ(n, 64) << "the table is full: the rest of the line gets no segment";
    EXPECT_EQ(seg[63].linkKind, kLinkPdbCode);
    EXPECT_EQ(seg[63].start, 5 * 31 + 1);
}

TEST_F(TextWindowTest, AnAtomLineCentresOnItsAtom) {
    LoadPdb(ThreeResidues());
    gAutoDisplayAroundCutoff = 10.0;
    const int slot = Open(Write("rec.pdb", ThreeResidues()));
    ASSERT_GE(slot, 0);
    // Line 5 is "ATOM 6 CA GLY A 13".
    ASSERT_NE(Line(slot, 5).find(" CA  GLY A  13"), std::string::npos);
    DoTextWindClick(static_cast<u16>(slot), 40, 5 * 10 + 5, 0);
    EXPECT_EQ(textFile[slot].currentLine, 5u);
    EXPECT_EQ(curCenterLayer, 0);
    EXPECT_EQ(curCenterGroup, 1);
    EXPECT_EQ(curCenterAtom, 1);
    EXPECT_DOUBLE_EQ(gViewMatrix[3][0], 4.8);
    EXPECT_TRUE(PDB[0].groups[1]->flags & kGroupSelected);
    EXPECT_TRUE(PDB[0].groups[0]->flags & kGroupShown);
    EXPECT_FALSE(PDB[0].groups[2]->flags & kGroupShown) << "groups beyond the cut-off are hidden";
    // An atom the layer lacks.
    const int other = Open(Write("other.pdb", Atom(1, "OG", "ALA", 'A', 12, 0, 0, 0)));
    DoTextWindClick(static_cast<u16>(other), 40, 5, 0);
    EXPECT_TRUE(Shown("Can't find corresponding atom in current layer"));
}

// A residue number from 10000 stands in hybrid-36 in its four columns, as the program
// saves it ("A000" = 10000): a click on its atom line finds the residue.
TEST_F(TextWindowTest, AnAtomLineOfAHybrid36ResidueNumberCentresOnItsAtom) {
    std::string text = ThreeResidues();
    for (std::size_t at; (at = text.find("GLY A  13")) != std::string::npos;)
        text.replace(at, 9, "GLY AA000");
    LoadPdb(text);
    ASSERT_STREQ(PDB[0].groups[1]->resNum, "10000");
    const int slot = Open(Write("wide.pdb", text));
    ASSERT_GE(slot, 0);
    ASSERT_NE(Line(slot, 5).find(" CA  GLY AA000"), std::string::npos);
    DoTextWindClick(static_cast<u16>(slot), 40, 5 * 10 + 5, 0);
    EXPECT_FALSE(Shown("Can't find corresponding atom in current layer"));
    EXPECT_EQ(curCenterGroup, 1);
    EXPECT_EQ(curCenterAtom, 1);
}

TEST_F(TextWindowTest, AResidueMentionCentresUnlessItsNumberEndsTheLine) {
    LoadPdb(ThreeResidues());
    const int slot = Open(Write("note.txt", "see SER 40 here\nlook at ALA 12\nsee ALA 12 here\n"));
    ASSERT_GE(slot, 0);
    DoTextWindClick(static_cast<u16>(slot), 200, 5, 0);
    EXPECT_EQ(curCenterGroup, 2) << "any chain";
    EXPECT_EQ(textFile[slot].currentLine, 0u);
    DoTextWindClick(static_cast<u16>(slot), 200, 15, 0);
    EXPECT_TRUE(Shown("Sorry, cannot recognize any clickable information under pointer."));
    EXPECT_EQ(curCenterGroup, 2) << "the number lies within the line's last three characters";
    DoTextWindClick(static_cast<u16>(slot), 200, 25, 0);
    EXPECT_EQ(curCenterGroup, 0);
    EXPECT_EQ(textFile[slot].currentLine, 2u);
}

TEST_F(TextWindowTest, AFeatureLineSelectsItsResidueRange) {
    LoadPdb(ThreeResidues());
    const int slot = Open(Write("sp.txt", "FT   DOMAIN       12     13       Some domain.\n"));
    DoTextWindClick(static_cast<u16>(slot), 40, 5, 0);
    EXPECT_TRUE(PDB[0].groups[0]->flags & kGroupSelected);
    EXPECT_TRUE(PDB[0].groups[1]->flags & kGroupSelected);
    EXPECT_FALSE(PDB[0].groups[2]->flags & kGroupSelected);
    EXPECT_EQ(gRedrawControlWhichGroup, 0);
}

TEST_F(TextWindowTest, APrositeListLineSearchesItsPattern) {
    LoadPdb(ThreeResidues());
    const std::string list =
        "#PROSITE\n" +
        PrositeResultLine("PSX0004;",
                          "A description longer than the forty characters of its column", "A-G") +
        PrositeResultLine("PSX0005;", "Serine", "S.");
    const int slot = Open(Write("proslist1.txt", list));
    ASSERT_GE(slot, 0);
    EXPECT_EQ(textFile[slot].kind, kTextProsite);
    DoTextWindClick(static_cast<u16>(slot), 400, 15, 0);
    EXPECT_STREQ(gFindStr, "A-G");
    EXPECT_EQ(CountSelected(0), 2);
    EXPECT_TRUE(PDB[0].groups[0]->flags & kGroupSelected);
    EXPECT_EQ(textFile[slot].currentLine, textFile[slot].lineCount + 1)
        << "a PROSITE click keeps the current line";
}

TEST_F(TextWindowTest, BlastLinesAreSelectedByClickDragAndCommandClick) {
    const int slot =
        Open(Write("blast.txt", "Query= seq\nhit one\nhit two\nhit three\nhit four\nS2: 30\n"));
    ASSERT_EQ(textFile[slot].kind, kTextBlast);
    const auto selected = [&]() {
        std::string s;
        for (u32 k = 0; k < textFile[slot].lineCount; ++k)
            s += (textFile[slot].lineStart[k] & kLineSelectedBit) ? '*' : '.';
        return s;
    };
    u32 mode = DoTextWindClick(static_cast<u16>(slot), 300, 15, kClickFirst);
    EXPECT_EQ(mode, kSelectMode);
    EXPECT_EQ(selected(), ".*....");
    mode = DoTextWindClick(static_cast<u16>(slot), 300, 35, mode); // the drag goes on to line 3
    EXPECT_EQ(selected(), ".***..");
    mode = DoTextWindClick(static_cast<u16>(slot), 300, 25,
                           0x8 | kClickFirst); // Command-click toggles line 2
    EXPECT_EQ(mode, kDeselectMode);
    EXPECT_EQ(selected(), ".*.*..");
    DoTextWindClick(static_cast<u16>(slot), 300, 45, kClickFirst); // a new plain click
    EXPECT_EQ(selected(), "....*.");
    EXPECT_EQ(ReadTextLine(static_cast<u16>(slot), 4, linbuf), true);
    EXPECT_STREQ(linbuf, "hit four") << "the selection bit never reaches the offsets read";
}

TEST_F(TextWindowTest, AMatchLineIsAppliedOnlyToTheLayerItNames) {
    LoadPdb(ThreeResidues());
    LoadPdb(ThreeResidues()); // layer 1, the moving one
    ASSERT_EQ(nbLayer, 1);
    std::snprintf(PDB[1].name, sizeof PDB[1].name, "mobile");
    const std::string matrix = " 1 0 0 0 1 0 0 0 1 0 0 0 5 0 0";
    const std::string longName(300, 'x');
    const int slot = Open(Write("m.txt", "#MATCH\nRTMAT 10 " + longName + " ref 0 1" + matrix +
                                             "\nRTMAT 20 other ref 0 1" + matrix +
                                             "\nRTMAT 5 mobile ref 0 1" + matrix + "\n"));
    ASSERT_GE(slot, 0);
    // Opening sorts the results (largest first) and applies line 1: "other" is not layer 1.
    EXPECT_NE(Line(slot, 1).find(" 20 other"), std::string::npos);
    EXPECT_TRUE(
        Shown("warning: name of layer to move does not correspond to name in text window."));
    EXPECT_FALSE(PDB[1].flags & kLayerMoved) << "nothing is applied when the names differ";
    DoTextWindClick(static_cast<u16>(slot), 10, 25, 0); // the over-long name
    EXPECT_FALSE(PDB[1].flags & kLayerMoved);
    DoTextWindClick(static_cast<u16>(slot), 10, 35, 0);
    EXPECT_TRUE(PDB[1].flags & kLayerMoved);
    EXPECT_DOUBLE_EQ(PDB[1].groups[0]->coords()[1][0], 1.0 + 5.0);
    EXPECT_EQ(textFile[slot].currentLine, 3u);
}

// A "#MATCH" line carries the first 7 characters of the moving layer's name.
TEST_F(TextWindowTest, AMatchLineNamesALongLayerByItsFirstSevenCharacters) {
    LoadPdb(ThreeResidues());
    LoadPdb(ThreeResidues());
    std::snprintf(PDB[1].name, sizeof PDB[1].name, "mobile-layer");
    const std::string matrix = " 1 0 0 0 1 0 0 0 1 0 0 0 5 0 0";
    const int slot =
        Open(Write("m7.txt", "#MATCH\nRTMAT    12 mobile- ref      0  1" + matrix + "\n"));
    ASSERT_GE(slot, 0);
    EXPECT_FALSE(
        Shown("warning: name of layer to move does not correspond to name in text window."));
    EXPECT_TRUE(PDB[1].flags & kLayerMoved);
    EXPECT_DOUBLE_EQ(PDB[1].groups[0]->coords()[1][0], 1.0 + 5.0);
}

// What the clicks of a list may change: every layer's coordinates, selection and flags.
std::vector<f64> LayerState() {
    std::vector<f64> out;
    for (i16 l = 0; l <= nbLayer; ++l) {
        out.push_back(PDB[l].flags);
        for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
            const GroupRecord *G = PDB[l].groups[g];
            out.push_back(G->kind);
            out.push_back(G->flags);
            out.insert(out.end(), G->coords()[0], G->coords()[0] + 3u * G->atomCount);
        }
    }
    return out;
}

// Lists whose numbers lie beyond what they index (a layer, a group, a residue): each is
// refused with a message naming its line, and nothing changes (a number wrapped or cut into
// another value would read a fragment's groups past the group table, or act on the groups or
// layers the cut number names).
TEST_F(TextWindowTest, ListNumbersBeyondWhatTheyIndexAreRefusedNamingTheLine) {
    LoadPdb(ThreeResidues()); // layer 0: ALA 12, GLY 13 (chain A), SER 40 (chain B)
    LoadPdb(ThreeResidues());
    std::snprintf(PDB[0].name, sizeof PDB[0].name, "ref");
    std::snprintf(PDB[1].name, sizeof PDB[1].name, "mobile");
    PDB[0].groups[1]->flags |= kGroupSelected;
    const std::string matrix = " 1 0 0 0 1 0 0 0 1 0 0 0 5 0 0";
    const std::string motif = "#SEARCH3D\nGROUP 0 A *\n# d\n# END\n";
    const std::string fragment = "GG mismatch: 0 In:    0 Out:    0 Score:    0.00     0     0\n";
    const struct {
        std::string text;
        u32 line;            // clicked (from 0)
        std::string message; // shown (the line's number from 1 and its text)
    } cases[] = {
        {"#FRAGMENTS -1 5 \n" + fragment, 1, "(line 1 of the list): #FRAGMENTS -1 5"},
        {"#FRAGMENTS 4294967295 2 \n" + fragment, 1,
         "(line 1 of the list): #FRAGMENTS 4294967295 2"},
        {"#FRAGMENTS 2 4294967295 \n" + fragment, 1,
         "(line 1 of the list): #FRAGMENTS 2 4294967295"},
        {"#FRAGMENTS\n" + fragment, 1, "(line 1 of the list): #FRAGMENTS"},
        {"#DOMAIN\n    0     1\n    0 65537\n", 2, "(line 3 of the list):     0 65537"},
        {"#DOMAIN\n 4294967296 4294967297\n", 1, "(line 2 of the list):  4294967296 4294967297"},
        {"#DOMAIN\n   -1     1\n", 1, "(line 2 of the list):    -1     1"},
        {"#DOMAIN\n    2     1\n", 1, "(line 2 of the list):     2     1"},
        {"#MATCH\nRTMAT     5 mobile   ref       0 4294967297" + matrix + "\n", 1,
         "(line 2 of the list): RTMAT     5 mobile   ref       0 4294967297"},
        {"#MATCH\nRTMAT     5 mobile   ref       0 -65535" + matrix + "\n", 1,
         "(line 2 of the list): RTMAT     5 mobile   ref       0 -65535"},
        {"#MATCHHET\nRTMAT 3 0.5 1 mobile ref 0 1 65536 0" + matrix + "\n", 1,
         "(line 2 of the list): RTMAT 3 0.5 1 mobile ref 0 1 65536 0"},
        {"#MATCHHET\nRTMAT 3 0.5 1 mobile ref 0 1 1 3" + matrix + "\n", 1,
         "(line 2 of the list): RTMAT 3 0.5 1 mobile ref 0 1 1 3"},
        {motif + "@ref;ALA.A.4294967308\n", 4, "(line 5 of the list): @ref;ALA.A.4294967308"},
        {motif + "@ref;ALA.A.12.65536\n", 4, "(line 5 of the list): @ref;ALA.A.12.65536"},
        {motif + "F ref x 65536 0\n", 4, "(line 5 of the list): F ref x 65536 0"},
        {motif + "F ref x 3 0\n", 4, "(line 5 of the list): F ref x 3 0"},
        {"see ALA 4294967308 here\n", 0, "Sorry, cannot recognize any clickable information"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        currentControlLayer = 0;
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        const std::vector<f64> before = LayerState();
        const int slot = Open(Write("hostile.txt", c.text));
        if (slot >= 0) {
            DoTextWindClick(static_cast<u16>(slot), 30, static_cast<i32>(10 * c.line + 5), 0);
            CloseTextFile(static_cast<u16>(slot));
        }
        EXPECT_TRUE(Shown(c.message))
            << (headless::Messages().empty() ? std::string("no message")
                                             : headless::Messages().back());
        EXPECT_EQ(LayerState(), before) << "nothing changes";
        EXPECT_EQ(currentControlLayer, 0);
    }
}

// A motif hit in another loaded layer makes that layer current as every road to the current
// layer does: the Views submenu is rebuilt for it and the graphic window takes its name.
i16 gViewsRebuiltFor = -1;
TEST_F(TextWindowTest, AMotifHitInAnotherLayerMakesItCurrentWithItsViewsAndTitle) {
    LoadPdb(ThreeResidues());
    LoadPdb(ThreeResidues());
    std::snprintf(PDB[0].name, sizeof PDB[0].name, "ref");
    std::snprintf(PDB[1].name, sizeof PDB[1].name, "mobile");
    currentControlLayer = 0;
    std::snprintf(GraphicWind.name, sizeof GraphicWind.name, "ref");
    UiServices ui;
    ui.rebuildViewMenu = [](i16 layer) { gViewsRebuiltFor = layer; };
    InstallUiServices(ui);
    headless::SetMessageStream(nullptr);
    const int slot =
        Open(Write("hits.txt", "#SEARCH3D\nGROUP 0 A *\n# d\n# END\nF mobile x 1 0\n"));
    ASSERT_GE(slot, 0);
    DoTextWindClick(static_cast<u16>(slot), 30, 10 * 4 + 5, 0);
    CloseTextFile(static_cast<u16>(slot));
    EXPECT_EQ(currentControlLayer, 1);
    EXPECT_EQ(gViewsRebuiltFor, 1);
    EXPECT_STREQ(GraphicWind.name, "mobile");
    EXPECT_TRUE(headless::Failures().empty());
    ResetUiServices();
}

// A fragment list's line is applied to the fragment of its own first line, whatever list was
// opened since.
TEST_F(TextWindowTest, AFragmentLineTakesTheFragmentOfItsOwnList) {
    LoadPdb(ThreeResidues());
    const int first = Open(Write("first.txt", "#FRAGMENTS 0 2 \nGG mismatch: 0 In:    0 Out:    0 "
                                              "Score:    0.00     0     0\n"));
    ASSERT_GE(first, 0);
    ASSERT_GE(Open(Write("second.txt", "#FRAGMENTS 2 1 \nG mismatch: 0 In:    0 Out:    0 "
                                       "Score:    0.00     0\n")),
              0);
    DoTextWindClick(static_cast<u16>(first), 30, 15, 0);
    EXPECT_EQ(PDB[0].groups[0]->kind, 'G')
        << (headless::Messages().empty() ? std::string("no message") : headless::Messages().back());
    EXPECT_EQ(PDB[0].groups[1]->kind, 'G');
    EXPECT_EQ(PDB[0].groups[2]->kind, 'S');
    EXPECT_EQ(gFragFitFrom, 2u) << "the shared fragment, which windows draw with, is kept";
    EXPECT_EQ(gFragFitLength, 1u);
}

// A "#SYMOP" section whose number is beyond every space group's is no section of the layer's
// space group (the number is not cut into one).
TEST_F(TextWindowTest, ASymmetrySectionNumberBeyondEverySpaceGroupIsNoneOfThem) {
    LoadPdb(ThreeResidues());
    PDB[0].spaceGroup = 96;
    ASSERT_GE(Open(Write("sym.txt", "#SYMOP\n/1 P1\n X,Y,Z\n/4294967392 P43212\n X,Y,Z\n")), 0);
    EXPECT_TRUE(Shown("Can't locate your space group"));
}

TEST_F(TextWindowTest, ArrowKeysStepThroughAResultList) {
    LoadPdb(ThreeResidues());
    const int slot = Open(Write("d.txt", "#DOMAIN\n0 0\n1 1\n2 2\n"));
    ASSERT_GE(slot, 0);
    TextFileRecord &t = textFile[slot];
    EXPECT_EQ(t.currentLine, t.lineCount + 1);
    DoTextWindowKey(static_cast<u16>(slot), kUpArrowCharCode, 0);
    EXPECT_EQ(t.currentLine, t.lineCount) << "the first Up applies nothing";
    DoTextWindowKey(static_cast<u16>(slot), kUpArrowCharCode, 0);
    EXPECT_EQ(t.currentLine, 3u);
    EXPECT_EQ(CountSelected(0), 1);
    EXPECT_TRUE(PDB[0].groups[2]->flags & kGroupSelected);
    DoTextWindowKey(static_cast<u16>(slot), kDownArrowCharCode, 0);
    EXPECT_EQ(t.currentLine, 3u) << "Down on the last line does nothing";
    t.currentLine = 1;
    DoTextWindowKey(static_cast<u16>(slot), kUpArrowCharCode, 0);
    EXPECT_EQ(t.currentLine, 0u) << "line 0 becomes current without being applied";
    EXPECT_TRUE(PDB[0].groups[2]->flags & kGroupSelected);
}

TEST_F(TextWindowTest, PageKeysScroll) {
    std::string text;
    for (int k = 0; k < 500; ++k)
        text += "line " + std::to_string(k) + "\n";
    const int slot = Open(Write("long.txt", text));
    TextFileRecord &t = textFile[slot];
    const WindowRecord &w = textWind[slot];
    ASSERT_GT(t.maxFirstLine, 0u);
    DoTextWindowKey(static_cast<u16>(slot), kPageDownCharCode, 0);
    EXPECT_EQ(t.firstLine, w.visibleLines);
    DoTextWindowKey(static_cast<u16>(slot), kEndCharCode, 0);
    EXPECT_EQ(t.firstLine, t.maxFirstLine);
    EXPECT_EQ(GetControlValue(w.vScrollBar), 10000);
    DoTextWindowKey(static_cast<u16>(slot), kPageDownCharCode, 0);
    EXPECT_EQ(t.firstLine, t.maxFirstLine);
    EXPECT_EQ(GetControlValue(w.vScrollBar), 10000);
    DoTextWindowKey(static_cast<u16>(slot), kHomeCharCode, 0);
    EXPECT_EQ(t.firstLine, 0u);
}

TEST_F(TextWindowTest, ThePageKeysSetTheBarOnTheScaleTheThumbIsReadWith) {
    std::string text;
    for (int k = 0; k < 487; ++k)
        text += "line " + std::to_string(k) + "\n";
    const int slot = Open(Write("long.txt", text));
    TextFileRecord &t = textFile[slot];
    const WindowRecord &w = textWind[slot];
    ASSERT_GT(t.maxFirstLine, 3u * w.visibleLines);
    // The thumb gives the line maxFirstLine x value / 10000: after each key, reading the
    // bar back must give the line shown, or a drag of the thumb jumps.
    const auto thumbLine = [&] {
        return static_cast<u32>(static_cast<u64>(t.maxFirstLine) * GetControlValue(w.vScrollBar) /
                                10000);
    };
    for (int k = 0; k < 3; ++k) {
        DoTextWindowKey(static_cast<u16>(slot), kPageDownCharCode, 0);
        EXPECT_EQ(thumbLine(), t.firstLine) << "page down " << k;
    }
    DoTextWindowKey(static_cast<u16>(slot), kPageUpCharCode, 0);
    EXPECT_EQ(thumbLine(), t.firstLine) << "page up";
}

std::string NumberedLines(int count) {
    std::string text;
    for (int k = 0; k < count; ++k)
        text += "line " + std::to_string(k) + "\n";
    return text;
}

// The wheel, as the loop takes it, scrolls the window under the pointer (in front or not)
// three lines a notch, within the text; the bar follows on the scale the thumb is read with.
TEST_F(TextWindowTest, TheWheelScrollsThreeLinesANotch) {
    const int slot = Open(Write("long.txt", NumberedLines(500)));
    ASSERT_GE(slot, 0);
    TextFileRecord &t = textFile[slot];
    const WindowRecord &w = textWind[slot];
    GrowTextWindow(static_cast<u16>(slot), w.content.right, 300);
    ASSERT_EQ(t.maxFirstLine, 472u); // 28 lines shown above the horizontal bar
    const auto thumbLine = [&] {
        return static_cast<u32>(static_cast<u64>(t.maxFirstLine) * GetControlValue(w.vScrollBar) /
                                10000);
    };
    const Point inText{100, 50};
    struct Step {
        i32 notches;
        u32 firstLine;
    } const steps[] = {{1, 3}, {2, 9}, {-1, 6}, {-5, 0}, {-1, 0}, {10000, t.maxFirstLine}};
    for (const Step &s : steps) {
        headless::QueueWheel(w.window, inText, s.notches);
        RunScript();
        EXPECT_EQ(t.firstLine, s.firstLine) << s.notches << " notches";
        EXPECT_EQ(thumbLine(), t.firstLine) << s.notches << " notches";
    }
    EXPECT_EQ(GetControlValue(w.vScrollBar), 10000);
    // Another text window in front: the wheel still scrolls the one under the pointer.
    const int other = Open(Write("other.txt", NumberedLines(300)));
    ASSERT_GE(other, 0);
    ASSERT_EQ(FrontWindow(), textWind[other].window);
    headless::QueueWheel(w.window, inText, -2);
    RunScript();
    EXPECT_EQ(t.firstLine, t.maxFirstLine - 6);
    EXPECT_EQ(textFile[other].firstLine, 0u);
    EXPECT_EQ(FrontWindow(), textWind[other].window) << "the wheel brings no window to front";
}

// A click in the bar's track below the thumb pages down by the visible lines less one (the
// last line of a page stays in sight), above it up; a press held there repeats the page as
// an arrow repeats its line. A click on a line after a scroll acts on the line under it.
TEST_F(TextWindowTest, AClickInTheTrackPagesAndALineClickActsOnTheLineShown) {
    LoadPdb(ThreeResidues());
    std::string text = "#DOMAIN\n";
    for (int k = 1; k < 400; ++k)
        text += std::to_string(k % 3) + " " + std::to_string(k % 3) + "\n";
    const int slot = Open(Write("d.txt", text));
    ASSERT_GE(slot, 0);
    TextFileRecord &t = textFile[slot];
    const WindowRecord &w = textWind[slot];
    // 30 lines high whatever the screen left it.
    GrowTextWindow(static_cast<u16>(slot), w.content.right, 300);
    ASSERT_EQ(w.visibleLines, 30);
    const u32 page = w.visibleLines - 1u;
    ASSERT_GT(t.maxFirstLine, 4 * page);
    const Rect bar = GetControlBounds(w.vScrollBar);
    const i16 middle = static_cast<i16>((bar.left + bar.right) / 2);
    const Point low{middle, static_cast<i16>(bar.bottom - 30)};
    headless::QueueClick(w.window, low);
    RunScript();
    EXPECT_EQ(t.firstLine, page);
    headless::QueueClick(w.window, low);
    RunScript();
    EXPECT_EQ(t.firstLine, 2 * page);
    // Above the thumb (between the up arrow and the thumb): a page up.
    headless::QueueClick(w.window, Point{middle, static_cast<i16>(bar.top + 17)});
    RunScript();
    EXPECT_EQ(t.firstLine, page);
    // Held for 40 ticks: the page at the press, then one 20 ticks later and every 3 ticks.
    headless::QueueClick(w.window, low, 0, kPrimaryButton, 40);
    RunScript();
    EXPECT_GE(t.firstLine, 4 * page);
    // A click on the second row acts on the line shown there.
    const u32 first = t.firstLine;
    headless::QueueClick(w.window, Point{40, 15});
    RunScript();
    EXPECT_EQ(t.firstLine, first) << "a click on a line does not scroll";
    EXPECT_EQ(t.currentLine, first + 1);
    const u16 group = static_cast<u16>((first + 1) % 3);
    EXPECT_TRUE(PDB[0].groups[group]->flags & kGroupSelected);
    EXPECT_EQ(CountSelected(0), 1);
}

// The horizontal bar's track pages by 20 columns, never past the last column its thumb can
// reach: after each page and each arrow the thumb shows the column the text starts at (a
// page that ran on to the longest line less 40 columns would leave the thumb at the end of
// its range while the text moved on).
TEST_F(TextWindowTest, TheHorizontalTrackPagesWithinTheThumbsRange) {
    const int slot = Open(Write("wide.txt", std::string(100, 'x') + "\nshort\n"));
    ASSERT_GE(slot, 0);
    TextFileRecord &t = textFile[slot];
    const WindowRecord &w = textWind[slot];
    ASSERT_NE(w.hScrollBar, nullptr);
    GrowTextWindow(static_cast<u16>(slot), 415, 200);
    // The thumb's last column lies between two pages and the longest line less 40.
    const u16 end = static_cast<u16>(GetControlMaximum(w.hScrollBar));
    ASSERT_GT(end, 40);
    ASSERT_LT(end, t.longestLine - 40);
    const Rect bar = GetControlBounds(w.hScrollBar);
    const i16 middle = static_cast<i16>((bar.top + bar.bottom) / 2);
    const Point right{static_cast<i16>(bar.right - 20), middle};
    const Point leftArrow{static_cast<i16>(bar.left + 5), middle};
    struct Step {
        Point at;
        u16 firstColumn;
    } const steps[] = {{right, 20},
                       {right, 40},
                       {right, end},
                       {right, end},
                       {leftArrow, static_cast<u16>(end - 1)}};
    for (const Step &s : steps) {
        headless::QueueClick(w.window, s.at);
        RunScript();
        EXPECT_EQ(t.firstColumn, s.firstColumn) << "click at " << s.at.h;
        EXPECT_EQ(GetControlValue(w.hScrollBar), t.firstColumn) << "click at " << s.at.h;
    }
}

TEST_F(TextWindowTest, AnSdCompoundLoadedFromTheListIsListedInTheLayersWindow) {
    const std::string mol =
        "FORMALDEHYD\n  test\n\n"
        "  2  1  0  0  0  0  0  0  0  0  2 V2000\n"
        "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    1.2050    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "  2  1  2  0  0  0  0\nM  END\n> <COMMON_NAME>\nformaldehyde\n\n$$$$\n";
    const int slot = Open(Write("c.sdf", mol));
    ASSERT_EQ(textFile[slot].kind, kTextSDFile);
    for (i16 l = 0; l < 6; ++l)
        MakeTestLayer(l, 3);
    CreateLayerWindow();
    ASSERT_NE(LayerWind.vScrollBar, nullptr);
    EXPECT_EQ(GetControlMaximum(LayerWind.vScrollBar), 1);
    DoMolWindowClick(static_cast<u16>(slot), 0);
    ASSERT_EQ(nbLayer, 6);
    EXPECT_STREQ(PDB[6].name, "formaldehyde");
    // The list takes the new layer at once: its line can be scrolled to.
    EXPECT_EQ(GetControlMaximum(LayerWind.vScrollBar), 2);
    EXPECT_TRUE(gMustRedrawWindow & kRedrawLayersInfo);
    KillWindow(&LayerWind);
}

// A click on a compound's name loads the record that holds it, as the reader tells the
// records apart: after a record whose "$$$$" line is missing, the second name loads the
// second molecule (it loaded the first one, named as the second).
TEST_F(TextWindowTest, AnSdCompoundAfterARecordWithoutItsEndLineLoadsItself) {
    const std::string first = "FIRST\n  test\n\n"
                              "  2  1  0  0  0  0  0  0  0  0  2 V2000\n"
                              "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0\n"
                              "    1.2050    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0\n"
                              "  1  2  2  0  0  0  0\nM  END\n> <COMMON_NAME>\nfirst\n\n";
    const std::string second = "SECOND\n  test\n\n"
                               "  3  0  0  0  0  0  0  0  0  0  2 V2000\n"
                               "    0.0000    0.0000    0.0000 N   0  0  0  0  0  0  0  0  0  0\n"
                               "    1.5000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0\n"
                               "    3.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0\n"
                               "M  END\n> <COMMON_NAME>\nsecond\n\n$$$$\n";
    const int slot = Open(Write("c.sdf", first + second));
    ASSERT_EQ(textFile[slot].kind, kTextSDFile);
    ASSERT_EQ(textFile[slot].lineCount, 2u);
    DoMolWindowClick(static_cast<u16>(slot), 1);
    ASSERT_EQ(nbLayer, 0);
    EXPECT_STREQ(PDB[0].name, "second");
    ASSERT_EQ(PDB[0].nbGroups, 1);
    EXPECT_STREQ(PDB[0].groups[0]->name, "SECOND");
    EXPECT_EQ(PDB[0].groups[0]->atomCount, 3);
    DoMolWindowClick(static_cast<u16>(slot), 0);
    ASSERT_EQ(nbLayer, 1);
    EXPECT_STREQ(PDB[1].groups[0]->name, "FIRST");
    EXPECT_EQ(PDB[1].groups[0]->atomCount, 2);
}

TEST_F(TextWindowTest, AnSdCompoundIsNotLoadedWhenEveryLayerIsInUse) {
    const int slot = Open(Write("c.sdf", "mol\n> <COMMON_NAME>\naspirin\n$$$$\n"));
    ASSERT_EQ(textFile[slot].kind, kTextSDFile);
    nbLayer = kMaxLayers - 1;
    DoMolWindowClick(static_cast<u16>(slot), 0);
    EXPECT_EQ(nbLayer, kMaxLayers - 1);
    EXPECT_TRUE(Shown("128 layers"));
    nbLayer = -1;
}

TEST_F(TextWindowTest, TheDisplayColoursRecordsAndTheCurrentLine) {
    const int slot = Open(Write(
        "c.pdb",
        "HEADER    TEST\nATOM      1  N   ALA A   1\nsee 1ABC now\n/SECTION\nsee 1ABC now\n"));
    textFile[slot].currentLine = 2;
    DisplayText(static_cast<u16>(slot), 0);
    const Canvas *c = GetWindowCanvas(textWind[slot].window);
    // The colours of the text pixels of row k (baseline 9 + 10 k), left to right.
    const auto colours = [&](int k) {
        std::vector<u32> out;
        for (i16 x = 0; x < c->Width() - 15; ++x)
            for (i16 y = static_cast<i16>(10 * k + 1); y <= 10 * k + 9; ++y) {
                const u32 p = c->GetPixel(x, y);
                if (p != 0xFFFFFF && (out.empty() || out.back() != p)) out.push_back(p);
            }
        return out;
    };
    const std::vector<u32> header = colours(0), atom = colours(1), current = colours(2),
                           section = colours(3), link = colours(4);
    ASSERT_FALSE(header.empty());
    EXPECT_GT(header[0] & 0xFF, header[0] >> 16) << "HEADER lines are blue";
    EXPECT_EQ(atom, std::vector<u32>{0x666666}) << "ATOM lines are grey";
    EXPECT_EQ(current, std::vector<u32>{0xFF0000}) << "the current line is red, its link too";
    EXPECT_EQ(section, std::vector<u32>{0xFF0000});
    ASSERT_EQ(link.size(), 3u) << "plain, link, plain";
    EXPECT_EQ(link[0], 0x000000u);
    EXPECT_GT(link[1] & 0xFF, link[1] >> 16);
    EXPECT_EQ(link[2], 0x000000u);
    // The "/" is not drawn: the section text starts where the other lines start.
    const auto firstInk = [&](int k) {
        for (i16 x = 0; x < c->Width(); ++x)
            for (i16 y = static_cast<i16>(10 * k + 1); y <= 10 * k + 9; ++y)
                if (c->GetPixel(x, y) != 0xFFFFFF) return x;
        return static_cast<i16>(-1);
    };
    EXPECT_GE(firstInk(3), 10);
    EXPECT_LT(firstInk(3), 16) << "/SECTION is drawn from its S, at the first character's place";
}

TEST_F(TextWindowTest, BlastAnchorsAreRemovedUnlessMalformed) {
    const int slot =
        Open(Write("anchors.txt", "Query= seq\n<a href=\"x\">gi|1</a> P12345 hit\n"
                                  "</A> end before <A HREF=\"y\"> Q9XYZ1 hit\nS2: 30\n"));
    ASSERT_EQ(textFile[slot].kind, kTextBlast);
    Canvas *c = GetWindowCanvas(textWind[slot].window);
    c->SetRecording(true);
    DisplayText(static_cast<u16>(slot), 0);
    std::vector<std::string> rows(4);
    for (const CanvasCall &call : c->Calls())
        if (call.op == "DrawString" && call.args[1] >= 9 && (call.args[1] - 9) % 10 == 0 &&
            (call.args[1] - 9) / 10 < 4)
            rows[static_cast<size_t>((call.args[1] - 9) / 10)] += call.text;
    EXPECT_EQ(rows[1], " P12345 hit") << "a whole anchor is removed";
    EXPECT_EQ(rows[2], "</A> end before <A HREF=\"y\"> Q9XYZ1 hit")
        << "an anchor closed before it opens stays";
}

// ---------------------------------------------------------------- the Edit menu's search

TEST_F(TextWindowTest, EditFindAsksForThePatternAndSearchesFromTheStart) {
    LoadPdb(ThreeResidues());
    UpdateMenus();
    using headless::DialogStep;
    headless::AnswerDialog(kFindDialog,
                           {DialogStep::SetText(kFindTextItem, "a-g"),
                            DialogStep::SetText(kFindMismatchItem, "x"), DialogStep::Hit(1)});
    gFindFrom = 2;
    DoMenuCommand(static_cast<u32>(kMenuEdit) << 16 | 14);
    EXPECT_STREQ(gFindStr, "A-G") << "the text is kept in upper case";
    EXPECT_EQ(gFindNbMismatch, 0) << "a mismatch field that is no number leaves the count";
    EXPECT_EQ(CountSelected(0), 2);
    EXPECT_EQ(gFindFrom, 1) << "the search started at the first group";
    EXPECT_EQ(gRedrawControlWhichLayer, 0);
    // Cancel changes nothing; Find Next goes on (and wraps to the only hit).
    headless::AnswerDialog(kFindDialog,
                           {DialogStep::SetText(kFindTextItem, "S"), DialogStep::Hit(2)});
    DoMenuCommand(static_cast<u32>(kMenuEdit) << 16 | 14);
    EXPECT_STREQ(gFindStr, "A-G");
    UpdateMenus();
    SelectNone(0, 0);
    DoMenuCommand(static_cast<u32>(kMenuEdit) << 16 | 15);
    EXPECT_EQ(CountSelected(0), 2);
    EXPECT_TRUE(headless::Failures().empty()) << headless::Failures()[0];
}

// ---------------------------------------------------------------- the load log

TEST_F(TextWindowTest, TheLoadLogOpensInATextWindowAfterALoad) {
    gLoadPdbAlert = 1;
    std::snprintf(gPathAndFilename, kPathMax, "%s", Write("small.pdb", TwoGlycines()).c_str());
    ASSERT_EQ(DoOpen(100, 0, 1), 0u);
    ASSERT_EQ(nbTextFiles, 1u);
    const std::string title = GetWTitle(textWind[0].window);
    EXPECT_EQ(title, dir_ + "/temp/inputlog1.txt");
    EXPECT_EQ(Line(0, 0), "By default this log will appear each time a molecule");
    // The whole log, its paths written as DIR.
    std::string log = ReadWhole(title);
    for (size_t p; (p = log.find(dir_)) != std::string::npos;)
        log.replace(p, dir_.size(), "DIR");
    const std::string golden = std::string(ORMEX_FIXTURES) + "/golden/frame/load_log_small.txt";
    if (std::getenv("ORMEX_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << log;
    EXPECT_EQ(log, ReadWhole(golden));
    for (const std::string &m : headless::Messages())
        EXPECT_EQ(m.find("The load log is in"), std::string::npos)
            << "no note when the window opens";
    EXPECT_EQ(std::string(gPathAndFilename), dir_ + "/small.pdb")
        << "the chosen file's path is back in the shared buffer";
}

// Each load shows its log in the window of the previous load's log, at the place the user
// gave it; another text window is left alone, and a log whose window was closed gives its
// place to nothing.
TEST_F(TextWindowTest, EachLoadLogTakesThePreviousLogsWindowAndPlace) {
    gLoadPdbAlert = 1;
    const std::string path = Write("small.pdb", TwoGlycines());
    const auto logWindows = [this](std::vector<std::string> *titles) {
        titles->clear();
        for (u16 s = 0; s < kMaxTextWindows; ++s)
            if (textWind[s].window) titles->push_back(GetWTitle(textWind[s].window));
    };
    std::vector<std::string> titles;

    ASSERT_EQ(OpenDocumentFile(path, 1), 0u);
    ASSERT_EQ(nbTextFiles, 1u);
    MoveWindow(textWind[0].window, 300, 500); // the user moved the first log
    ASSERT_EQ(OpenDocumentFile(path, 1), 0u);
    logWindows(&titles);
    EXPECT_EQ(titles, std::vector<std::string>{dir_ + "/temp/inputlog2.txt"});
    EXPECT_EQ(nbTextFiles, 1u);
    const Rect second = GetWindowBounds(textWind[0].window);
    EXPECT_EQ(second.left, 300);
    EXPECT_EQ(second.top, 500);

    // A text window of the user's stays beside the next log.
    const int text = Open(Write("notes.txt", "a note\n"));
    ASSERT_GE(text, 0);
    ASSERT_EQ(OpenDocumentFile(path, 1), 0u);
    logWindows(&titles);
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles,
              (std::vector<std::string>{dir_ + "/notes.txt", dir_ + "/temp/inputlog3.txt"}));
    EXPECT_EQ(nbTextFiles, 2u);

    // The log closed by the user: the next one opens as a new window; the notes stay.
    for (u16 s = 0; s < kMaxTextWindows; ++s)
        if (textWind[s].window && GetWTitle(textWind[s].window) == dir_ + "/temp/inputlog3.txt")
            CloseTextFile(s);
    ASSERT_EQ(OpenDocumentFile(path, 1), 0u);
    logWindows(&titles);
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles,
              (std::vector<std::string>{dir_ + "/notes.txt", dir_ + "/temp/inputlog4.txt"}));
    EXPECT_EQ(nbTextFiles, 2u);
}

// A log that takes the previous log's place near the screen's bottom is cut to end on the
// screen, and the least height the user may drag it to is no more than that: a window
// manager makes a window at least its least size, and a least height of 100 grew the log cut
// to 74 pixels past the screen's bottom.
TEST_F(TextWindowTest, AWindowCutToTheScreenHasNoLargerLeastHeight) {
    gLoadPdbAlert = 1;
    const std::string path = Write("small.pdb", TwoGlycines());
    ASSERT_EQ(OpenDocumentFile(path, 1), 0u);
    ASSERT_NE(textWind[0].window, nullptr);
    const i16 top = static_cast<i16>(screenHeight - 74);
    MoveWindow(textWind[0].window, 10, top);
    ASSERT_EQ(OpenDocumentFile(path, 1), 0u);
    ASSERT_NE(textWind[0].window, nullptr);
    const Rect log = GetWindowBounds(textWind[0].window);
    EXPECT_EQ(log.top, top);
    EXPECT_LE(log.bottom + GetFrameMargins().bottom, screenHeight);
    EXPECT_LE(textWind[0].window->minHeight, log.bottom - log.top);
}

// A text window opens as tall as it is at the top of the screen (ten pixels a line and 50
// more, at most the screen's height less 90), wherever its slot last stood: a slot whose
// window the user had moved to the screen's bottom opened a long text 74 pixels high (three
// lines), though the screen had room for it elsewhere. Where no place has room for that
// height, it is cut to the tallest place there is: here the tool window's strip.
TEST_F(TextWindowTest, ATextWindowOpensAsTallAsTheScreenLetsItWhereverItsSlotStood) {
    screenWidth = 1600;
    screenHeight = 1200;
    InitWindowGeometry();
    std::string text;
    for (int k = 0; k < 182; ++k)
        text += "a line of the help text\n";
    const std::string path = Write("long.hlp", text);
    const struct {
        const char *what;
        i16 slotTop; // where the slot's last window stood
        bool toolWindow;
        i16 height; // the text's height (the horizontal bar below it is not counted)
    } cases[] = {
        {"a slot at the top", 40, false, 1110},
        {"a slot moved to the screen's bottom", 1076, false, 1110},
        // The tool window (40 to 95, its frame from 20) leaves the text, 200 pixels wide, a
        // column right of it; the text can start just below the menu bar there.
        {"beside the tool window", 1076, true, 1110},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.toolWindow) {
            ASSERT_EQ(CreateToolWindow(), 0u);
        }
        textWind[0].top = c.slotTop;
        textWind[0].left = 10;
        const int slot = Open(path);
        ASSERT_EQ(slot, 0);
        EXPECT_EQ(textWind[0].content.bottom, c.height);
        const Rect b = GetWindowBounds(textWind[0].window);
        EXPECT_LE(b.bottom + GetFrameMargins().bottom, screenHeight) << "on the screen";
        if (c.toolWindow) {
            const Rect t = GetWindowBounds(ToolWind.window);
            EXPECT_TRUE(b.left > t.right || b.top - kTitleBarHeight > t.bottom)
                << "clear of the tool window";
        }
        CloseTextFile(0);
    }
}

// The road by path: the layer, the log in its window and the recent-files entry, with the
// shared path buffer left as it was.
TEST_F(TextWindowTest, LoadingByPathOpensTheLogWithoutTheSharedPathBuffer) {
    gLoadPdbAlert = 1;
    const std::string path = Write("small.pdb", TwoGlycines());
    std::snprintf(gPathAndFilename, kPathMax, "%s", "left alone");
    ASSERT_EQ(OpenDocumentFile(path, 1), 0u);
    EXPECT_EQ(nbLayer, 0);
    EXPECT_STREQ(PDB[0].name, "small");
    ASSERT_EQ(nbTextFiles, 1u);
    EXPECT_EQ(GetWTitle(textWind[0].window), dir_ + "/temp/inputlog1.txt");
    EXPECT_STREQ(gRecentFiles[0].path, path.c_str());
    EXPECT_EQ(gRecentFiles[0].kind, 'P');
    EXPECT_STREQ(gPathAndFilename, "left alone");
    EXPECT_EQ(gBusy, 0u);
}

// The header of a loop-database list matches the segment being rebuilt (the file's fourth
// line) with the candidate applied last: one similarity mark per letter of the segment and
// the summed substitution score. The marks and sums of the default matrix: L I ':' 2, A G
// ':' 1, W C ' ' -5, K K '|' 4, A X ' ' 0 (X counts nothing), D past the candidate's end ' '.
TEST_F(TextWindowTest, ALoopDatabaseHeaderMarksSimilarityAndSumsTheScore) {
    // The segment LAWKAD between two glycine anchors, backbone only.
    std::string chain;
    int serial = 1, g = 0;
    for (const char *res : {"GLY", "LEU", "ALA", "TRP", "LYS", "ALA", "ASP", "GLY"}) {
        for (const char *a : {"N", "CA", "C", "O"})
            chain += Atom(serial++, a, res, 'A', g + 1,
                          3.8 * g + (a[0] == 'C' ? 1 : 0) + (a[0] == 'O' ? 1.5 : 0),
                          a[0] == 'O' ? 1.2 : 0, 0);
        ++g;
    }
    LoadPdb(chain + "END\n");
    char distance[32];
    std::snprintf(distance, sizeof distance, "%.3f", AnchorDistance(0, 0, 7));
    const int slot =
        Open(Write("loops.txt", std::string("#Loop         3. ormex 260\n#\n#\n"
                                            "LAWKAD\n1 2\n") +
                                    distance + "\n1a3a A    1 IGCKX  1.50! 0 0 0 0 16 0.4\n"));
    ASSERT_GE(slot, 0);
    ASSERT_EQ(textFile[slot].kind, kTextLoopDB);
    const RebuiltLoopState kept = gRebuiltLoop;
    std::memset(gRebuiltLoop.sequence, 0, sizeof gRebuiltLoop.sequence);
    std::memcpy(gRebuiltLoop.sequence, "IGCKX", 5);
    const std::vector<std::string> texts =
        TextsDrawnAt(textWind[slot].window, 10, [&] { DisplayText(static_cast<u16>(slot), 0); });
    gRebuiltLoop = kept;
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "LAWKAD");
    EXPECT_EQ(texts[1], ":: |   (2)");
    EXPECT_EQ(texts[2], "IGCKX");
}

} // namespace
} // namespace ormex
