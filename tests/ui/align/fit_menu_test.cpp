// The Fit menu: the whole program run headless on replays that open two cytochromes (aligned
// onto the reference while loading, or with Magic Fit), save them and quit; the saved
// coordinates must be superposed on the aligned pairs: an independent Kabsch fit of the
// saved pairs finds nothing left to move. Then the items that reset the alignment and
// validate or undo a layer's move, on layers made by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../align/kabsch.h"
#include "../../app/app_fixtures.h"
#include "align/columns.h"
#include "align/magic_fit.h"
#include "align/match.h"
#include "align/msf.h"
#include "align/secondary_structure.h"
#include "align/structural.h"
#include "app/color_menu.h"
#include "app/events.h"
#include "app/menus.h"
#include "core/fileutil.h"
#include "dialogs/entry_dialogs.h"
#include "dialogs/rms_dialog.h"
#include "model/geometry.h"
#include "model/group_colors.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/selection.h"
#include "model/transform.h"
#include "platform/headless/headless.h"
#include "prefs/prefs.h"
#include "settings/settings.h"
#include "start_state.h"
#include "ui/align/fit_menu.h"

namespace fs = std::filesystem;

namespace ormex {
namespace {

using align_test::Kabsch;
using align_test::KabschFit;
using align_test::Vec3;

const std::string kCytA = std::string(ORMEX_FIXTURES) + "/align/d1cih__.pdb.gz";
const std::string kCytB = std::string(ORMEX_FIXTURES) + "/align/d1lfma_.pdb.gz";

class FitReplay : public InstallationTest {
  protected:
    FitReplay() : InstallationTest("fit") {}

    // File > Open of the two cytochromes, the chooser answered.
    static std::string OpenBoth() {
        return "menu 129 1\nanswer open \"" + kCytA + "\"\nwait 10\nmenu 129 1\nanswer open \"" +
               kCytB + "\"\nwait 10\n";
    }
    // Runs the program on the replay text; the menu commands of the alignment are
    // registered as main does.
    int RunReplay(const std::string &text) {
        const fs::path replay = app_ / "session.txt";
        std::ofstream(replay) << text;
        RegisterFitMenuCommands();
        return Run({"--headless", "--replay", replay.string()});
    }

    // A fresh program state that can expand gzip files into the test's folder.
    static void Fresh() {
        ResetToStartState();
        SetFolderPath(kFolderTemp, ::testing::TempDir().c_str());
        gTempParID = kFolderTemp;
    }
    // Loads a saved file back (fresh state) and answers the alpha carbons (the atom set of
    // the fits at start) of the selected groups of layers 0 and 1, paired in order.
    static void SelectedBackbone(const fs::path &file, std::vector<Vec3> &ref,
                                 std::vector<Vec3> &mob) {
        Fresh();
        ASSERT_EQ(LoadPdbLayers(file.string().c_str(), nullptr, 0), 2);
        std::vector<const GroupRecord *> a, b;
        for (u32 g = 0; g < PDB[0].nbGroups; ++g)
            if (PDB[0].groups[g]->flags & kGroupSelected) a.push_back(PDB[0].groups[g]);
        for (u32 g = 0; g < PDB[1].nbGroups; ++g)
            if (PDB[1].groups[g]->flags & kGroupSelected) b.push_back(PDB[1].groups[g]);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k)
            if (a[k]->atomCount > 1 && b[k]->atomCount > 1) {
                ref.push_back({a[k]->coords()[1][0], a[k]->coords()[1][1], a[k]->coords()[1][2]});
                mob.push_back({b[k]->coords()[1][0], b[k]->coords()[1][1], b[k]->coords()[1][2]});
            }
    }

    // The RMS distance of the paired points as they lie.
    static double PairRms(const std::vector<Vec3> &ref, const std::vector<Vec3> &mob) {
        double sum = 0;
        for (std::size_t i = 0; i < ref.size(); ++i)
            for (int c = 0; c < 3; ++c)
                sum += (ref[i][c] - mob[i][c]) * (ref[i][c] - mob[i][c]);
        return std::sqrt(sum / ref.size());
    }

