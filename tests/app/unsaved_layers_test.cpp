// Layers with unsaved changes: what counts as a change, the question before File > Close,
// Close All and Quit (Save / Don't Save / Cancel, and each road that cancels it), the
// digests kept in step when layers are removed, and the copy a quit signal keeps.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/events.h"
#include "app/opening.h"
#include "app/startup.h"
#include "app/unsaved_layers.h"
#include "app/windows.h"
#include "app_fixtures.h"
#include "core/alerts.h"
#include "core/frame_state.h"
#include "model/layers.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/graphic_window.h"
#include "settings/settings.h"
#include "test_paths.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;

constexpr i16 kUnsavedQuestion = 198;

class UnsavedLayersTest : public FolderMenuTest {
  protected:
    UnsavedLayersTest() : FolderMenuTest("unsaved") {}
    void SetUp() override {
        FolderMenuTest::SetUp();
        headless::SetMessageStream(nullptr);
        gAskAboutUnsavedLayers = true;
        gLoadPdbAlert = 0; // no load log window: File > Close acts on the current layer
    }
    void TearDown() override {
        ClearQuitSignal();
        FolderMenuTest::TearDown();
    }
    // Opens the ubiquitin fixture as a new layer; answers its index.
    i16 Open() {
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
        EXPECT_EQ(OpenDocumentFile(path, 1), 0u);
        return nbLayer;
    }
    // Moves the first atom of the layer by one angstrom along x.
    static void Edit(i16 layer) { PDB[layer].groups[0]->coords()[0][0] += 1.0; }
    // File > Close with the 3D view in front: closes the current layer.
    void CloseCurrent(i16 layer) {
        ASSERT_NE(GraphicWind.window, nullptr);
        SelectWindow(GraphicWind.window);
        currentControlLayer = layer;
        gEvent.modifiers = 0;
        DoFileMenu(kFileClose);
    }
};

TEST_F(UnsavedLayersTest, AChangeIsAMovedOrRenamedAtomOrARenumberedGroupNotAColour) {
    const i16 l = Open();
    ASSERT_EQ(l, 0);
    EXPECT_FALSE(LayerHasUnsavedChanges(l)) << "as read from its file";
    PDB[l].groups[3]->sideColor += 1;
    PDB[l].flags ^= kLayerMarked;
    EXPECT_FALSE(LayerHasUnsavedChanges(l)) << "colours and flags are not the structure";
    Edit(l);
    EXPECT_TRUE(LayerHasUnsavedChanges(l));
    PDB[l].groups[0]->coords()[0][0] -= 1.0 - 1e-9;
    EXPECT_FALSE(LayerHasUnsavedChanges(l)) << "moved back where it was, to a file's precision";
    PDB[l].groups[0]->coords()[0][1] += 0.002;
    EXPECT_TRUE(LayerHasUnsavedChanges(l)) << "a move a file shows";
    PDB[l].groups[0]->coords()[0][1] -= 0.002;
    std::memcpy(PDB[l].atoms[2][1].name, " XX ", 5);
    EXPECT_TRUE(LayerHasUnsavedChanges(l));
    NoteLayerSaved(l);
    EXPECT_FALSE(LayerHasUnsavedChanges(l));
    PDB[l].groups[5]->resNum[0] = '9';
    EXPECT_TRUE(LayerHasUnsavedChanges(l));
}

// File > Close of a changed layer: each answer and each road that cancels.
TEST_F(UnsavedLayersTest, CloseAsksAndOnlyCancelKeepsTheLayer) {
    enum Road { kCancel, kEscapeOrCloseBox, kDontSave, kSave, kSaveChooserCancelled };
    for (Road road : {kCancel, kEscapeOrCloseBox, kDontSave, kSave, kSaveChooserCancelled}) {
        DisposeAll();
        const i16 l = Open();
        ASSERT_EQ(l, 0);
        Edit(l);
        const f64 movedX = PDB[l].groups[0]->coords()[0][0];
        const std::string saved = dir_ + "/saved" + std::to_string(road) + ".pdb";
        switch (road) {
        case kCancel:
            headless::AnswerAlert(3, kUnsavedQuestion);
            break;
        case kEscapeOrCloseBox:
            headless::AnswerAlertCancel(kUnsavedQuestion);
            break;
        case kDontSave:
            headless::AnswerAlert(2, kUnsavedQuestion);
            break;
        case kSave:
            headless::AnswerAlert(1, kUnsavedQuestion);
            headless::AnswerSaveFile(saved);
            break;
        case kSaveChooserCancelled:
            headless::AnswerAlert(1, kUnsavedQuestion);
            headless::AnswerSaveFile("");
            break;
        }
        CloseCurrent(l);
        const bool kept =
            road == kCancel || road == kEscapeOrCloseBox || road == kSaveChooserCancelled;
        EXPECT_EQ(nbLayer, kept ? 0 : -1) << road;
        EXPECT_TRUE(headless::PendingAnswers().empty()) << road;
        EXPECT_TRUE(headless::Failures().empty()) << road;
        if (kept) {
            EXPECT_DOUBLE_EQ(PDB[0].groups[0]->coords()[0][0], movedX) << road;
        }
        if (road == kSave) {
            // The file holds the moved atom: read it back and compare.
            ASSERT_TRUE(fs::exists(saved));
            ASSERT_EQ(OpenDocumentFile(saved, 1), 0u);
            EXPECT_NEAR(PDB[nbLayer].groups[0]->coords()[0][0], movedX, 1e-3);
            EXPECT_FALSE(LayerHasUnsavedChanges(nbLayer));
        }
    }
}

