// Ribbons through the recording back end: section placement, the line ribbon's spline
// lines, the solid ribbon's bands and caps (joins, arrowheads, run ends, breaks, hidden
// residues), face colours and the POV-Ray text of a band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../align/ss_fixture.h"
#include "render/ribbon_draw.h"
#include "render/ribbon_output.h"
#include "render/ribbon_shapes.h"
#include "settings/colors.h"
#include "view_fixture.h"

namespace ormex::viewtest {
namespace {

using sstest::Torsions;

constexpr Torsions kHelix{-57, -47, 180};
constexpr Torsions kStrand{-120, 130, 180};

class RibbonTest : public ViewTest {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        red = Color2Index(RGBColor{65535, 0, 0});
    }
    // A chain of n residues of the given classes ('H' helix, 'E' strand, '-' coil), every
    // residue showing its ribbon in red.
    void Chain(const std::string &classes) {
        std::vector<Torsions> t;
        for (char c : classes)
            t.push_back(c == 'H' ? kHelix : kStrand);
        if (PDB[0].groups) DestroyLayer(0);
        sstest::BuildChain(0, t);
        LayerRecord &L = PDB[0];
        L.flags |= kLayerRibbon;
        for (u32 i = 0; i < L.nbGroups; ++i) {
            GroupRecord *g = L.groups[i];
            g->flags |= kGroupRibbon;
            if (classes[i] == 'H') g->flags |= kGroupHelix;
            if (classes[i] == 'E') g->flags |= kGroupStrand;
            g->ribbonColor = red;
        }
    }
    std::vector<RecordedCall> Pieces(RibbonPiece p) const {
        std::vector<RecordedCall> out;
        for (const auto &c : rec.calls)
            if (c.kind == RecordKind::Triangle && c.piece == p) out.push_back(c);
        return out;
    }
    size_t Bands() const { return Pieces(RibbonPiece::Band).size() / 20; }
    size_t StartCaps() const { return Pieces(RibbonPiece::StartCap).size() / 10; }
    size_t EndCaps() const { return Pieces(RibbonPiece::EndCap).size() / 10; }
    // Every point recorded (triangles and lines) lies within `limit` of the origin.
    bool AllWithin(f64 limit) const {
        for (const auto &c : rec.calls) {
            const f64 *ps[3] = {c.p1, c.p2, c.p3};
            for (const f64 *p : ps)
                if (!(std::fabs(p[0]) < limit && std::fabs(p[1]) < limit &&
                      std::fabs(p[2]) < limit))
                    return false;
        }
        return true;
    }
    u32 red = 0;
};

// ------------------------------------------------------------------ sections

TEST(RibbonSections, RotateAroundAxisPlacesTheScaledTemplate) {
    const f64 a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 0, -1};
    RibbonShape s;
    rotateAroundAxis(a, b, &s, c, 0, 2, 0.5);
    const f64 want[12][3] = {{0, 0.25, 0},      {-0.65, 0.25, 0}, {-1, 0.25, 0},    {-1, -0.25, 0},
                             {-0.65, -0.25, 0}, {0, -0.25, 0},    {0.65, -0.25, 0}, {1, -0.25, 0},
                             {1, 0.25, 0},      {0.65, 0.25, 0},  {0, 0, 0},        {-1, 0, 0}};
    for (int k = 0; k < 12; ++k)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.points[k][i], want[k][i]) << k << "," << i;
    EXPECT_EQ(s.inNormals[10][0], 0);
    EXPECT_EQ(s.inNormals[10][1], 0);
    EXPECT_EQ(s.inNormals[10][2], 1);
    EXPECT_EQ(s.outNormals[10][0], -1);
    EXPECT_EQ(s.outNormals[10][1], -0.5);
    EXPECT_EQ(s.outNormals[10][2], -1);
}