    // The saved pairs are at their least-squares superposition: the optimal motion that
    // remains is the identity (to the three decimals of the file), and they lie close.
    static void ExpectSuperposed(const fs::path &file) {
        std::vector<Vec3> ref, mob;
        SelectedBackbone(file, ref, mob);
        ASSERT_GT(ref.size(), 90u); // more than 90 residues aligned
        const KabschFit k = Kabsch(ref, mob);
        const double trace = k.R[0][0] + k.R[1][1] + k.R[2][2];
        const double angle = std::acos(std::min(1.0, (trace - 1) / 2)) * 180 / M_PI;
        EXPECT_LT(angle, 0.01) << "the saved layer could still be turned";
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(k.ca[c] - k.cb[c], 0.0, 2e-3) << "the saved layer could still be moved";
        EXPECT_LT(PairRms(ref, mob), 1.5);
    }
};

// Loading with "align to the reference" on: the second cytochrome is aligned by sequence
// and fitted onto the first as it loads.
TEST_F(FitReplay, LoadingAlignsTheNewLayerOntoTheReference) {
    gLoadProtPrefs.alignToReference = 1;
    ASSERT_EQ(DoSavePrefs((app_ / "usrstuff/Default.prf").string().c_str()), 0u);
    const fs::path project = app_ / "project.pdb";
    EXPECT_EQ(RunReplay(OpenBoth() + "key s cmd+shift\nanswer save \"" + project.string() +
                        "\"\nwait 5\nmenu 129 22\n"),
              0);
    ExpectSuperposed(project);
}

// Magic Fit from the menu, then Fit Molecules and Calculate RMS on the pairs it selected.
TEST_F(FitReplay, MagicFitAndFitMoleculesFromTheMenu) {
    const fs::path fitted = app_ / "fitted.pdb";
    EXPECT_EQ(RunReplay(OpenBoth() +
                        "answer dialog 1380 hit 1\nmenu 138 7\nwait 5\n"
                        "answer dialog 1380 hit 1\nmenu 138 12\nwait 5\n"
                        "answer dialog 1380 hit 1\nmenu 138 14\nwait 5\n"
                        "key s cmd+shift\nanswer save \"" +
                        fitted.string() + "\"\nwait 5\nmenu 129 22\n"),
              0);
    ExpectSuperposed(fitted);
}

// Iterative Magic Fit, Generate Structural Alignment and Improve Fit from the menu: the
// saved pairs (the selection the magic fit leaves) lie within the cut-off of each other.
TEST_F(FitReplay, IterativeMagicFitStructuralAlignmentAndImproveFit) {
    const fs::path fitted = app_ / "fitted.pdb";
    EXPECT_EQ(RunReplay(OpenBoth() +
                        "answer dialog 1380 hit 1\nmenu 138 8\nwait 5\nmenu 138 17\nwait 5\nmenu "
                        "138 13\nwait 5\n"
                        "key s cmd+shift\nanswer save \"" +
                        fitted.string() + "\"\nwait 5\nmenu 129 22\n"),
              0);
    std::vector<Vec3> ref, mob;
    SelectedBackbone(fitted, ref, mob);
    ASSERT_GT(ref.size(), 90u);
    EXPECT_LT(PairRms(ref, mob), 1.0);
}

// Set Layer Std Dev. into B-factors from the menu on a small entry and a copy with two atoms
// moved: the saved B-factors are 100 x the distance over the square root of 2, truncated,
// in hundredths.
TEST_F(FitReplay, DivergenceIntoTheSavedBfactors) {
    const std::string mini = std::string(ORMEX_FIXTURES) + "/pdb/mini.pdb";
    const fs::path moved = app_ / "moved.pdb";
    {
        std::ifstream in(mini);
        std::ofstream out(moved);
        std::string line;
        while (std::getline(in, line)) {
            // SER 1: CA 1 A along x, CB 2 A along x.
            if (line.rfind("ATOM      2  CA", 0) == 0) line.replace(30, 8, "   1.000");
            if (line.rfind("ATOM      5  CB", 0) == 0) line.replace(30, 8, "   1.500");
            out << line << "\n";
        }
    }
    const fs::path project = app_ / "project.pdb";
    EXPECT_EQ(RunReplay("menu 129 1\nanswer open \"" + mini +
                        "\"\nwait 10\nmenu 129 1\nanswer open \"" + moved.string() +
                        "\"\nwait 10\nmenu 138 15\nwait 5\nkey s cmd+shift\nanswer save \"" +
                        project.string() + "\"\nwait 5\nmenu 129 22\n"),
              0);
    std::ifstream in(project);
    std::string line;
    std::vector<std::pair<std::string, std::string>> bfactors; // atom name, B column
    // The atom slots of the groups (the hydrogens are kept apart and not compared).
    while (std::getline(in, line))
        if ((line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) && line.size() >= 66 &&
            line[13] != 'H')
            bfactors.emplace_back(line.substr(12, 4) + line.substr(17, 3), line.substr(60, 6));
    ASSERT_FALSE(bfactors.empty());
    int ca = 0, cb = 0;
    for (const auto &[atom, b] : bfactors) {
        if (atom == " CA SER") {
            EXPECT_EQ(b, "  0.70");
            ++ca;
        } else if (atom == " CB SER") {
            EXPECT_EQ(b, "  1.41");
            ++cb;
        } else {
            EXPECT_EQ(b, "  0.00") << atom;
        }
    }
    EXPECT_EQ(ca, 2); // in both layers
    EXPECT_EQ(cb, 2);
}

// --- items on real entries, called directly ----------------------------------------------

class FitEntries : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        SetFolderPath(kFolderTemp, ::testing::TempDir().c_str());
        gTempParID = kFolderTemp;
        gEvent = EventRecord{};
    }
    static void Load(const char *entry) {
        ASSERT_EQ(LoadPdbLayers((std::string(ORMEX_FIXTURES) + "/" + entry).c_str(), nullptr, 0),
                  1);
    }
    static bool Shown(const std::string &part) {
        for (const std::string &m : headless::Messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(FitEntries, UnrelatedFoldsDoNotFit) {
    Load("pdb/1hpv.pdb.gz");
    Load("pdb/1tii.pdb.gz");
    gAlignRefSeq = 0;
    currentControlLayer = 0;
    DoFitMenu(13);
    EXPECT_TRUE(Shown("Cannot fit a seq onto itself (Current Layer is the Reference Layer)"));
    currentControlLayer = 1;
    DoFitMenu(13);
    EXPECT_TRUE(Shown("Protein does not fit well; aborting."));
    EXPECT_FALSE(PDB[1].flags & kLayerMoved);
    EXPECT_EQ(gRedrawControlWhichLayer, 1);
    EXPECT_EQ(gMustRedrawWindow & 0x2F, 0x2Fu);
}

TEST_F(FitEntries, GenerateStructuralAlignmentOfACopy) {
    Load("pdb/1ubi.pdb.gz");
    Load("pdb/1ubi.pdb.gz");
    gAlignRefSeq = 0;
    ResetAlignPos(0);
    for (u32 g = 0; g < PDB[1].nbGroups; ++g)
        PDB[1].groups[g]->alignColumn = kNoColumn;
    const std::size_t loadNotes = headless::Messages().size();
    DoFitMenu(17);
    for (u32 g = 0; g < PDB[0].nbGroups; ++g)
        EXPECT_EQ(PDB[1].groups[g]->alignColumn, PDB[0].groups[g]->alignColumn) << g;
    EXPECT_TRUE(gMustRedrawWindow & kRedrawAlignment);
    EXPECT_EQ(headless::Messages().size(), loadNotes);
}

TEST_F(FitEntries, GenerateStructuralAlignmentOfLayersApart) {
    Load("align/d1cih__.pdb.gz");
    Load("align/d1lfma_.pdb.gz");
    gAlignRefSeq = 0;
    const std::vector<u16> before = [] {
        std::vector<u16> c;
        for (u32 g = 0; g < PDB[1].nbGroups; ++g)
            c.push_back(PDB[1].groups[g]->alignColumn);
        return c;
    }();
    DoFitMenu(17);
    EXPECT_TRUE(Shown(
        "These structures seem to be too badly superimposed to compute a strucural alignment"));
    for (u32 g = 0; g < PDB[1].nbGroups; ++g)
        EXPECT_EQ(PDB[1].groups[g]->alignColumn, before[g]) << g;
}

TEST_F(FitEntries, ExploringFragmentsNamesTheBackboneTargetInTheColorMenu) {
    // A solution colours on the backbone from then on: the Color menu's first item names the
    // target in force, as after every change of the target.
    BuildMenuBar();
    Load("pdb/1ubi.pdb.gz");
    Load("pdb/1ubi.pdb.gz");
    DetectSS(0);
    DetectSS(1);
    gAlignRefSeq = 0;
    currentControlLayer = 1;
    gControlPanelColorKind = 0;
    SetColorWhatMenu();
    ASSERT_EQ(GetMenuItemText(GetMenuHandle(kMenuColor), 1), ColorTargetName(0));
    headless::AnswerDialog(kSelectTwoLayersDialog, {headless::DialogStep::Hit(1)});
    headless::AnswerDialog(kGetStringDialog, {headless::DialogStep::Hit(1)});
    DoFitMenu(9);
    ASSERT_EQ(gControlPanelColorKind, 1);
    EXPECT_EQ(GetMenuItemText(GetMenuHandle(kMenuColor), 1), ColorTargetName(1));
}

TEST_F(FitEntries, DivergenceThenColourByBfactor) {
    Load("pdb/1ubi.pdb.gz");
    Load("pdb/1ubi.pdb.gz");
    currentControlLayer = 0;
    PDB[1].groups[2]->coords()[1][2] += 1.0;
    DoFitMenu(15);
    EXPECT_EQ(PDB[0].atoms[2][1].bfactor, 70);
    EXPECT_EQ(PDB[1].atoms[2][1].bfactor, 70);
    EXPECT_EQ(gMustRedrawWindow & 0x6F, 0x6Fu);
}

// --- items on layers made by hand ---------------------------------------------------------

class FitItems : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        for (i16 l = 0; l < 3; ++l) {
            nbLayer = l;
            ResetLayerInfos(l);
            ASSERT_EQ(AllocateMemoryForNewLayer(l), 0);
            for (u16 g = 0; g < 4; ++g) {
                GroupRecord *G = NewGroupRecord(4);
                G->kind = 'A';
                G->atomCount = 4;
                for (u16 s = 0; s < 4; ++s)
                    for (int c = 0; c < 3; ++c)
                        G->coords()[s][c] = l * 10.0 + g * 1.5 + s * 0.3 + c;
                PDB[l].groups[g] = G;
                PDB[l].atoms[g] = static_cast<AtomRecord *>(std::calloc(5, sizeof(AtomRecord)));
                PDB[l].nbGroups = static_cast<u16>(g + 1);
            }
        }
        gEvent = EventRecord{};
    }
    static Matrix53 Turn(f64 angle, f64 dx) {
        Matrix53 m;
        LoadIndentityMatrix53(m);
        M4RotateZ(m, angle);
        m[4][0] = dx;
        return m;
    }
    static f64 Distance(i16 a, i16 b) {
        f64 d = 0;
        for (int c = 0; c < 3; ++c) {
            const f64 x = PDB[a].groups[2]->coords()[1][c] - PDB[b].groups[1]->coords()[3][c];
            d += x * x;
        }
        return std::sqrt(d);
    }
    // Moves a layer and records the move the way a fit does.
    static void Move(i16 layer, const Matrix53 &m) {
        Matrix53 copy = m;
        MatrixTransformLayer(layer, &copy, 0);
        PDB[layer].moveMatrix = m;
        PDB[layer].flags |= kLayerMoved;
    }
};

