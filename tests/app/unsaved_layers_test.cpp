// Layers with unsaved changes: what counts as a change, the question before File > Close,
// Close All and Quit (Save / Don't Save / Cancel, and each road that cancels it), the
// digests kept in step when layers are removed, and the copy a quit signal keeps.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ctime>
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
#include "other_users_link.h"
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

// The user folder (dir_, which holds usrstuff) as an ordinary user's home: a run as root keeps
// the changed layer in a recovered folder it makes there, and the folder and the copy are
// that user's, so that the user's own runs can open, replace and remove them.
TEST_F(UnsavedLayersTest, ARunAsRootKeepsTheLayerInTheHomeOwnersRecoveredFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "a home of another user is made by root only";
    using testing::kLinkOwner;
    for (const std::string &f : {dir_, dir_ + "/usrstuff"}) {
        ASSERT_EQ(chown(f.c_str(), kLinkOwner, kLinkOwner), 0);
    }
    InstallQuitSignalHandlers();
    Edit(Open());
    std::raise(SIGTERM);
    QuitEvent();
    EXPECT_NE(gTheEnd, 0);
    struct stat folder {};
    ASSERT_EQ(lstat((dir_ + "/recovered").c_str(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_uid, kLinkOwner);
    EXPECT_EQ(folder.st_gid, kLinkOwner);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    int kept = 0;
    for (const auto &e : fs::directory_iterator(dir_ + "/recovered")) {
        struct stat st {};
        ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << e.path();
        EXPECT_EQ(st.st_uid, kLinkOwner) << e.path();
        EXPECT_EQ(st.st_gid, kLinkOwner) << e.path();
        EXPECT_EQ(e.path().filename().string().rfind("1ubi-recovered-", 0), 0u) << e.path();
        ++kept;
    }
    EXPECT_EQ(kept, 1) << "the copy alone, no staging file left";
}

// The recovered folder as the home owner's link to a folder of root's: a run as root follows
// no such link, keeps nothing there (nor anywhere else) and says which layer and why.
TEST_F(UnsavedLayersTest, ARunAsRootKeepsNothingThroughTheHomeOwnersLink) {
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user is made by root only";
    const fs::path roots = dir_ + "/roots", link = dir_ + "/recovered";
    testing::MakeFolderBehindOthersLink(roots, "root.txt", "root's own\n", link);
    InstallQuitSignalHandlers();
    Edit(Open());
    std::raise(SIGTERM);
    ::testing::internal::CaptureStderr();
    QuitEvent();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(gTheEnd, 0);
    EXPECT_TRUE(fs::is_symlink(link));
    std::vector<std::string> inRoots;
    for (const auto &e : fs::directory_iterator(roots))
        inRoots.push_back(e.path().filename().string());
    EXPECT_EQ(inRoots, std::vector<std::string>{"root.txt"});
    EXPECT_NE(said.find("ormex: the unsaved layer \"1ubi\" was not kept: " + link.string() +
                        ": it is reached through the link " + link.string() +
                        ", which is not the running user's own"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("was kept in"), std::string::npos) << said;
}

// A name the copy would take that something already has is never written through nor
// replaced: a link there (one that leads nowhere yet above all) stays a link, the file it
// names is not made, and the copy takes the next free name.
TEST_F(UnsavedLayersTest, AQuitSignalNeverWritesThroughALinkAtTheCopysName) {
    const fs::path recovered = dir_ + "/recovered", outside = dir_ + "/outside";
    fs::create_directories(recovered);
    fs::create_directories(outside);
    // The copy's name carries the time to the second: every second the quit may take.
    const std::time_t now = std::time(nullptr);
    std::vector<fs::path> links;
    for (std::time_t t = now - 1; t <= now + 30; ++t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
        const std::string name = std::string("1ubi-recovered-") + stamp + ".pdb";
        fs::create_symlink(outside / name, recovered / name);
        links.push_back(recovered / name);
    }
    InstallQuitSignalHandlers();
    Edit(Open());
    std::raise(SIGTERM);
    QuitEvent();
    EXPECT_NE(gTheEnd, 0);
    EXPECT_TRUE(fs::is_empty(outside)) << "a file was made through a link";
    int copies = 0;
    for (const auto &e : fs::directory_iterator(recovered)) {
        if (e.is_symlink()) continue;
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(e.is_regular_file()) << name;
        EXPECT_EQ(name.substr(name.size() - 6), "-2.pdb") << name;
        ++copies;
    }
    EXPECT_EQ(copies, 1);
    for (const fs::path &l : links)
        EXPECT_TRUE(fs::is_symlink(l)) << l;
}

} // namespace
} // namespace ormex