TEST(RibbonSections, KindsScalesAndNormals) {
    const f64 a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 0, -1};
    RibbonShape round, rev, seven, big;
    rotateAroundAxis(a, b, &round, c, 2, 2, 0.5);
    EXPECT_EQ(round.points[11][0], -2); // the round template's axis point is twice as far
    rotateAroundAxis(a, b, &rev, c, 3, 2, 0.5);
    rotateAroundAxis(a, b, &seven, c, 7, 2, 0.5);
    for (int k = 0; k < 12; ++k)
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(seven.points[k][i], rev.points[k][i]);
            EXPECT_EQ(seven.inNormals[k][i], rev.inNormals[k][i]);
        }
    // The tunnel's point 1 is (-0.325, -0.25): x by the width, y by the thickness only; the
    // normals are turned, not scaled.
    rotateAroundAxis(a, b, &big, c, 1, 4, 3);
    EXPECT_DOUBLE_EQ(big.points[1][0], -0.325 * 4);
    EXPECT_DOUBLE_EQ(big.points[1][1], 0.25 * 3);
    const f64 *n = big.inNormals[1];
    EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 1e-9);
}

TEST(RibbonSections, ComputeNormalStaysFiniteForCollinearPoints) {
    const struct {
        f64 a[3], b[3], c[3];
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}}, // plain
        {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}},  // collinear
        {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}},  // a = b
        {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}},  // all three equal
    };
    for (const auto &t : cases) {
        f64 out[3];
        ComputeNormal(out, t.a, t.b, t.c, 2.0);
        const f64 d[3] = {out[0] - t.a[0], out[1] - t.a[1], out[2] - t.a[2]};
        for (f64 v : out)
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 2.0, 1e-9);
        const f64 u[3] = {t.b[0] - t.a[0], t.b[1] - t.a[1], t.b[2] - t.a[2]};
        EXPECT_NEAR(d[0] * u[0] + d[1] * u[1] + d[2] * u[2], 0.0, 1e-9)
            << "at right angles to b - a";
    }
    f64 out[3];
    const f64 a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 0, -1};
    ComputeNormal(out, a, b, c, 1.0);
    EXPECT_EQ(out[1], -1); // (c - a) x (b - a)
    RibbonShape s;
    rotateAroundAxis(a, b, &s, b, 0, 2, 0.5); // c on the axis: still a finite section
    for (const auto &p : s.points)
        for (f64 v : p)
            EXPECT_TRUE(std::isfinite(v));
}

// ------------------------------------------------------------------ line ribbon

TEST_F(RibbonTest, OneGroupDrawsNothingAndTwoBondedGroupsOneSpan) {
    Chain("-");
    DrawSplines(0);
    EXPECT_EQ(rec.calls.size(), 0u);
    Chain("--");
    DrawSplines(0);
    // Five lines of three segments, the first group's span only; no link.
    EXPECT_EQ(rec.Count(RecordKind::Line), 5u * 3u);
}

TEST_F(RibbonTest, LineCountsStepsAndLinks) {
    Chain("HHHHHH");
    DrawSplines(0);
    // Spans of groups 0..4 (the line ribbon stops at the last group): 5 x 5 lines x 3
    // steps, and a link per line between consecutive spans.
    EXPECT_EQ(rec.Count(RecordKind::Line), 5u * 5u * 3u + 4u * 5u);
    rec.Clear();
    Ribbons_Prefs->pathSubdivision = 2;
    Ribbons_Prefs->strandCount = 1;
    DrawSplines(0);
    EXPECT_EQ(rec.Count(RecordKind::Line), 5u * 6u + 4u);
    for (const auto &c : rec.calls)
        EXPECT_EQ(c.colour, red);
}

TEST_F(RibbonTest, LinesWhileMovingAndAnEditedLineCount) {
    Chain("EEEE");
    Ribbons_Prefs->strandCount = 5;
    Ribbons_Prefs->strandCountMoving = 0;
    gGLRotationInProgress = 1;
    DrawSplines(0);
    EXPECT_EQ(rec.Count(RecordKind::Line), 0u);
    gGLRotationInProgress = 0;
    // A count beyond the room of 21 lines (a preferences file edited by hand) draws 21.
    Ribbons_Prefs->strandCount = 40;
    DrawSplines(0);
    EXPECT_EQ(rec.Count(RecordKind::Line), 3u * 21u * 3u + 2u * 21u);
}

