// An answer a pick tool keeps in the strip when it ends ("HET group has no connections", the
// bond-rotation tool picked on a lone ion) goes with the layers it was about: closing layers
// leaves pick mode, which empties the answer, so the strip of the next layers loaded and
// fitted does not show it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/window_records.h"
#include "dialogs/rms_dialog.h"
#include "measure/pick.h"
#include "model/records.h"
#include "whole_program_fixture.h"

namespace ormex {
namespace {

constexpr u16 kBondRotationTool = 8;
constexpr char kRefusal[] = "HET group has no connections";
constexpr char kIdlePrompt[] = "        Move All";

class KeptAnswerTest : public WholeProgramTest {
  protected:
    KeptAnswerTest() : WholeProgramTest("kept_answer") {}

    // File > Open PDB File... with the fixture chosen in the file dialog.
    static void OpenByMenu(const char *name) {
        headless::AnswerOpenFile(std::string(ORMEX_FIXTURES) + "/pdb/" + name);
        UpdateMenus();
        Choose(kMenuFile, 1);
        RunQueuedEvents();
    }
    // The cadmium ion of 1a5z_A: a hetero group without bonds.
    static u16 Cadmium(i16 l) {
        for (u16 g = 0; g < PDB[l].nbGroups; ++g) {
            const GroupRecord &G = *PDB[l].groups[g];
            if (G.kind == kKindHetero && std::strncmp(G.name, " CD", 3) == 0) return g;
        }
        return kNone16;
    }
    // The bond-rotation tool started and given the ion of layer l: it refuses, ends and
    // keeps its answer.
    static void RotationRefusedOnTheIon(i16 l) {
        const u16 ion = Cadmium(l);
        ASSERT_NE(ion, kNone16);
        RunPickTool(kBondRotationTool, false);
        ASSERT_EQ(gWait4AtomSelectionFunc, kBondRotationTool);
        const f64 *p = PDB[l].groups[ion]->coords()[0];
        gPickAtom[gWait4AtomSelection] = PickRecord{l, p[0], p[1], p[2], ion, 0};
        RunPickTool(kBondRotationTool, false);
        ASSERT_EQ(gWait4AtomSelectionFunc, kNoPick) << "the tool ends";
        ASSERT_STREQ(gAnswerString, kRefusal);
    }
};

// The user's road: the refusal, File > Close All Layers, two files opened, Fit > Magic Fit.
TEST_F(KeptAnswerTest, ClosingEveryLayerTakesTheAnswerAwayForTheLayersThatFollow) {
    OpenByMenu("1a5z_A.pdb.gz");
    OpenByMenu("1ubi.pdb.gz");
    RotationRefusedOnTheIon(0);

    UpdateMenus();
    Choose(kMenuFile, 15); // Close All Layers
    RunQueuedEvents();
    ASSERT_EQ(nbLayer, -1);
    EXPECT_STREQ(gAnswerString, "") << "after Close All Layers";
    EXPECT_STREQ(gCommunicationString, kIdlePrompt);

    OpenByMenu("1a5z_A.pdb.gz");
    OpenByMenu("1a5z_A.pdb.gz");
    ASSERT_EQ(nbLayer, 1);
    EXPECT_STREQ(gAnswerString, "") << "after the new loads";
    EXPECT_STREQ(gCommunicationString, kIdlePrompt);

    currentControlLayer = 1;
    headless::AnswerDialog(kRMSDialog, {headless::DialogStep::Hit(1)});
    UpdateMenus();
    Choose(kMenuFit, 7); // Magic Fit
    RunQueuedEvents();
    ASSERT_TRUE(headless::Failures().empty()) << headless::Failures().front();
    EXPECT_STREQ(gAnswerString, "") << "after Magic Fit";
}

// Forward delete in the 3D view removes the current layer of two: that too leaves pick mode,
// and the answer does not outlive the layer.
TEST_F(KeptAnswerTest, RemovingOneLayerTakesTheAnswerAway) {
    OpenByMenu("1a5z_A.pdb.gz");
    OpenByMenu("1ubi.pdb.gz");
    RotationRefusedOnTheIon(0);
    currentControlLayer = 1;
    SelectWindow(GraphicWind.window);
    headless::QueueKey(static_cast<char>(kDeleteCharCode));
    RunQueuedEvents();
    ASSERT_EQ(nbLayer, 0);
    EXPECT_STREQ(gAnswerString, "");
    EXPECT_STREQ(gCommunicationString, kIdlePrompt);
}

} // namespace
} // namespace ormex
