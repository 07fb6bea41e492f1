// The picture items of the menus on the headless back end: a stereo image asked while the
// display is in stereo is refused before any question; Edit > Copy without the view in front
// copies residues; the ray-tracer dialog and the Display menu's render with a stand-in ray
// tracer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/menu_commands.h"
#include "app/menus.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "dialogs/pov_dialog.h"
#include "frame_fixture.h"
#include "model/layers.h"
#include "modelling/residue_transfer.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "side_windows_fixture.h"

namespace ormex {
namespace {

class ImageCommandsTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        ClearMenuCommands();
        RegisterFrameMenuCommands();
        nbLayer = 0;
        ResetLayerInfos(0);
        headless::SetMessageStream(nullptr);
    }
    static void Choose(i16 menu, i16 item) {
        const MenuCommand *c = FindMenuCommand(menu, item);
        ASSERT_NE(c, nullptr) << menu << " " << item;
        c->handler(static_cast<u16>(item));
    }
};

TEST_F(ImageCommandsTest, AStereoImageInStereoDisplayIsRefusedBeforeTheSaveQuestion) {
    gStereoDisplay = 1;
    Choose(kMenuSave, 16);
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(headless::Messages()[0],
              "Paradoxically, you must revert to mono display before saving a stereo image...");
    // A mono image goes on to the save question (cancelled here).
    headless::AnswerSaveFile("");
    Choose(kMenuSave, 15);
    EXPECT_TRUE(headless::PendingAnswers().empty());
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(ImageCommandsTest, CopyIsOfferedOnlyWithTheGraphicWindow) {
    const MenuCommand *copy = FindMenuCommand(kMenuEdit, 5);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->enabled, nullptr);
    EXPECT_FALSE(copy->enabled(kMenuEdit, 5)); // no graphic window
}

// Without the 3D view in front, Copy copies the selected residues of the current layer: their
// one-letter kinds go on the clipboard, and they are the copy that Paste > Residues pastes.
TEST_F(ImageCommandsTest, CopyWithoutTheViewInFrontCopiesTheSelectedResidues) {
    MakeTestLayer(0, 5);
    PDB[0].groups[1]->flags |= kGroupSelected;
    PDB[0].groups[3]->flags |= kGroupSelected;
    PDB[0].groups[3]->kind = 'G';
    currentControlLayer = 0;
    Choose(kMenuEdit, 5);
    EXPECT_EQ(GetClipboardText(), "AG");
    EXPECT_EQ(copyFromLayer, 0);
    EXPECT_TRUE(headless::Failures().empty());
}

using Step = headless::DialogStep;

class PovDialogTest : public ImageCommandsTest {
  protected:
    void SetUp() override {
        ImageCommandsTest::SetUp();
        char tmpl[] = "/tmp/ormex-povdlg-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::filesystem::create_directories(dir_ / "usrstuff");
        std::filesystem::create_directories(dir_ / "temp");
        SetFolderPath(kFolderUsrStuff, (dir_ / "usrstuff").c_str());
        gUsrStuffParID = kFolderUsrStuff;
        SetFolderPath(kFolderTemp, (dir_ / "temp").c_str());
        gTempParID = kFolderTemp;
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        ImageCommandsTest::TearDown();
    }
    std::filesystem::path dir_;
};

TEST_F(PovDialogTest, TheNameGetsItsExtensionAndStaysInUsrstuff) {
    const struct {
        const char *typed, *stored;
    } cases[] = {{"my scene.txt", "my scene.pov"},
                 {"plain", "plain.pov"},
                 {"../../elsewhere/evil.pov", "evil.pov"},
                 {"", "scene.pov"}};
    for (const auto &c : cases) {
        headless::AnswerDialog(kPovRenderDialog,
                               {Step::SetText(kPovNameItem, c.typed),
                                Step::SetText(kPovWidthItem, "320"),
                                Step::SetText(kPovHeightItem, "200"), Step::Hit(kPovAntialiasItem),
                                Step::Hit(kPovSaveItem)});
        gPovSgiAntialias = 0;
        EXPECT_EQ(DoSGIPovDlg(), kPovSaveItem);
        EXPECT_STREQ(gPovSgiFilename, c.stored);
        EXPECT_EQ(std::string(gPathAndFilename), (dir_ / "usrstuff" / c.stored).string());
        EXPECT_EQ(gPovSgiWidth, 320);
        EXPECT_EQ(gPovSgiHeight, 200);
        EXPECT_EQ(gPovSgiAntialias, 1);
    }
    // Cancel stores nothing.
    headless::AnswerDialog(kPovRenderDialog, {Step::SetText(kPovWidthItem, "10"), Step::Hit(2)});
    EXPECT_EQ(DoSGIPovDlg(), 2);
    EXPECT_EQ(gPovSgiWidth, 320);
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(PovDialogTest, RenderWithPovWritesTheSceneInUsrstuffRunsTheRayTracerAndOpensThePicture) {
    const std::filesystem::path fake = dir_ / "povray";
    std::ofstream(fake) << "#!/bin/sh\nhead -c 40 scene.pov > " << (dir_ / "seen.txt")
                        << "\nprintf png > scene.png\n";
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    std::snprintf(gPovRayProgram, sizeof gPovRayProgram, "%s", fake.c_str());
    std::snprintf(PDB[0].name, sizeof PDB[0].name, "1ubi.pdb");
    headless::AnswerDialog(kPovRenderDialog, {Step::Hit(kPovRenderItem)});
    Choose(kMenuDisplay, 22);
    EXPECT_STREQ(gPovSgiFilename, "1ubi.pov"); // the layer's name, extension replaced
    EXPECT_TRUE(std::filesystem::exists(dir_ / "usrstuff" / "1ubi.pov"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "usrstuff" / "1ubi.inc"));
    std::ifstream seen(dir_ / "seen.txt");
    std::string first;
    std::getline(seen, first);
    EXPECT_EQ(first.rfind("// POV-Ray ray tracer scene file", 0), 0u);
    EXPECT_EQ(MegaPOVsyntax, 0);
    ASSERT_EQ(headless::OpenedInDesktop().size(), 1u);
    EXPECT_EQ(std::filesystem::path(headless::OpenedInDesktop()[0]).filename(), "scene.png");
    EXPECT_TRUE(headless::Failures().empty());

    // Save only: the scene is written, nothing is run.
    std::filesystem::remove(dir_ / "seen.txt");
    headless::AnswerDialog(kPovRenderDialog,
                           {Step::SetText(kPovNameItem, "only"), Step::Hit(kPovSaveItem)});
    Choose(kMenuDisplay, 22);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "usrstuff" / "only.pov"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "seen.txt"));
}

} // namespace
} // namespace ormex