TEST_F(RibbonTest, AChainBreakStartsAFreshRunWithoutALink) {
    Chain("EEEEEEE");
    PDB[0].groups[3]->flags &= ~static_cast<u32>(kGroupBondedNext);
    PDB[0].groups[4]->flags &= ~static_cast<u32>(kGroupBondedPrev);
    Ribbons_Prefs->strandCount = 1;
    DrawSplines(0);
    // Run 0..3: spans 0, 1, 2 and 3 (towards C and O of 3); run 4..6: spans 4 and 5.
    // Links inside runs only: 3 + 1.
    EXPECT_EQ(rec.Count(RecordKind::Line), 6u * 3u + 4u);
    // The second run starts at N of group 4 (its first frame moved onto N).
    const f64 *n4 = PDB[0].groups[4]->coords()[0];
    const auto lines = rec.Of(RecordKind::Line);
    const RecordedCall &first = lines[4 * 3 + 3];
    EXPECT_NEAR(first.p1[0], n4[0], 1e-3);
    EXPECT_NEAR(first.p1[1], n4[1], 1e-3);
    EXPECT_NEAR(first.p1[2], n4[2], 1e-3);
}

TEST_F(RibbonTest, AnUndefinedAtomBreaksTheRibbonInsteadOfSendingItAway) {
    for (int slot : {1, 3}) { // CA, then O
        Chain("HHHHHHHHHH");
        f64 *p = PDB[0].groups[5]->coords()[slot];
        p[0] = p[1] = p[2] = kUndefinedCoord;
        DrawSplines(0);
        EXPECT_GT(rec.Count(RecordKind::Line), 0u);
        EXPECT_TRUE(AllWithin(100)) << slot;
        rec.Clear();
        DrawRibbon(0);
        EXPECT_GT(Bands(), 0u);
        EXPECT_TRUE(AllWithin(100)) << slot;
        // Two parts, each with its start cap and the start cap of its end's extension.
        EXPECT_EQ(StartCaps(), 4u);
        rec.Clear();
    }
}

// ------------------------------------------------------------------ solid ribbon

TEST_F(RibbonTest, ASingleRunOfCoil) {
    Chain("------");
    DrawRibbon(0);
    // Groups 0..4 are swept (the last group's span gives way to the run's end): 3 bands
    // each and 4 joins; a start cap; at the end an end cap, the 1.5 A tube piece and its
    // two caps.
    EXPECT_EQ(Bands(), 5u * 3u + 4u + 1u);
    EXPECT_EQ(StartCaps(), 2u);
    EXPECT_EQ(EndCaps(), 2u);
    for (const auto &c : rec.Of(RecordKind::Triangle))
        EXPECT_EQ(c.ribbonClass, kRibbonCoil);
    // The start cap sits at N of the first residue.
    const f64 *n0 = PDB[0].groups[0]->coords()[0];
    const RecordedCall cap = Pieces(RibbonPiece::StartCap)[0];
    EXPECT_NEAR(cap.p1[0], n0[0], 1e-3);
    EXPECT_NEAR(cap.p1[1], n0[1], 1e-3);
    EXPECT_NEAR(cap.p1[2], n0[2], 1e-3);
}

// Width of a cap: the largest distance of its outline points from its centre.
f64 CapRadius(const std::vector<RecordedCall> &cap, size_t first) {
    f64 r = 0;
    for (size_t t = first; t < first + 10; ++t)
        r = std::max(r, Dist(cap[t].p1, cap[t].p2));
    return r;
}

TEST_F(RibbonTest, StrandToCoilEndsInAnArrowHeadOf175Percent) {
    Chain("EEEE------");
    DrawRibbon(0);
    // The strand's last residue (3) leaves out its last step and caps the body where the
    // head begins; the head's back is a start cap on a section 175 % wide.
    const auto starts = Pieces(RibbonPiece::StartCap);
    ASSERT_EQ(starts.size() / 10, 3u); // run start, back of the head, run end extension
    EXPECT_NEAR(CapRadius(starts, 10), std::hypot(3.5 / 2, 0.5 / 2), 1e-3);
    EXPECT_EQ(starts[10].ribbonClass, kRibbonStrand);
    EXPECT_EQ(Bands(), 9u * 3u - 1u + 8u + 1u);
    rec.Clear();
    Ribbons_Prefs->strandArrow = 0;
    DrawRibbon(0);
    EXPECT_EQ(StartCaps(), 2u);
    EXPECT_EQ(Bands(), 9u * 3u + 8u + 1u);
}