TEST_F(FitItems, UnfitWithTheOtherLayersFollowingKeepsTheirDistances) {
    Move(0, Turn(0.7, 5));
    Move(2, Turn(-0.4, -3)); // already moved: its own move is kept in its matrix
    const f64 d01 = Distance(0, 1), d02 = Distance(0, 2), d12 = Distance(1, 2);
    currentControlLayer = 0;
    DoFitMenu(23);
    EXPECT_NEAR(Distance(0, 1), d01, 1e-9);
    EXPECT_NEAR(Distance(0, 2), d02, 1e-9);
    EXPECT_NEAR(Distance(1, 2), d12, 1e-9);
    EXPECT_FALSE(PDB[0].flags & kLayerMoved);
    // Each other layer's matrix still holds its whole displacement: undoing it brings the
    // layer back to where it was made.
    for (i16 l : {1, 2}) {
        currentControlLayer = l;
        DoFitMenu(22);
        EXPECT_NEAR(PDB[l].groups[3]->coords()[2][1], l * 10.0 + 3 * 1.5 + 2 * 0.3 + 1, 1e-9) << l;
    }
}

TEST_F(FitItems, ValidateMakesThePresentPlaceTheLoadedOne) {
    Move(1, Turn(0.3, 2));
    currentControlLayer = 1;
    const f64 x = PDB[1].groups[0]->coords()[0][0];
    DoFitMenu(21);
    EXPECT_FALSE(PDB[1].flags & kLayerMoved);
    DoFitMenu(22);
    EXPECT_EQ(PDB[1].groups[0]->coords()[0][0], x);
}

