// Every example of the shipped help texts (all the .hlp files) is script text that the
// interpreter accepts: each statement written on a line of the script help parses (in a
// branch that is not taken, where patterns and argument counts are still checked), and each
// whole script of the help texts runs, offline, on the bundled example entry (1ubi), and
// does what the help says it does: the script of blocks prints what its comments say, the
// example draws ribbons coloured by secondary structure with the lysines drawn whole (the
// drawing walk, recorded, draws their side chains).
#include <string>
#include <vector>

#include "help_texts.h"
#include "model/records.h"
#include "render/colour.h"
#include "render/load_document.h"
#include "render/scene.h"
#include "render/walk.h"
#include "render/walk_record.h"
#include "script_fixture.h"

namespace ormex {
namespace {

using namespace help_texts;

using HelpExamplesTest = ScriptTest;

TEST_F(HelpExamplesTest, EveryStatementOfTheHelpParses) {
    const Examples e = Split(HelpLines());
    ASSERT_FALSE(e.statements.empty()) << "the help was not found";
    for (const std::string &s : e.statements) {
        headless::ResetHeadless();
        EXPECT_EQ(RunBody("if (0 > 1) {\n" + s + "\n}"), 0) << s << "\n" << Alerts();
    }
    // The forms the help once showed and the language does not have.
    for (const char *bad : {"show ribbon of all;", "hide res, sidechain of all;",
                            "$s = select all;", "select chain \"A\" & res \"C\";"}) {
        headless::ResetHeadless();
        EXPECT_EQ(RunBody(std::string("if (0 > 1) {\n") + bad + "\n}"), 1) << bad;
        for (const std::string &s : e.statements)
            EXPECT_NE(s, bad);
    }
}

TEST_F(HelpExamplesTest, TheScriptOfBlocksAndJumpsRunsAsTheHelpSays) {
    const std::vector<std::string> scripts = AllScripts();
    ASSERT_EQ(scripts.size(), 2u);
    // The messages go to the standard output instead of alerts.
    std::string script = scripts[0];
    script.insert(script.find('\n') + 1, "print on stdout;\n");
    EXPECT_EQ(Run(script), 0) << Alerts();
    EXPECT_EQ(Out(), "2 or less\nin mysub\n2\nThank you for using ormex.\n");
}

// The example as written, on the bundled example entry opened first (as the help says):
// every group drawn as ribbon, helices red and strands yellow; only the seven lysines drawn
// as residues, each whole: the recorded walk draws N, CA, C, O and CB to NZ of each, nothing
// else.
TEST_F(HelpExamplesTest, TheExampleScriptShowsRibbonsAndTheLysinesWhole) {
    const std::vector<std::string> scripts = AllScripts();
    ASSERT_EQ(scripts.size(), 2u);
    const std::string script = scripts[1];
    EXPECT_EQ(script.find("open"), std::string::npos) << "the example downloads again";
    ASSERT_EQ(LoadDocument(DataDir() + "/examples/1ubi.pdb.gz", LoadOptions{}).layers,
              std::vector<i16>{0});
    EXPECT_EQ(Run(script), 0) << Alerts();
    ASSERT_EQ(nbLayer, 0);
    const u32 red = Color2Index(RGBColor{65535, 0, 0});
    const u32 yellow = Color2Index(RGBColor{65535, 65535, 0});
    u32 lysines = 0, helices = 0, strands = 0;
    for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
        const GroupRecord &G = *PDB[0].groups[g];
        EXPECT_TRUE(G.flags & kGroupRibbon) << g;
        const bool lysine = std::string(G.name).substr(0, 3) == "LYS";
        lysines += lysine;
        EXPECT_EQ((G.flags & kGroupShown) != 0, lysine) << g << " " << G.name;
        EXPECT_EQ((G.flags & kGroupSideChainShown) != 0, lysine) << g << " " << G.name;
        if (G.flags & kGroupHelix) {
            ++helices;
            EXPECT_EQ(G.ribbonColor, red) << g;
        } else if (G.flags & kGroupStrand) {
            ++strands;
            EXPECT_EQ(G.ribbonColor, yellow) << g;
        }
    }
    EXPECT_EQ(lysines, 7u); // 1ubi has seven lysines
    EXPECT_GT(helices, 0u);
    EXPECT_GT(strands, 0u);
    RenderRecorder rec;
    gRenderRecorder = &rec;
    const i16 type = RenderType;
    RenderType = kRenderRecord;
    Render_Molec(0);
    RenderType = type;
    gRenderRecorder = nullptr;
    EXPECT_EQ(rec.Count(RecordKind::Atom), 7u * 9u) << "N, CA, C, O, CB, CG, CD, CE, NZ each";
    EXPECT_GT(rec.Count(RecordKind::Triangle), 0u) << "no solid ribbon";
}

} // namespace
} // namespace ormex