TEST_F(RibbonTest, AStrandAtTheEndOfAChainEndsInAPointedHead) {
    Ribbons_Prefs->strandArrow = 1;
    RibbonShape s;
    const f64 a[3] = {5, 1, 2}, b[3] = {6, 1, 2}, c[3] = {5, 1, 3};
    rotateAroundAxis(a, b, &s, c, 0, 2.0, 0.5);
    FinishPrevGroup(&s, kRibbonStrand);
    // The base: the section scaled by 1.75 on both axes (3.5 x 0.875); the tip 0.5 x 0.125,
    // 1.5 A further on, forwards (away from c).
    EXPECT_NEAR(Dist(s.points[2], s.points[7]), std::hypot(3.5, 0.875), 1e-9);
    const auto ends = Pieces(RibbonPiece::EndCap);
    ASSERT_EQ(ends.size(), 10u);
    const f64 *tipCentre = ends[0].p1;
    EXPECT_NEAR(Dist(tipCentre, a), 1.5, 1e-9);
    EXPECT_NEAR(tipCentre[2], a[2] - 1.5, 1e-9);
    f64 r = 0;
    for (const auto &t : ends)
        r = std::max(r, Dist(t.p1, t.p2));
    EXPECT_NEAR(r, std::hypot(0.25, 0.0625), 1e-9);
}

TEST_F(RibbonTest, AChainBreakCapsBothSides) {
    Chain("HHHHHHHHHHHH");
    PDB[0].groups[5]->flags &= ~static_cast<u32>(kGroupBondedNext);
    PDB[0].groups[6]->flags &= ~static_cast<u32>(kGroupBondedPrev);
    DrawRibbon(0);
    EXPECT_EQ(StartCaps(), 4u); // two runs, each with its start and its end extension
    EXPECT_EQ(EndCaps(), 4u);
}

TEST_F(RibbonTest, AHiddenResidueInsideAHelixCutsTheRibbon) {
    Chain("HHHHHHHHHHHH");
    PDB[0].groups[6]->flags &= ~static_cast<u32>(kGroupRibbon);
    DrawRibbon(0);
    // Before it: an end cap before the hidden group, then a join into its first section
    // with a cap there; after it: a fresh start cap. At the end the run's end.
    EXPECT_EQ(StartCaps(), 2u + 1u);
    EXPECT_EQ(EndCaps(), 2u + 2u);
}

TEST_F(RibbonTest, TheLastGroupsFlagsAreLeftAsTheyWere) {
    Chain("EEEEE");
    GroupRecord *last = PDB[0].groups[4];
    last->flags |= kGroupBondedNext; // as a loader may leave it
    const u32 before = last->flags;
    DrawRibbon(0);
    EXPECT_EQ(last->flags, before);
    Chain("E");
    const u32 one = PDB[0].groups[0]->flags;
    DrawRibbon(0); // one group: nothing drawn, an early way out
    EXPECT_EQ(PDB[0].groups[0]->flags, one);
}

TEST_F(RibbonTest, HelixBandsHaveGreySidesAndTheGroupColourElsewhere) {
    Chain("HHHHHH");
    DrawRibbon(0);
    size_t grey = 0, redFaces = 0;
    for (const auto &t : Pieces(RibbonPiece::Band)) {
        if (t.ribbonClass != kRibbonHelix) continue;
        if (std::fabs(t.rgb[0] - 52428 / 65535.f) < 1e-6 && std::fabs(t.rgb[1] - t.rgb[0]) < 1e-6)
            ++grey;
        else if (t.rgb[0] > 0.99f && t.rgb[1] < 0.01f && t.rgb[2] < 0.01f)
            ++redFaces;
    }
    // Faces 3 and 8 (four triangles of twenty) are the sides.
    EXPECT_GT(grey, 0u);
    EXPECT_EQ(grey * 4, redFaces);
    for (const auto &t : Pieces(RibbonPiece::StartCap))
        EXPECT_NEAR(t.rgb[0], 52428 / 65535.f, 1e-6);
}

TEST_F(RibbonTest, OnlyDrawingBackEndsGetTriangles) {
    Chain("HHHH");
    for (i16 type : {kRenderDensityFit, kRenderTriangles, kRenderNone}) {
        RenderType = type;
        DrawRibbon(0);
        DrawSplines(0);
    }
    EXPECT_EQ(rec.calls.size(), 0u);
}