TEST_F(FitItems, ResetAlignmentOfTheCurrentLayerOrOfTheMarkedLayers) {
    for (i16 l = 0; l < 3; ++l)
        for (u32 g = 0; g < 4; ++g)
            PDB[l].groups[g]->alignColumn = static_cast<u16>(10 + 2 * g);
    currentControlLayer = 1;
    DoFitMenu(19);
    EXPECT_EQ(PDB[1].groups[3]->alignColumn, 3);
    EXPECT_EQ(PDB[0].groups[3]->alignColumn, 16);
    PDB[2].flags |= kLayerMarked;
    gEvent.modifiers = kShiftKey;
    DoFitMenu(19);
    EXPECT_EQ(PDB[2].groups[3]->alignColumn, 3);
    EXPECT_EQ(PDB[0].groups[3]->alignColumn, 16);
    EXPECT_TRUE(gMustRedrawWindow & kRedrawAlignment);
}

bool Shown(const std::string &part) {
    for (const std::string &m : headless::Messages())
        if (m.find(part) != std::string::npos) return true;
    return false;
}

TEST_F(FitItems, FitRawSequenceWithoutARawSequenceSaysHowToMakeOne) {
    DoFitMenu(1);
    EXPECT_TRUE(Shown("No raw sequence. Please, select one of your sequence and use the up arrow "
                      "to move it up in the alignment window."));
}