// The question is read over a full-screen hardware-stereo view as every alert is: the view is
// blanked before it and its picture put back after it (a Cancel keeps the program there).
int gBlanks = 0, gRefreshes = 0;
TEST_F(UnsavedLayersTest, InHardwareStereoTheQuestionBlanksTheViewAndPutsItBack) {
    const i16 l = Open();
    Edit(l);
    void (*blank)() = gBlankGraphicWindHook;
    void (*refresh)() = gRefreshGraphicWindHook;
    gBlankGraphicWindHook = [] { ++gBlanks; };
    gRefreshGraphicWindHook = [] { ++gRefreshes; };
    for (const i16 kind : {0, 1}) {
        gStereoDisplay = 1;
        gStereoType = kind;
        gBlanks = gRefreshes = 0;
        headless::AnswerAlert(3, kUnsavedQuestion);
        EXPECT_FALSE(ConfirmClosingLayers({l}, CloseVerb::kClose)) << kind;
        EXPECT_EQ(gBlanks, kind) << kind;
        EXPECT_EQ(gRefreshes, kind) << kind;
    }
    gStereoDisplay = 0;
    gStereoType = 0;
    gBlankGraphicWindHook = blank;
    gRefreshGraphicWindHook = refresh;
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(UnsavedLayersTest, NothingIsAskedForAnUnchangedLayerOrWhenAskingIsOff) {
    Open();
    CloseCurrent(0);
    EXPECT_EQ(nbLayer, -1);
    EXPECT_TRUE(headless::Failures().empty()) << "no question was asked";

    gAskAboutUnsavedLayers = false; // a headless run: closed as before, without a question
    Edit(Open());
    CloseCurrent(0);
    EXPECT_EQ(nbLayer, -1);
    EXPECT_TRUE(headless::Failures().empty());
}

// The digests follow the layers when an earlier one is removed, so the question names the
// layer that changed and never an unchanged one.
TEST_F(UnsavedLayersTest, RemovingALayerKeepsTheOthersStateInStep) {
    Open();
    Open();
    Open();
    ASSERT_EQ(nbLayer, 2);
    Edit(2);
    CloseCurrent(0); // unchanged: no question
    ASSERT_EQ(nbLayer, 1);
    EXPECT_FALSE(LayerHasUnsavedChanges(0));
    EXPECT_TRUE(LayerHasUnsavedChanges(1));
    EXPECT_TRUE(headless::Failures().empty());
}

// Close All, the close box of the 3D view and Quit ask once for every changed layer; Cancel keeps
// the program running.
TEST_F(UnsavedLayersTest, CloseAllTheCloseBoxAndQuitAskOnceAndCancelKeepsEverything) {
    Open();
    Open();
    Edit(0);
    Edit(1);
    headless::AnswerAlert(3, kUnsavedQuestion);
    DoFileMenu(15);
    EXPECT_EQ(nbLayer, 1);
    headless::AnswerAlertCancel(kUnsavedQuestion);
    DoCloseBox(GraphicWind.window);
    EXPECT_EQ(nbLayer, 1) << "the close box of the 3D view";
    EXPECT_NE(GraphicWind.window, nullptr);
    headless::AnswerAlertCancel(kUnsavedQuestion);
    QuitEvent();
    EXPECT_EQ(gTheEnd, 0) << "Quit cancelled";
    EXPECT_EQ(nbLayer, 1);
    headless::AnswerAlert(2, kUnsavedQuestion);
    QuitEvent();
    EXPECT_NE(gTheEnd, 0);
    EXPECT_EQ(nbLayer, -1);
    EXPECT_TRUE(headless::PendingAnswers().empty());
    bool named = false;
    for (const std::string &m : headless::Messages())
        named = named || m.find("2 layers have changes that are not saved (\"1ubi\", \"1ubi\")") !=
                             std::string::npos;
    EXPECT_TRUE(named);
}

// A quit signal asks nothing: the changed layer is written into the user's "recovered"
// folder and the program quits; an unchanged layer is not written.
TEST_F(UnsavedLayersTest, AQuitSignalKeepsTheChangedLayersAndQuits) {
    InstallQuitSignalHandlers();
    Open();
    Open();
    Edit(1);
    const f64 movedX = PDB[1].groups[0]->coords()[0][0];
    std::raise(SIGTERM);
    QuitEvent();
    ClearQuitSignal();
    EXPECT_NE(gTheEnd, 0);
    EXPECT_EQ(nbLayer, -1);
    std::vector<fs::path> kept;
    for (const auto &e : fs::directory_iterator(dir_ + "/recovered"))
        kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].filename().string().rfind("1ubi-recovered-", 0), 0u);
    EXPECT_EQ(kept[0].extension(), ".pdb");
    gTheEnd = 0;
    ASSERT_EQ(OpenDocumentFile(kept[0].string(), 1), 0u);
    EXPECT_NEAR(PDB[0].groups[0]->coords()[0][0], movedX, 1e-3);
}

} // namespace
} // namespace ormex