TEST_F(RibbonTest, TheWalkDrawsTheSolidOrTheLineRibbon) {
    Chain("HHHHHH");
    Render_Molec(0);
    EXPECT_GT(Bands(), 0u);
    EXPECT_EQ(rec.Count(RecordKind::Line), 0u);
    rec.Clear();
    Ribbons_Prefs->solidRibbon = 0;
    Render_Molec(0);
    EXPECT_EQ(Bands(), 0u);
    EXPECT_GT(rec.Count(RecordKind::Line), 0u);
}

// A labelled residue drawn as ribbon: its label is drawn at its CA after the ribbon (over
// it), once, whether the residue itself is drawn (res ticked: its backbone lies inside the
// ribbon) or not (ribbon alone); without the ribbon, the residue's drawer draws it.
TEST_F(RibbonTest, TheLabelOfARibbonResidueIsDrawnAtItsCaAfterTheRibbon) {
    gLabelDisplayKind = 1;
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "residue and ribbon" : "ribbon alone");
        Chain("HHHHHH");
        GroupRecord *g = PDB[0].groups[2];
        g->flags |= kGroupLabelShown;
        if (shown)
            g->flags |= kGroupShown;
        else
            g->flags &= ~static_cast<u32>(kGroupShown);
        rec.Clear();
        Render_Molec(0);
        const auto texts = Of(RecordKind::Text);
        ASSERT_EQ(texts.size(), 1u);
        const f64 *ca = g->coords()[1];
        EXPECT_TRUE(Near3(texts[0].p1, ca[0], ca[1], ca[2]));
        char want[32];
        ResidueLabelText(g, gLabelType, want);
        EXPECT_EQ(texts[0].text, want);
        // Nothing of the ribbon is drawn after the label.
        EXPECT_EQ(rec.calls.back().kind, RecordKind::Text);
        EXPECT_GT(Bands(), 0u);
        // The ribbon switched off: the residue's own drawer labels it (when it is drawn).
        PDB[0].flags &= ~static_cast<u32>(kLayerRibbon);
        rec.Clear();
        Render_Molec(0);
        EXPECT_EQ(Of(RecordKind::Text).size(), shown ? 1u : 0u);
    }
    // Atom labels instead of residue labels: no residue label over the ribbon.
    gLabelDisplayKind = 2;
    Chain("HHHHHH");
    GroupRecord *g = PDB[0].groups[2];
    g->flags |= kGroupLabelShown;
    g->flags &= ~static_cast<u32>(kGroupShown);
    rec.Clear();
    Render_Molec(0);
    EXPECT_EQ(Of(RecordKind::Text).size(), 0u);
}

// Twenty triangles, less those that enclose no area as written (the ray tracer drops them
// with a warning): this band's sections meet in one edge, which flattens one of them.
TEST(RibbonPov, ABandIsTwentyTrianglesLessTheFlatOnes) {
    RibbonShape a, b;
    const f64 p[3] = {1, 2, 2.5}, q[3] = {2, 2, 2.5}, r[3] = {1, 2, 3.5}, s[3] = {1, 2, 1.5};
    rotateAroundAxis(p, q, &a, r, 0, 2, 0.5);
    rotateAroundAxis(s, q, &b, p, 0, 2, 0.5);
    TopTexture[0] = 1, TopTexture[1] = 0.5, TopTexture[2] = 0;
    SideTexture[0] = SideTexture[1] = SideTexture[2] = 0.8;
    BottomTexture[0] = BottomTexture[1] = BottomTexture[2] = 0;
    const std::string band = PovBandText(a, b);
    EXPECT_EQ(std::count(band.begin(), band.end(), '\n'), 19) << band;
    EXPECT_EQ(band.rfind("smooth_triangle {<1.000,1.750,-2.500>", 0), 0u) << band.substr(0, 80);
    EXPECT_NE(
        band.find(
            "texture{pigment{ colour red 1.00 green 0.50 blue 0.00} finish{ RIBBON_FINISH }}}\n"),
        std::string::npos);
    const std::string cap = PovCapText(a, 1);
    EXPECT_EQ(std::count(cap.begin(), cap.end(), '\n'), 10);
    EXPECT_EQ(cap.rfind("smooth_triangle {<1.000,2.000,-2.500>", 0), 0u) << cap.substr(0, 80);
    EXPECT_EQ(cap.find("green 0.50"), std::string::npos);
}

} // namespace
} // namespace ormex::viewtest
