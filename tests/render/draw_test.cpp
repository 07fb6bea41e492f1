// The residue, nucleotide, hetero-group and hydrogen drawers, H-bonds, dots and point
// clouds, checked through the recording back end.
#include <map>

#include "model/hbond.h"
#include "model/layer_parts.h"
#include "modelling/scores.h"
#include "modelling/tools_state.h"
#include "settings/colors.h"
#include "view_fixture.h"

namespace ormex::viewtest {
namespace {

using DrawTest = ViewTest;

// A residue of the given kind with template-sized slots: backbone on a line, side chain
// atoms spread out (only distinctness matters to the drawers).
GroupRecord *AddResidue(i16 layer, u8 kind, const char *name, f64 x,
                        u32 flags = kGroupShown | kGroupSideChainShown) {
    // A negative result means there is no template for the code, so the residue gets its four
    // backbone slots and nothing more. With a template the side chain is added: 'G' gives 4 + 0
    // slots, 'A' gives 4 + 1.
    const int t = FindTemplateByCode(static_cast<char>(kind));
    const u16 slots = static_cast<u16>(4 + (t >= 0 ? aaName[t].nbSideChain : 0));
    GroupRecord *g = ViewTest::AddSimple(layer, kind, slots, x, flags);
    std::snprintf(g->name, sizeof g->name, "%s", name);
    LayerRecord &L = PDB[layer];
    // AddSimple appends the group, so its index is the new count less one. This must be read after
    // that call.
    const u16 gi = static_cast<u16>(L.nbGroups - 1);
    // Atomic numbers in slot order N, CA, C, O. The drawers split a bond between different
    // elements into two halves, so these values decide how many bond calls are recorded.
    const u16 els[4] = {7, 6, 6, 8};
    for (u16 s = 0; s < 4; ++s)
        L.atoms[gi][s].element = els[s];
    for (u16 s = 4; s < slots && t >= 0; ++s) {
        // The element letter is read from index 4 of the template's atom string. Any letter other
        // than N, O or S is taken as carbon.
        const char e = aaName[t].atoms[s - 4][4];
        L.atoms[gi][s].element = e == 'N' ? 7 : e == 'O' ? 8 : e == 'S' ? 16 : 6;
    }
    return g;
}

// Sums the isCA marks of the recorded calls, which tells alpha carbons from other carbon balls
// without comparing coordinates.
int CountCA(const std::vector<RecordedCall> &atoms) {
    int n = 0;
    for (const auto &a : atoms)
        n += a.isCA;
    return n;
}

TEST_F(DrawTest, CATraceJoinsNeighboursByHalves) {
    NewLayer(0, kLayerVisible | kLayerCATrace);
    GroupRecord *a = AddResidue(0, 'G', "GLY", 0);
    GroupRecord *b = AddResidue(0, 'G', "GLY", 4);
    // The link has to be flagged on both residues, because each one draws only its own half: the
    // first from its CA forwards, the second from the midpoint to its own CA.
    a->flags |= kGroupBondedNext;
    b->flags |= kGroupBondedPrev;
    Render_Molec(0);
    const auto bonds = Of(RecordKind::Bond);
    ASSERT_EQ(bonds.size(), 2u);
    // CA(a) = (0.1, 0.3, 0), CA(b) = (4.1, 0.3, 0): each draws up to the midpoint.
    EXPECT_TRUE(Near3(bonds[0].p1, 0.1, 0.3, 0) && Near3(bonds[0].p2, 2.1, 0.3, 0));
    EXPECT_TRUE(Near3(bonds[1].p1, 2.1, 0.3, 0) && Near3(bonds[1].p2, 4.1, 0.3, 0));
    EXPECT_EQ(CountCA(Of(RecordKind::Atom)), 2);
}

TEST_F(DrawTest, CATraceStopsAtTerminalPseudoGroups) {
    NewLayer(0, kLayerVisible | kLayerCATrace);
    GroupRecord *a = AddResidue(0, 'G', "GLY", 0);
    GroupRecord *oxt = AddSimple(0, 'X', 1, 4, kGroupOXT);
    // The first residue still claims a next neighbour, so it is the kGroupOXT flag on the
    // following group that must suppress the half bond.
    a->flags |= kGroupBondedNext;
    (void)oxt;
    Render_Molec(0);
    EXPECT_TRUE(Of(RecordKind::Bond).empty());
}

TEST_F(DrawTest, FirstResidueAndResidueOwningHHTDrawNoPreviousHalf) {
    NewLayer(0);
    GroupRecord *a = AddResidue(0, 'G', "GLY", 0);
    GroupRecord *b = AddResidue(0, 'G', "GLY", 4);
    a->flags |= kGroupBondedNext;
    b->flags |= kGroupBondedPrev | kGroupOwnsHHT;
    Render_Molec(0);
    // a: C half towards b plus its own 5 backbone bonds; b: its own 5 only.
    EXPECT_EQ(Of(RecordKind::Bond).size(), 11u);
    rec.Clear();
    b->flags &= ~static_cast<u32>(kGroupOwnsHHT);
    Render_Molec(0);
    // With the flag cleared, the second residue adds the nitrogen's half of the peptide bond, so
    // the count goes from 11 to 12.
    EXPECT_EQ(Of(RecordKind::Bond).size(), 12u);
}

// Slots 4, 5 and 6 of proline are CB, CG and CD. Closing the ring joins CD back to the backbone N,
// so the side-chain drawer emits that nitrogen a second time, after the backbone has already drawn
// it.
TEST_F(DrawTest, ProlineDrawsItsNitrogenTwiceAndClosesTheRing) {
    NewLayer(0);
    GroupRecord *p = AddResidue(0, 'P', "PRO", 0);
    Render_Molec(0);
    const f64 *n = p->coords()[0];
    int nAtoms = 0;
    for (const auto &a : Of(RecordKind::Atom))
        nAtoms += Near3(a.p1, n[0], n[1], n[2]);
    EXPECT_EQ(nAtoms, 2);
    const f64 *cd = p->coords()[6];
    bool cdHalf = false, nHalf = false;
    for (const auto &b : Of(RecordKind::Bond)) {
        const f64 mid[3] = {(cd[0] + n[0]) / 2, (cd[1] + n[1]) / 2, (cd[2] + n[2]) / 2};
        // A matching half counts only if it carries the element of the atom it starts from: carbon
        // on the CD side, nitrogen on the N side.
        if (Near3(b.p1, cd[0], cd[1], cd[2]) && Near3(b.p2, mid[0], mid[1], mid[2]))
            cdHalf = b.atomSymbol == 6;
        if (Near3(b.p1, n[0], n[1], n[2]) && Near3(b.p2, mid[0], mid[1], mid[2]))
            nHalf = b.atomSymbol == 7;
    }
    EXPECT_TRUE(cdHalf);
    EXPECT_TRUE(nHalf);
}

// Bond counts are written as same-element bonds, one call each, plus two calls per mixed bond. The
// backbone's 5 are N-CA in two halves, CA-C whole and C=O in two halves. Arginine has CA-CB, CB-CG
// and CG-CD whole, then four C-N bonds in halves, so 3 + 4 * 2 = 11. Proline's fourth atom is its
// repeated nitrogen.
TEST_F(DrawTest, SideChainBondCountsOfEveryResidue) {
    // Side-chain calls (atoms, bonds) after the backbone of 4 atoms and 5 bonds.
    const std::map<char, std::pair<int, int>> expected = {
        {'A', {1, 1}},     {'R', {7, 3 + 4 * 2}}, {'N', {4, 2 + 2 * 2}}, {'D', {4, 2 + 2 * 2}},
        {'C', {2, 1 + 2}}, {'Q', {5, 3 + 4}},     {'E', {5, 3 + 4}},     {'G', {0, 0}},
        {'H', {6, 3 + 8}}, {'I', {4, 4}},         {'L', {4, 4}},         {'K', {5, 4 + 2}},
        {'M', {4, 2 + 4}}, {'F', {7, 8}},         {'P', {4, 3 + 2}},     {'S', {2, 1 + 2}},
        {'T', {3, 2 + 2}}, {'W', {10, 10 + 4}},   {'Y', {8, 8 + 2}},     {'V', {3, 3}}};
    for (const auto &[code, counts] : expected) {
        // The reset also wipes what the fixture set up, so the colours, the drawing state and the
        // recording back end have to be restored before a layer is built. Each residue then starts
        // from the same state.
        ResetAllGlobals();
        InitIndexedColors();
        GL_init();
        RenderType = kRenderRecord;
        rec.Clear();
        NewLayer(0);
        const int t = FindTemplateByCode(code);
        ASSERT_GE(t, 0);
        // Three letters are copied and a terminating zero added, so the template's name need not
        // itself end after the third letter.
        char name[4] = {aaName[t].name[0], aaName[t].name[1], aaName[t].name[2], 0};
        AddResidue(0, static_cast<u8>(code), name, 0);
        Render_Molec(0);
        EXPECT_EQ(static_cast<int>(Of(RecordKind::Atom).size()), 4 + counts.first) << code;
        EXPECT_EQ(static_cast<int>(Of(RecordKind::Bond).size()), 5 + counts.second) << code;
    }
}

TEST_F(DrawTest, DisulfideDrawnOnceByTheLaterCysteine) {
    NewLayer(0);
    // Residues stand 5 A apart, which puts the cysteines at 5 and 40 about 175 A from each other.
    // No bond inside a residue or between neighbours comes near that length.
    for (int i = 0; i < 41; ++i)
        AddResidue(0, i == 5 || i == 40 ? 'C' : 'G', i == 5 || i == 40 ? "CYS" : "GLY", 5.0 * i);
    LayerRecord &L = PDB[0];
    // The link is stored on both cysteines, each naming the other as partner. A drawer that
    // followed it from both ends would draw the bridge twice.
    L.groups[5]->flags |= kGroupDisulfide;
    L.groups[5]->ssPartner = 40;
    L.groups[40]->flags |= kGroupDisulfide;
    L.groups[40]->ssPartner = 5;
    Render_Molec(0);
    int bridges = 0;
    for (const auto &b : Of(RecordKind::Bond)) {
        // Colour and length together pick out the bridge; the 50 A limit keeps out any short bond
        // that happens to share the colour.
        if (b.colour == gIndexColor[kColorDisulfide] && Dist(b.p1, b.p2) > 50) {
            ++bridges;
            // Slot 5 of a cysteine is its SG, after CB in slot 4. Starting from group 40 shows
            // that the higher index does the drawing.
            EXPECT_TRUE(Near3(b.p1, L.groups[40]->coords()[5][0], L.groups[40]->coords()[5][1], 0));
            EXPECT_EQ(b.atomSymbol, 16);
        }
    }
    EXPECT_EQ(bridges, 1);
}

TEST_F(DrawTest, ResidueOutsideTheSlabIsNotDrawnAtAll) {
    NewLayer(0);
    GroupRecord *g =
        AddResidue(0, 'A', "ALA", 0, kGroupShown | kGroupSideChainShown | kGroupLabelShown);
    slab = 1;
    slabMin = 5;
    slabMax = 10;
    g->coords()[4][2] = 7; // the CB inside the slab, the CA outside
    Render_Molec(0);
    // The list of calls must be empty, label included: the CA's depth decides for the whole
    // residue, and a CB at depth 7 within 5 to 10 cannot bring part of it back.
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(DrawTest, ResidueLabelTexts) {
    GroupRecord g{};
    std::snprintf(g.name, sizeof g.name, "ALA");
    // The number is left-justified in four columns, so "12" is stored with two trailing blanks.
    // The expected texts show that the label must not contain them.
    std::snprintf(g.resNum, sizeof g.resNum, "%-4d", 12);
    g.kind = 'A';
    const std::pair<i16, const char *> cases[] = {{0, "ALA12"},  {1, "ALA 12"}, {2, "Ala12"},
                                                  {3, "Ala 12"}, {4, "A12"},    {5, "A 12"},
                                                  {6, "12"},     {7, "A 12"},   {8, "A12"}};
    for (const auto &[type, text] : cases) {
        char out[32];
        ResidueLabelText(&g, type, out);
        EXPECT_STREQ(out, text) << type;
    }
    // A longer name shows its first four characters in the kinds that show the name.
    std::snprintf(g.name, sizeof g.name, "ABCDE");
    // Types 2 and 3 put only the second and third characters in lower case, so the D of "ABCD"
    // stays a capital. Type 4 uses the one-letter kind and is not affected by the long name.
    const std::pair<i16, const char *> longer[] = {
        {0, "ABCD12"}, {1, "ABCD 12"}, {2, "AbcD12"}, {3, "AbcD 12"}, {4, "A12"}};
    for (const auto &[type, text] : longer) {
        char out[32];
        ResidueLabelText(&g, type, out);
        EXPECT_STREQ(out, text) << type;
    }
}

TEST_F(DrawTest, ResidueLabelDrawnAtTheCAInTheLabelColour) {
    NewLayer(0);
    GroupRecord *g = AddResidue(0, 'A', "ALA", 0, kGroupShown | kGroupLabelShown);
    gLabelDisplayKind = 1;
    gLabelType = 2;
    // The three components differ, so finding 2000 in the green channel shows that the label took
    // this colour and not one belonging to the atoms.
    gLabelColor = RGBColor{1000, 2000, 3000};
    Render_Molec(0);
    const auto texts = Of(RecordKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Ala1");
    EXPECT_TRUE(Near3(texts[0].p1, g->coords()[1][0], g->coords()[1][1], g->coords()[1][2]));
    EXPECT_EQ(texts[0].textColour.green, 2000);
}

// ---- nucleotides

GroupRecord *AddNucleotide(i16 layer, u8 kind, u16 slots, f64 x,
                           u32 flags = kGroupShown | kGroupSideChainShown) {
    // Builds a nucleotide the way AddResidue builds an amino acid, except that the caller gives
    // the slot count, since the same base occurs with and without the ribose oxygen.
    GroupRecord *g = ViewTest::AddSimple(layer, kind, slots, x, flags);
    LayerRecord &L = PDB[layer];
    const u16 gi = static_cast<u16>(L.nbGroups - 1);
    // Elements of the 11 backbone slots: the phosphorus in slot 0, its oxygens, then the sugar.
    // O3' is slot 8, which the linkage test relies on. Later slots keep the element AddSimple gave
    // them.
    const u16 bb[11] = {15, 8, 8, 8, 6, 6, 8, 6, 8, 6, 6};
    for (u16 s = 0; s < 11 && s < slots; ++s)
        L.atoms[gi][s].element = bb[s];
    return g;
}

TEST_F(DrawTest, NucleotideBackboneAndBases) {
    struct Case {
        u8 kind;
        u16 slots;
        int atoms, bonds;
    };
    // Backbone: 11 atoms and 18 bonds (4 C-C, 7 mixed bonds as two halves); a ribose adds
    // its O2' atom and the two halves of C2'-O2'. Bases: carbons, nitrogens and oxygens;
    // carbon-carbon bonds plus two halves per mixed bond.
    const Case cases[] = {{'a', 21, 11 + 11, 18 + 2 + 20}, {'a', 22, 12 + 11, 20 + 2 + 20},
                          {'g', 22, 11 + 12, 18 + 2 + 22}, {'c', 19, 11 + 9, 18 + 2 + 14},
                          {'t', 20, 11 + 10, 18 + 3 + 14}, {'u', 20, 12 + 9, 20 + 2 + 14}};
    // Each case expects one ball more than it has slots, so one atom is drawn twice. Adenine's
    // bonds are 18 for the backbone, 2 halves to the base and 20 within it, where 2 C-C bonds and
    // 9 mixed ones give 2 + 18. Thymine's 3 includes its methyl bond.
    for (const Case &c : cases) {
        rec.Clear();
        DestroyLayer(0);
        NewLayer(0);
        AddNucleotide(0, c.kind, c.slots, 0);
        Render_Molec(0);
        EXPECT_EQ(static_cast<int>(Of(RecordKind::Atom).size()), c.atoms) << c.kind << c.slots;
        EXPECT_EQ(static_cast<int>(Of(RecordKind::Bond).size()), c.bonds) << c.kind << c.slots;
    }
}

TEST_F(DrawTest, NucleotideWithoutBaseFlagOrWhileSideChainsOffDrawsBackboneOnly) {
    NewLayer(0);
    AddNucleotide(0, 'a', 21, 0, kGroupShown);
    Render_Molec(0);
    EXPECT_EQ(Of(RecordKind::Atom).size(), 11u);
    rec.Clear();
    PDB[0].groups[0]->flags |= kGroupSideChainShown;
    // The group's flag now allows the base but the global switch forbids it. Either one alone is
    // enough to reduce the drawing to the 11 backbone atoms.
    gDrawSidechains = 0;
    Render_Molec(0);
    EXPECT_EQ(Of(RecordKind::Atom).size(), 11u);
}

TEST_F(DrawTest, NucleotideOutsideSlabAndPhosphorusColour) {
    NewLayer(0);
    GroupRecord *g = AddNucleotide(0, 'c', 19, 0);
    Render_Molec(0);
    bool phosphorus = false;
    for (const auto &a : Of(RecordKind::Atom))
        if (Near3(a.p1, g->coords()[0][0], g->coords()[0][1], 0))
            phosphorus = a.atomSymbol == 15 && a.colour == gIndexColor[kColorPhosphorus];
    EXPECT_TRUE(phosphorus);
    rec.Clear();
    // The nucleotide lies at z = 0, in front of or behind a slab of 1 to 2, so not even its
    // backbone may be recorded.
    slab = 1;
    slabMin = 1;
    slabMax = 2;
    Render_Molec(0);
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(DrawTest, PhosphodiesterLinkDrawnByHalves) {
    NewLayer(0);
    GroupRecord *a = AddNucleotide(0, 'c', 19, 0, kGroupShown);
    GroupRecord *b = AddNucleotide(0, 'c', 19, 10, kGroupShown);
    a->flags |= kGroupBondedNext;
    b->flags |= kGroupBondedPrev;
    Render_Molec(0);
    const f64 *o3 = a->coords()[8];
    const f64 *p = b->coords()[0];
    // The linkage runs from O3' of the first nucleotide to P of the second. Each half must end at
    // this midpoint and carry the element of its own end, 8 or 15.
    const f64 mid[3] = {(o3[0] + p[0]) / 2, (o3[1] + p[1]) / 2, 0};
    int halves = 0;
    for (const auto &c : Of(RecordKind::Bond)) {
        if (Near3(c.p1, o3[0], o3[1], 0) && Near3(c.p2, mid[0], mid[1], 0))
            halves += c.atomSymbol == 8;
        if (Near3(c.p1, mid[0], mid[1], 0) && Near3(c.p2, p[0], p[1], 0))
            halves += c.atomSymbol == 15;
    }
    EXPECT_EQ(halves, 2);
}

// ---- hetero groups

TEST_F(DrawTest, WaterIsABallInLineMode) {
    NewLayer(0);
    AddGroup(0, kKindHetero, "HOH", "1", {{" O  ", 8, 1, 2, 3}});
    gGLcomplexRendering = 0;
    Render_Molec(0);
    const auto atoms = Of(RecordKind::Atom);
    ASSERT_EQ(atoms.size(), 1u);
    // The ball is recorded as solid although line mode is on. The mode must be 0 again afterwards,
    // or groups drawn later would be solid too.
    EXPECT_EQ(atoms[0].solid, 1);
    EXPECT_EQ(gGLcomplexRendering, 0u);
}

TEST_F(DrawTest, MultipleBondLines) {
    struct Case {
        u16 order;
        u32 complex;
        int lines;
        f64 offset; // distance of each line from the bond axis
    };
    // Order 3 is drawn as two lines, set slightly wider than those of order 2. Order 4 is a single
    // line moved off the axis, and with complex rendering on a double bond is one line on the
    // axis.
    const Case cases[] = {
        {1, 0, 1, 0}, {2, 0, 2, 0.045}, {3, 0, 2, 0.055}, {4, 0, 1, 0.045}, {2, 1, 1, 0}};
    for (const Case &c : cases) {
        rec.Clear();
        DestroyLayer(0);
        NewLayer(0);
        // C1 - C2 along x, reference atom above (+y): the lines lie in the xy plane.
        GroupRecord *g =
            AddGroup(0, kKindHetero, "LIG", "1",
                     {{" C1 ", 6, 0, 0, 0}, {" C2 ", 6, 1.4, 0, 0}, {" C3 ", 6, 2, 1, 0}});
        // One shared colour for side chain and backbone makes each line a single call. With
        // element colours every line would be split into halves and the count would no longer
        // equal the number of lines.
        g->sideColor = g->backboneColor = Color2Index(RGBColor{0, 65535, 0});
        // Atom 0 is bonded to atom 1 of group 0. The last argument names atom 2 as the reference
        // that fixes the plane in which the lines are moved apart.
        AddBond(g, 0, 1, 0, c.order, 2);
        gGLcomplexRendering = c.complex;
        Render_Molec(0);
        const auto bonds = Of(RecordKind::Bond);
        ASSERT_EQ(static_cast<int>(bonds.size()), c.lines) << c.order;
        for (const auto &b : bonds) {
            EXPECT_NEAR(std::fabs(b.p1[1]), c.offset, 1e-12) << c.order;
            EXPECT_NEAR(b.p1[1], b.p2[1], 1e-12);
            if (c.order == 4) {
                EXPECT_LT(b.p1[1], 0) << "away from the reference atom";
            }
        }
        if (c.lines == 2) {
            // The two lines lie on opposite sides of the axis at equal distance, so their y values
            // cancel.
            EXPECT_NEAR(bonds[0].p1[1] + bonds[1].p1[1], 0, 1e-12);
        }
    }
}

TEST_F(DrawTest, MultipleBondWithoutAPlaneStillGetsTwoSeparateLines) {
    NewLayer(0);
    // The reference atom lies on the bond's line.
    GroupRecord *g =
        AddGroup(0, kKindHetero, "LIG", "1",
                 {{" C1 ", 6, 0, 0, 0}, {" C2 ", 6, 1.4, 0, 0}, {" C3 ", 6, 2.8, 0, 0}});
    AddBond(g, 0, 1, 0, 2, 2);
    Render_Molec(0);
    const auto bonds = Of(RecordKind::Bond);
    ASSERT_EQ(bonds.size(), 4u); // two lines, each as two halves by element
    for (const auto &b : bonds) {
        // Bond and reference direction are parallel here, so their cross product has zero length.
        // Dividing by that length would give values that are not finite.
        EXPECT_TRUE(std::isfinite(b.p1[0]) && std::isfinite(b.p1[1]) && std::isfinite(b.p1[2]));
        // With no plane given, the lines may be moved in any direction across the bond, so the
        // distance is measured over y and z together.
        const f64 off = std::hypot(b.p1[1], b.p1[2]);
        EXPECT_NEAR(off, 0.045, 1e-12);
    }
}

TEST_F(DrawTest, HeteroAtomsDrawnOnceInGroupColourOncePerBondByElement) {
    NewLayer(0);
    // A star: atom 0 bonded to 1, 2, 3.
    GroupRecord *g = AddGroup(
        0, kKindHetero, "LIG", "1",
        {{" C1 ", 6, 0, 0, 0}, {" O1 ", 8, 1, 0, 0}, {" N1 ", 7, 0, 1, 0}, {" C2 ", 6, 0, 0, 1}});
    for (u16 k = 1; k <= 3; ++k)
        AddBond(g, 0, k, 0);
    Render_Molec(0);
    EXPECT_EQ(Of(RecordKind::Atom).size(), 6u); // atom 0 three times, each partner once
    rec.Clear();
    // A group colour takes the drawer from balls and half bonds per bond end to whole bonds with
    // each atom drawn once: 6 balls become 4, and the 3 bonds are no longer split.
    g->sideColor = g->backboneColor = Color2Index(RGBColor{0, 65535, 0});
    Render_Molec(0);
    EXPECT_EQ(Of(RecordKind::Atom).size(), 4u);
    EXPECT_EQ(Of(RecordKind::Bond).size(), 3u);
}

TEST_F(DrawTest, DrawnAtomTableGrowsPast500Atoms) {
    NewLayer(0);
    GroupRecord *g = AddSimple(0, kKindHetero, 700, 0);
    for (u16 a = 0; a < 700; ++a)
        g->coords()[a][2] = a; // distinct positions
    g->sideColor = g->backboneColor = Color2Index(RGBColor{0, 65535, 0});
    // The 700 atoms form one chain of 699 bonds, so each inner atom belongs to two of them.
    // Without the record of atoms already drawn there would be 2 * 699 = 1398 balls.
    for (u16 a = 0; a + 1 < 700; ++a)
        AddBond(g, a, a + 1, 0);
    Render_Molec(0);
    EXPECT_EQ(Of(RecordKind::Atom).size(), 700u);
    EXPECT_EQ(Of(RecordKind::Bond).size(), 699u);
}

TEST_F(DrawTest, BondToAnotherGroupDrawsHalfWithoutThePartnersBall) {
    NewLayer(0);
    GroupRecord *a =
        AddGroup(0, kKindHetero, "LIG", "1", {{" C1 ", 6, 0, 0, 0}, {" C2 ", 6, 1, 0, 0}});
    AddGroup(0, kKindHetero, "ION", "2", {{"ZN  ", 30, 3, 0, 0}});
    AddBond(a, 0, 1, 0);
    // Atom 1 of the ligand is bonded to atom 0 of group 1, the zinc. They stand at x = 1 and x =
    // 3, so the partner's half must run from 3 to the midpoint 2.
    AddBond(a, 1, 0, 1);
    Render_Molec(0);
    int zincAtoms = 0;
    for (const auto &c : Of(RecordKind::Atom))
        zincAtoms += Near3(c.p1, 3, 0, 0);
    EXPECT_EQ(zincAtoms,
              1); // drawn by its own group (an unbonded one-atom group), not by the ligand
    bool partnerHalf = false;
    for (const auto &c : Of(RecordKind::Bond))
        partnerHalf |= Near3(c.p1, 3, 0, 0) && Near3(c.p2, 2, 0, 0);
    EXPECT_TRUE(partnerHalf);
}

TEST_F(DrawTest, FixedBondsOfAGroupUnderRotationAreDotted) {
    NewLayer(0);
    GroupRecord *g = AddGroup(0, kKindHetero, "LIG", "1",
                              {{" C1 ", 6, 0, 0, 0}, {" C2 ", 6, 1, 0, 0}, {" C3 ", 6, 2, 0, 0}});
    AddBond(g, 0, 1, 0);
    AddBond(g, 1, 2, 0);
    // Atom 0 stays and atoms 1 and 2 move. The bond 0-1 has a fixed end and is dotted, while 1-2
    // moves as a whole and stays plain. Each is recorded as two halves, at indices 0-1 and 2-3.
    u8 mask[3] = {0, 1, 1};
    gTorsion.layer = 0;
    gTorsion.group = 0;
    gTorsion.movingMask = mask;
    gTorsionInProgress = 1;
    gDottedPOV_HBond = 0;
    Render_Molec(0);
    gTorsionInProgress = 0;
    // The mask is a local array, so the global pointer must be cleared before the test ends or it
    // would dangle.
    gTorsion.movingMask = nullptr;
    const auto bonds = Of(RecordKind::Bond);
    ASSERT_EQ(bonds.size(), 4u);
    EXPECT_EQ(bonds[0].isHbond, 1);
    EXPECT_EQ(bonds[0].dotted, 1);
    EXPECT_EQ(bonds[2].isHbond, 0);
    // The dotted calls were recorded although this setting was 0 before the walk, so the drawer
    // changes it for a while and has to put it back.
    EXPECT_EQ(gDottedPOV_HBond, 0);
    EXPECT_EQ(isHbond, 0);
}

TEST_F(DrawTest, UnbondedHeteroStopsAtFirstAtomOutsideTheSlab) {
    NewLayer(0);
    AddGroup(0, kKindHetero, "IONS", "1",
             {{"NA  ", 11, 0, 0, 0}, {"NA  ", 11, 1, 0, 9}, {"NA  ", 11, 2, 0, 0}});
    slab = 1;
    slabMin = -1;
    slabMax = 1;
    Render_Molec(0);
    // The third ion lies inside the slab at z = 0 but is not drawn: the second, at z = 9, ends the
    // loop instead of being skipped.
    EXPECT_EQ(Of(RecordKind::Atom).size(), 1u);
}

TEST_F(DrawTest, CompoundLibraryLabelIsTheNameAlone) {
    NewLayer(0, kLayerVisible | kLayerCompoundLibrary);
    AddGroup(0, kKindHetero, "ASPIRIN", "1", {{" C1 ", 6, 0, 0, 0}},
             kGroupShown | kGroupLabelShown);
    gLabelDisplayKind = 1;
    Render_Molec(0);
    ASSERT_EQ(Of(RecordKind::Text).size(), 1u);
    EXPECT_EQ(Of(RecordKind::Text)[0].text, "ASPIRIN");
    rec.Clear();
    PDB[0].flags &= ~static_cast<u32>(kLayerCompoundLibrary);
    Render_Molec(0);
    ASSERT_EQ(Of(RecordKind::Text).size(), 1u);
    // Without the library flag the ordinary residue label applies: the name cut to four
    // characters, followed by the group's number 1.
    EXPECT_EQ(Of(RecordKind::Text)[0].text, "ASPI1");
}

TEST_F(DrawTest, HHTDrawnOnlyWithHydrogensShown) {
    NewLayer(0);
    AddGroup(0, 'X', "HHT", "1", {{" H1 ", 1, 0, 0, 0}}, kGroupShown | kGroupHHT);
    Render_Molec(0);
    EXPECT_TRUE(rec.calls.empty());
    // kGroupShown alone does not bring out this group; the layer must show hydrogens as well.
    PDB[0].flags |= kLayerShowHydrogens;
    Render_Molec(0);
    EXPECT_EQ(Of(RecordKind::Atom).size(), 1u);
}

// ---- hydrogens

void AddHydrogen(i16 layer, u16 group, u16 parent, f64 x, f64 y, f64 z) {
    LayerRecord &L = PDB[layer];
    // The array grows by one record per call and may move, so a pointer to an earlier hydrogen
    // must not be kept across calls. On a null pointer realloc acts as malloc, which covers the
    // first hydrogen.
    L.hydrogens = static_cast<HydrogenRecord *>(
        std::realloc(L.hydrogens, (L.nbHydrogens + 1u) * sizeof(HydrogenRecord)));
    HydrogenRecord h{};
    h.group = group;
    h.parentAtom = parent;
    h.x = x;
    h.y = y;
    h.z = z;
    L.hydrogens[L.nbHydrogens++] = h;
    // Capacity is kept equal to the count, so code that appends later sees that there is no spare
    // room.
    L.hydrogenCapacity = L.nbHydrogens;
}

TEST_F(DrawTest, HydrogensByElementAndInGroupColour) {
    NewLayer(0, kLayerVisible | kLayerShowHydrogens);
    GroupRecord *g = AddResidue(0, 'A', "ALA", 0, kGroupShown);
    AddHydrogen(0, 0, 0, -1, 0, 0); // on N
    AddHydrogen(0, 0, 4, 5, 5, 5);  // on CB: side chain hidden, not drawn
    gShowSidechainsWhenBackboneHidden = 0;
    // The hydrogen drawer is called directly, so the records hold no backbone and can be counted
    // exactly.
    Draw_H(0, 0);
    ASSERT_EQ(Of(RecordKind::Atom).size(), 1u);
    const auto bonds = Of(RecordKind::Bond);
    ASSERT_EQ(bonds.size(), 2u);
    EXPECT_EQ(bonds[0].atomSymbol, 1);
    EXPECT_EQ(bonds[0].colour, gIndexColor[kColorHydrogen]);
    EXPECT_EQ(bonds[1].atomSymbol, 7);
    rec.Clear();
    // The parent is the backbone N, so the backbone colour is the one that matters here. The two
    // halves by element become one whole bond ending at the nitrogen.
    g->backboneColor = Color2Index(RGBColor{0, 65535, 0});
    Draw_H(0, 0);
    ASSERT_EQ(Of(RecordKind::Bond).size(), 1u);
    EXPECT_TRUE(Near3(Of(RecordKind::Bond)[0].p2, g->coords()[0][0], g->coords()[0][1], 0));
}

// ---- H-bonds

void AddHbond(i16 layer, u16 dg, u16 da, u16 ag, u16 aa, u32 colour, f64 dist, u8 hydrogen = 0) {
    LayerRecord &L = PDB[layer];
    L.hbonds =
        static_cast<HBondRecord *>(std::realloc(L.hbonds, (L.nbHbonds + 1u) * sizeof(HBondRecord)));
    // The record holds both groups first and then both atoms, while the parameters come as donor
    // group and atom, then acceptor group and atom. Swapping the middle two values would still
    // compile and would link the wrong atoms.
    L.hbonds[L.nbHbonds++] = HBondRecord{dg, ag, da, aa, colour, 1, hydrogen, dist};
    L.hbondCapacity = L.nbHbonds;
}

TEST_F(DrawTest, HbondToHiddenSideChainAcceptorIsNotDrawn) {
    NewLayer(0, kLayerVisible | kLayerShowHbonds);
    AddResidue(0, 'S', "SER", 0, kGroupShown | kGroupSideChainShown);
    AddResidue(0, 'S', "SER", 5, kGroupShown);
    AddHbond(0, 0, 0, 1, 5, gIndexColor[kColorStrongHbond], 2.9); // acceptor OG of group 1
    AddHbond(0, 0, 0, 1, 3, gIndexColor[kColorStrongHbond], 2.9); // acceptor O of group 1
    gShowSidechainsWhenBackboneHidden = 0;
    DrawHbond(0);
    ASSERT_EQ(Of(RecordKind::Bond).size(), 1u);
    EXPECT_EQ(Of(RecordKind::Bond)[0].isHbond, 1);
    // The global mark is raised while H-bonds are drawn. Left at 1, it would make ordinary bonds
    // drawn afterwards be recorded as H-bonds.
    EXPECT_EQ(isHbond, 0);
}

TEST_F(DrawTest, HbondFromHiddenHydrogenStartsAtItsParentAndShowsItsDistance) {
    NewLayer(0, kLayerVisible | kLayerShowHbonds | kLayerShowHbondDistances);
    GroupRecord *d = AddResidue(0, 'G', "GLY", 0);
    AddResidue(0, 'G', "GLY", 5);
    // The layer flags do not include hydrogens, so this one is hidden. The line must start at the
    // donor N and not at (-1, -1, -1).
    AddHydrogen(0, 0, 0, -1, -1, -1);
    AddHbond(0, 0, 0, 1, 3, gIndexColor[kColorStrongHbond], 2.9, 1);
    gNbDecimals = 2;
    DrawHbond(0);
    ASSERT_EQ(Of(RecordKind::Bond).size(), 1u);
    EXPECT_TRUE(Near3(Of(RecordKind::Bond)[0].p1, d->coords()[0][0], d->coords()[0][1], 0));
    ASSERT_EQ(Of(RecordKind::Text).size(), 1u);
    EXPECT_EQ(Of(RecordKind::Text)[0].text, "2.90");
}

TEST_F(DrawTest, HbondsDrawnByTheWalkOnlyWhenTheLayerShowsThem) {
    NewLayer(0, kLayerVisible);
    AddResidue(0, 'G', "GLY", 0);
    AddResidue(0, 'G', "GLY", 5);
    AddHbond(0, 0, 0, 1, 3, gIndexColor[kColorWeakHbond], 3.1);
    Render_Molec(0);
    // The count without H-bonds serves as a baseline, so the test does not depend on how many
    // bonds two glycines have.
    size_t without = Of(RecordKind::Bond).size();
    rec.Clear();
    PDB[0].flags |= kLayerShowHbonds;
    Render_Molec(0);
    EXPECT_EQ(Of(RecordKind::Bond).size(), without + 1);
}

// ---- dots and points

TEST_F(DrawTest, DotSpacingTable) {
    // Higher densities give smaller angles, from 60 degrees at 1 down to 3 at 12. The values 0 and
    // 13 lie outside that range and fall back to the 36 degrees of density 3.
    const std::pair<i16, f64> cases[] = {{1, 60}, {2, 40}, {3, 36}, {4, 30},
                                         {5, 24}, {0, 36}, {12, 3}, {13, 36}};
    for (const auto &[d, a] : cases)
        EXPECT_EQ(DotAngleStep(d), a) << d;
}

TEST_F(DrawTest, VanDerWaalsDotsOfALoneAtom) {
    SetWindow();
    NewLayer(0, kLayerVisible | kLayerDots);
    AddGroup(0, kKindHetero, "XE", "1", {{"XE  ", 54, 0, 0, 0}}, kGroupShown | kGroupVdwDots);
    gDotDensity = 3; // 36 degrees: rings at -90, -54, -18, 18, 54, 90 with 1, 6, 10, 10, 6, 1 dots
    DrawDots(0);
    const auto dots = Of(RecordKind::Point);
    // Each ring's count matches the whole part of (360 / 36) * cos(latitude), plus one: at 54
    // degrees 5.88 gives 6, at 18 degrees 9.51 gives 10, and a pole gives 1. The sum is 1 + 6 + 10
    // + 10 + 6 + 1 = 34.
    EXPECT_EQ(dots.size(), 34u);
    const f64 centre[3] = {0, 0, 0};
    for (const auto &d : dots)
        EXPECT_NEAR(Dist(d.p1, centre), periodicTable[54].radius, 1e-5);
}

TEST_F(DrawTest, DotsOffScreenOrBuriedAreDropped) {
    SetWindow();
    NewLayer(0, kLayerVisible | kLayerDots);
    // Two overlapping atoms of one group: the dots of each inside the other disappear.
    AddGroup(0, kKindHetero, "O2", "1", {{" O1 ", 8, 0, 0, 0}, {" O2 ", 8, 1.0, 0, 0}},
             kGroupShown | kGroupVdwDots);
    AddGroup(0, kKindHetero, "FAR", "2", {{" O1 ", 8, 5000, 0, 0}}, kGroupShown | kGroupVdwDots);
    gDotDensity = 8;
    DrawDots(0);
    const f64 r = periodicTable[8].radius;
    const f64 a0[3] = {0, 0, 0}, a1[3] = {1, 0, 0};
    ASSERT_FALSE(Of(RecordKind::Point).empty());
    for (const auto &d : Of(RecordKind::Point)) {
        // The atom at x = 5000 projects outside the window, so none of its dots may appear among
        // the points.
        EXPECT_LT(d.p1[0], 100);
        EXPECT_GE(std::min(Dist(d.p1, a0), Dist(d.p1, a1)), r - 1e-9);
        EXPECT_TRUE(Dist(d.p1, a0) >= r - 1e-9 && Dist(d.p1, a1) >= r - 1e-9);
    }
}

TEST_F(DrawTest, AccessibleDotsOfALoneAtom) {
    SetWindow();
    NewLayer(0, kLayerVisible | kLayerAccessibleDots);
    AddGroup(0, kKindHetero, "XE", "1", {{"XE  ", 54, 0, 0, 0}}, kGroupAccessibleDots);
    AddGroup(0, kKindHetero, "XE", "2", {{"XE  ", 54, 9000, 0, 0}}, kGroupAccessibleDots);
    gSurfDotDensity = 4; // 30 degrees: 1 + 7 + 11 + 13 + 11 + 7 + 1 dots
    DrawQ3DAccessible(0);
    // The ray-tracer version knows no window: both atoms get their dots.
    EXPECT_EQ(Of(RecordKind::Point).size(), 2 * 51u);
    const f64 centre[3] = {0, 0, 0};
    EXPECT_NEAR(Dist(Of(RecordKind::Point)[0].p1, centre), periodicTable[54].radius + 1.4, 1e-5);
    rec.Clear();
    // The view's own version skips atoms projected outside the window, and the walk never
    // draws the dots while the view moves.
    Render_Molec(0);
    // Only the atom at the origin is left, as the one at x = 9000 is outside the window. Its group
    // has the accessible-dots flag but not kGroupShown, so the dots do not depend on the group
    // being shown.
    EXPECT_EQ(Of(RecordKind::Point).size(), 51u);
    rec.Clear();
    gGLRotationInProgress = 1;
    Render_Molec(0);
    EXPECT_TRUE(Of(RecordKind::Point).empty());
}

TEST_F(DrawTest, PointCloudColoursAndValueWindow) {
    NewLayer(0);
    GroupRecord *g = AddGroup(0, kKindHetero, "LIG", "1", {{" C1 ", 6, 0, 0, 0}},
                              kGroupShown | kGroupPointCloud);
    static GroupPointRecord pts[4] = {{1, 0, 0, 0.0f, 0, 0},
                                      {2, 0, 0, 0.001f, 0, 0},
                                      {3, 0, 0, -0.5f, 0, 0},
                                      {4, 0, 0, 0.7f, 0, 0}};
    // The group gets its own malloc block, because a pointer to the static array could never be
    // passed to free.
    g->points = static_cast<GroupPointRecord *>(std::malloc(sizeof pts));
    std::memcpy(g->points, pts, sizeof pts);
    g->pointCount = 4;
    DrawPoints(0, g, 0);
    const auto p = Of(RecordKind::Point);
    ASSERT_EQ(p.size(), 3u); // 0.7 lies outside [-0.5, 0.5]
    // Points are recorded in array order, so indices 0, 1 and 2 are the values 0, 0.001 and -0.5:
    // green for zero, nearly pure blue just above it and pure red at the lower limit.
    const RGBColor green = Index2Color(p[0].colour), blue = Index2Color(p[1].colour),
                   red = Index2Color(p[2].colour);
    EXPECT_EQ(green.green, 65535);
    EXPECT_EQ(green.red, 0);
    EXPECT_EQ(green.blue, 0);
    EXPECT_EQ(blue.blue, 65535);
    EXPECT_LT(blue.green, 2200);
    EXPECT_EQ(red.red, 65535);
    EXPECT_EQ(red.green, 0);
}

TEST_F(DrawTest, UserLabelsAndForceVectors) {
    NewLayer(0, kLayerVisible | kLayerForces);
    GroupRecord *g = AddResidue(0, 'G', "GLY", 0);
    LayerRecord &L = PDB[0];
    // calloc clears the record, so only the x of the second end and the text need setting; all
    // other coordinates are 0.
    L.userLabels = static_cast<UserLabelRecord *>(std::calloc(1, sizeof(UserLabelRecord)));
    L.nbUserLabels = 1;
    L.userLabels[0].p1[0] = 0;
    L.userLabels[0].p2[0] = 4;
    std::snprintf(L.userLabels[0].text, sizeof L.userLabels[0].text, "4.00");
    L.atoms[0][1].force[0] = 10000; // red, 0.75 A along x
    L.atoms[0][2].force[1] = 1000;  // blue-green
    Render_Molec(0);
    const auto dotted = Of(RecordKind::DottedLine);
    // One line for the user label, then one for each of the two atoms with a force, in atom order.
    // The label's line is recorded from its second end, x = 4, and its text sits at the midpoint,
    // x = 2.
    ASSERT_EQ(dotted.size(), 3u);
    EXPECT_EQ(dotted[0].colour, yellowIndex);
    EXPECT_TRUE(Near3(dotted[0].p1, 4, 0, 0));
    const auto texts = Of(RecordKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "4.00");
    EXPECT_TRUE(Near3(texts[0].p1, 2, 0, 0));
    const f64 *ca = g->coords()[1];
    // The force of 10000 along x must give a vector of 0.75 A that ends beside the CA, with y and
    // z unchanged.
    EXPECT_TRUE(Near3(dotted[1].p2, ca[0] + 0.75, ca[1], ca[2]));
    const RGBColor red = Index2Color(dotted[1].colour);
    EXPECT_EQ(red.red, 65535);
    EXPECT_EQ(red.blue, 0);
    const RGBColor bg = Index2Color(dotted[2].colour);
    EXPECT_EQ(bg.red, 0);
    EXPECT_GT(bg.green, 0);
    EXPECT_GT(bg.blue, 0);
}

TEST_F(DrawTest, AtomLabelsOfHiddenSideChainsLabelTheBackbone) {
    NewLayer(0, kLayerVisible | kLayerShowBackboneO);
    AddResidue(0, 'S', "SER", 0, kGroupShown | kGroupLabelShown);
    gLabelDisplayKind = 3;
    Render_Molec(0);
    std::vector<std::string> texts;
    for (const auto &t : Of(RecordKind::Text))
        texts.push_back(t.text);
    // Labels are element symbols in slot order, so the CA appears as a plain "C". Slots 4 and 5,
    // CB and OG, get none because the side chain is hidden.
    EXPECT_EQ(texts, (std::vector<std::string>{"N", "C", "C", "O"}));
}

} // namespace
} // namespace ormex::viewtest