TEST_F(FitItems, TheFragmentFractionIsTakenIntoFiveToNinetyNinePercent) {
    const struct {
        const char *typed;
        f32 fraction;
    } cases[] = {{"30.0", 0.30f}, {"150", 0.99f}, {"1", 0.05f}, {"-20", 0.05f}, {"none", 0.05f}};
    for (const auto &k : cases)
        EXPECT_FLOAT_EQ(FragmentFitFraction(k.typed), k.fraction) << k.typed;
}

TEST_F(FitItems, TheLayerChoiceStoresThePopUpsAndCancelKeepsTheLayers) {
    gRMSlayer1 = 0;
    gRMSlayer2 = 2;
    gRMS_method = 0;
    // Items: 4 the reference's pop-up, 6 the moving layer's, 8 the atom set.
    headless::AnswerDialog(
        kRMSDialog, {headless::DialogStep::SetValue(4, 1), headless::DialogStep::SetValue(6, 0),
                     headless::DialogStep::SetValue(8, 3), headless::DialogStep::Hit(1)});
    EXPECT_EQ(DoRMSDlog(14), 0u);
    EXPECT_EQ(gRMSlayer1, 1);
    EXPECT_EQ(gRMSlayer2, 0);
    EXPECT_EQ(gRMS_method, 3);
    headless::AnswerDialog(kSelectTwoLayersDialog,
                           {headless::DialogStep::SetValue(4, 2), headless::DialogStep::Hit(2)});
    EXPECT_EQ(DoRMSDlog(9), 1u);
    EXPECT_EQ(gRMSlayer1, 1);
    EXPECT_EQ(gRMSlayer2, 0);
}

TEST_F(FitItems, TheGroupChoiceOffersUnmarkedReferencesAndMarkedRealignedLayers) {
    PDB[1].flags |= kLayerMarked;
    gRMSlayer1 = 0;
    gRMSlayer2 = 0;
    // Row 1 of the first pop-up is layer 2 (layers 0 and 2 are not marked); the second
    // pop-up offers layer 1 only.
    headless::AnswerDialog(kAlignSeqGroupDialog,
                           {headless::DialogStep::SetValue(4, 1), headless::DialogStep::Hit(1)});
    EXPECT_EQ(DoRMSDlog(4), 0u);
    EXPECT_EQ(gRMSlayer1, 2);
    EXPECT_EQ(gRMSlayer2, 1);
}

TEST_F(FitItems, AligningGroupsRefusesTwoLayersOfOneGroup) {
    gAlignRefSeq = 0;
    currentControlLayer = 1;
    headless::AnswerDialog(kAlignSeqGroupDialog, {headless::DialogStep::Hit(1)});
    DoFitMenu(4);
    EXPECT_TRUE(Shown("Cannot perform this operation because the two sequences used to guide the "
                      "alignment belong to the same group"));
}

TEST_F(FitItems, ExploringTheSameLayerTwiceIsRefused) {
    for (u16 item : {9, 10}) {
        gAlignRefSeq = 0;
        currentControlLayer = 0;
        const size_t before = headless::Messages().size();
        headless::AnswerDialog(kSelectTwoLayersDialog, {headless::DialogStep::Hit(1)});
        DoFitMenu(item);
        ASSERT_EQ(headless::Messages().size(), before + 1) << item;
        EXPECT_EQ(headless::Messages().back(), "Cannot fit a seq onto itself") << item;
    }
}

} // namespace
} // namespace ormex
