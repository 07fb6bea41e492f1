// Amino-acid drawers: the main chain (full backbone, CA trace, or an anchor CA for a side
// chain shown without its backbone), the residue label, the side chains from fixed bond
// lists and the disulfide bridges.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "model/records.h"
#include "render/colour.h"
#include "render/draw_atoms.h"
#include "render/primitives.h"
#include "render/scene.h"
#include "render/walk.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Draws one amino acid at a time: Draw_BackBone puts down the main chain and answers 1 when the
// caller must stop; otherwise the residue's drawer may add its side chain from slot lists. Those
// lists are written as atom names and resolved to slots; a name not found becomes -1, which SlotAt
// maps to an undefined point. Colour, element and CA mark reach the primitives through the globals
// theColorForFastLine, AtomSymbol and isCA, so they are set before the atom and bond calls.
// PreviousAGPtr, NextAGPtr, gWalkLayer and GroupsHdl must match the group being drawn. Residues
// shown as ribbon get their labels from DrawRibbonLabels.
constexpr int kN = 0, kCA = 1, kC = 2, kO = 3;

void Mid(const f64 *a, const f64 *b, f64 out[3]) {
    for (int k = 0; k < 3; ++k)
        out[k] = (a[k] + b[k]) * 0.5;
}

// A labelColor of 0 means the group has no label colour of its own, so index 0 cannot be picked
// for a single label.
RGBColor LabelColour(const GroupRecord *g) {
    return g->labelColor ? Index2Color(g->labelColor) : gLabelColor;
}

// Copies the eight bytes of resNum, adds the terminator the field need not have, and strips blanks
// at both ends: "  42    " becomes "42". A blank field gives an empty string.
void TrimmedNumber(const GroupRecord *g, char out[9]) {
    std::memcpy(out, g->resNum, 8);
    out[8] = 0;
    size_t n = std::strlen(out);
    while (n > 0 && out[n - 1] == ' ')
        out[--n] = 0;
    const char *s = out;
    while (*s == ' ')
        ++s;
    // The ranges overlap, hence memmove; the extra byte carries the terminator along.
    if (s != out) std::memmove(out, s, std::strlen(s) + 1);
}

// ---- side-chain bond lists
struct Hetero {
    const char *name;
    u16 element;
};
// The initializer lists do not own their elements, which live only as long as the expression that
// builds the spec. Resolve therefore copies what it needs into vectors; a spec must not be kept.
struct SideChainSpec {
    const char *residue;
    std::initializer_list<const char *> carbons;
    std::initializer_list<std::pair<const char *, const char *>> ccBonds;
    std::initializer_list<std::pair<const char *, const char *>> mixed; // carbon, heteroatom
    std::initializer_list<Hetero> heteros;
};

// Slot of an atom name of a residue template (N, CA, C, O are slots 0 to 3).
int SlotOf(const char *residue, const char *name) {
    if (!std::strcmp(name, "N")) return kN;
    if (!std::strcmp(name, "CA")) return kCA;
    if (!std::strcmp(name, "C")) return kC;
    if (!std::strcmp(name, "O")) return kO;
    const int t = FindTemplateByName(residue);
    if (t < 0) return -1;
    // Side-chain atom i of the template sits in slot 4 + i, behind the four main-chain slots.
    for (int i = 0; i < aaName[t].nbSideChain; ++i) {
        char trimmed[5] = {};
        int n = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = aaName[t].atoms[i][k];
            // At most four characters are copied into five zeroed bytes, so the result stays
            // terminated.
            if (c != ' ' && c != 0)
                trimmed[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // Template names are right-aligned in four columns ("1HH1" never occurs for heavy
        // atoms), so the trimmed name is the atom name.
        if (!std::strcmp(trimmed, name)) return 4 + i;
    }
    return -1;
}

// Slot numbers of one residue type, shared by all groups of that type. In mixed the carbon comes
// first and the heteroatom second; DrawSideChain relies on that order to colour the two halves.
struct ResolvedSideChain {
    std::vector<int> carbons;
    std::vector<std::pair<int, int>> cc;
    std::vector<std::pair<int, int>> mixed;
    std::vector<std::pair<int, u16>> heteros;
};

ResolvedSideChain Resolve(const SideChainSpec &s) {
    ResolvedSideChain r;
    for (const char *c : s.carbons)
        r.carbons.push_back(SlotOf(s.residue, c));
    for (auto &b : s.ccBonds)
        r.cc.emplace_back(SlotOf(s.residue, b.first), SlotOf(s.residue, b.second));
    for (auto &b : s.mixed)
        r.mixed.emplace_back(SlotOf(s.residue, b.first), SlotOf(s.residue, b.second));
    for (auto &h : s.heteros)
        r.heteros.emplace_back(SlotOf(s.residue, h.name), h.element);
    return r;
}

// Draws the carbons and the carbon ends of the mixed bonds first, then goes through the
// heteroatoms, each with its own colour and element. A heteroatom named in mixed must also be in
// heteros, or its half of the bond is left out.
void DrawSideChain(GroupRecord *g, const ResolvedSideChain &r) {
    theColorForFastLine = ColorOrEntry(g->sideColor, 0);
    AtomSymbol = 6;
    for (int c : r.carbons)
        AtomAt(SlotAt(g, c));
    // Both ends are carbon and share one colour, so these bonds are drawn whole.
    for (auto &b : r.cc)
        BondAt(SlotAt(g, b.first), SlotAt(g, b.second));
    for (auto &b : r.mixed)
        HalfAt(SlotAt(g, b.first), SlotAt(g, b.second));
    for (auto &h : r.heteros) {
        theColorForFastLine = ColorOrEntry(g->sideColor, ElementEntry(h.second));
        AtomSymbol = h.second;
        AtomAt(SlotAt(g, h.first));
        // Finds the bonds that end at this heteroatom and draws their other halves. For NE of
        // arginine that is two: towards CD and towards CZ.
        for (auto &b : r.mixed)
            if (b.second == h.first) HalfAt(SlotAt(g, b.second), SlotAt(g, b.first));
    }
}

// The backbone comes first even if the side chain is hidden, because Draw_BackBone also draws the
// label.
void Residue(GroupRecord *g, const ResolvedSideChain &r) {
    if (Draw_BackBone(g) == 1 || !(g->flags & kGroupSideChainShown)) return;
    DrawSideChain(g, r);
}

// The bond lists are resolved into atom slots once, on the first call of each drawer.
#define SIDE_CHAIN(fn, ...)                                                                        \
    void fn(GroupRecord *g) {                                                                      \
        static const ResolvedSideChain resolved = Resolve(SideChainSpec __VA_ARGS__);              \
        Residue(g, resolved);                                                                      \
    }

} // namespace

// Builds the label in the form labelType asks for; odd types up to 5 put a blank before the
// number. For ALA 42, type 0 gives "ALA42", 3 gives "Ala 42", 5 gives "A 42" and 6 gives "42". The
// longest result is 4 + 1 + 8 characters, well inside the 32 bytes of out.
void ResidueLabelText(const GroupRecord *g, i16 labelType, char out[32]) {
    char num[9];
    TrimmedNumber(g, num);
    // At most the name's first four characters, on the screen as in a ray-traced scene.
    char name[6] = {};
    std::memcpy(name, g->name, strnlen(g->name, 4));
    // For an amino acid the kind is its one-letter code as a character.
    const char code = static_cast<char>(g->kind);
    switch (labelType) {
    case 0:
        std::snprintf(out, 32, "%s%s", name, num);
        break;
    case 1:
        std::snprintf(out, 32, "%s %s", name, num);
        break;
    case 2:
    case 3: {
        char lower[6];
        std::memcpy(lower, name, 6);
        // Adding 32 turns an ASCII capital into its small letter (L, 76, becomes l, 108), so
        // characters two and three are expected to be capitals. The zero test keeps the terminator
        // of a short name intact.
        for (int k = 1; k <= 2; ++k)
            if (lower[k]) lower[k] = static_cast<char>(lower[k] + 32);
        std::snprintf(out, 32, labelType == 2 ? "%s%s" : "%s %s", lower, num);
        break;
    }
    case 4:
        std::snprintf(out, 32, "%c%s", code, num);
        break;
    case 5:
        std::snprintf(out, 32, "%c %s", code, num);
        break;
    case 6:
        std::snprintf(out, 32, "%s", num);
        break;
    default:
        // Types outside 0 to 6 follow the one-letter forms by parity: 7 has the blank, 8 has not.
        std::snprintf(out, 32, (labelType & 1) ? "%c %s" : "%c%s", code, num);
        break;
    }
}

namespace {

// The residue label of an amino acid at its CA, in its label colour.
void DrawResidueLabel(const GroupRecord *g) {
    char text[32];
    ResidueLabelText(g, gLabelType, text);
    const f64 *ca = SlotAt(g, kCA);
    // Without a CA position there is no place to put the label.
    if (IsUndefinedCoord(ca)) return;
    GL_draw_string(ca[0], ca[1], ca[2], text, LabelColour(g));
}

} // namespace

bool HasResidueDrawer(u8 kind) {
    // strchr also matches the terminator of the string, so kind 0 has to be ruled out first.
    return kind != 0 && std::strchr("ACDEFGHIKLMNPQRSTVWY", kind) != nullptr;
}

// Draws the main chain in one of three forms: a lone anchor CA, a CA trace, or the full N, CA, C
// and optional O. A result of 1 tells the drawer to leave out the side chain, 0 lets it go on.
u32 Draw_BackBone(GroupRecord *g) {
    const bool moving = ViewMoving();
    // The CA decides for the whole residue, so the slab does not cut a residue in two; the 1 drops
    // its side chain as well.
    if (slab && !InSlab(SlotAt(g, kCA))) return 1;
    // With the backbone hidden the CA alone is drawn, in the side-chain colour, so that the side
    // chain has an atom to start from. This exit comes before the label and the test for a moving
    // view.
    if (gShowSidechainsWhenBackboneHidden && !(g->flags & kGroupShown)) {
        theColorForFastLine = ColorOrEntry(g->sideColor, 0);
        if (RenderLikeGL() && g->sideColor != g->backboneColor) GL_create_obj(g->sideColor);
        isCA = 1;
        AtomSymbol = 6;
        AtomAt(SlotAt(g, kCA));
        // isCA is shared state; left at 1 it would mark the following atoms as CA too.
        isCA = 0;
        return 0;
    }
    const u32 bb = g->backboneColor;
    if (gBackboneTrace) {
        AtomSymbol = 6;
        theColorForFastLine = ColorOrEntry(bb, 0);
        isCA = 1;
        // Only this residue's half of the link is drawn, up to the midpoint, so that neighbours of
        // different colours meet there. With the previous CA at x = 0 and this one at x = 3.8, the
        // bond runs from 1.9 to 3.8.
        if ((g->flags & kGroupBondedPrev) && PreviousAGPtr && !(PreviousAGPtr->flags & kGroupHHT)) {
            f64 m[3];
            Mid(SlotAt(PreviousAGPtr, kCA), SlotAt(g, kCA), m);
            BondAt(m, SlotAt(g, kCA));
        }
        if ((g->flags & kGroupBondedNext) && NextAGPtr && !(NextAGPtr->flags & kGroupOXT)) {
            f64 m[3];
            Mid(SlotAt(g, kCA), SlotAt(NextAGPtr, kCA), m);
            BondAt(SlotAt(g, kCA), m);
        }
        AtomAt(SlotAt(g, kCA));
        isCA = 0;
    } else {
        f64 m[3];
        // The peptide bond is split as well: this residue draws the half at its N in the nitrogen
        // colour, and the block below draws the half at its C in the carbon colour.
        if ((g->flags & kGroupBondedPrev) && !(g->flags & kGroupOwnsHHT) && PreviousAGPtr) {
            theColorForFastLine = ColorOrEntry(bb, 2);
            AtomSymbol = 7;
            Mid(SlotAt(PreviousAGPtr, kC), SlotAt(g, kN), m);
            BondAt(m, SlotAt(g, kN));
        }
        if ((g->flags & kGroupBondedNext) && NextAGPtr) {
            theColorForFastLine = ColorOrEntry(bb, 0);
            AtomSymbol = 6;
            Mid(SlotAt(g, kC), SlotAt(NextAGPtr, kN), m);
            BondAt(SlotAt(g, kC), m);
        }
        // Set again because the block above may have switched to carbon.
        theColorForFastLine = ColorOrEntry(bb, 2);
        AtomSymbol = 7;
        AtomAt(SlotAt(g, kN));
        Mid(SlotAt(g, kN), SlotAt(g, kCA), m);
        BondAt(SlotAt(g, kN), m);
        theColorForFastLine = ColorOrEntry(bb, 0);
        AtomSymbol = 6;
        // m still holds the N-CA midpoint from the nitrogen half, so this must run before m is
        // reused for the C-O bond.
        BondAt(m, SlotAt(g, kCA));
        AtomAt(SlotAt(g, kC));
        isCA = 1;
        AtomAt(SlotAt(g, kCA));
        isCA = 0;
        BondAt(SlotAt(g, kCA), SlotAt(g, kC));
        // The first half of C-O uses the carbon colour and element still set from above; the
        // switch to oxygen has to wait until it is drawn.
        if (gDrawBackboneCO) {
            Mid(SlotAt(g, kC), SlotAt(g, kO), m);
            BondAt(SlotAt(g, kC), m);
            theColorForFastLine = ColorOrEntry(bb, 3);
            AtomSymbol = 8;
            AtomAt(SlotAt(g, kO));
            BondAt(m, SlotAt(g, kO));
        }
    }
    if (RenderLikeGL() && g->sideColor != g->backboneColor) GL_create_obj(g->sideColor);
    // While the view moves without live labels the label is skipped, but the result must still say
    // whether side chains are drawn.
    if (moving && !gRealTimeDrawLabels) return gLiveDrawSidechains ? 0 : 1;
    // The label of a residue drawn as ribbon is asked for with the ribbon (DrawRibbonLabels):
    // a residue drawn as ribbon alone never reaches its drawer.
    const bool ribbon = gWalkLayer >= 0 && gWalkLayer < kMaxLayers &&
                        (PDB[gWalkLayer].flags & kLayerRibbon) && (g->flags & kGroupRibbon);
    if ((g->flags & kGroupLabelShown) && gLabelDisplayKind == 1 && !ribbon) DrawResidueLabel(g);
    return (moving && !gLiveDrawSidechains) ? 1 : 0;
}

// Takes over the labels that Draw_BackBone skips for ribbon residues. Its tests mirror the ones
// there, so change both together, or a label will appear twice or not at all.
void DrawRibbonLabels(i16 layer) {
    if (gLabelDisplayKind != 1 || (ViewMoving() && !gRealTimeDrawLabels)) return;
    if (layer < 0 || layer >= kMaxLayers || !(PDB[layer].flags & kLayerRibbon)) return;
    const LayerRecord &L = PDB[layer];
    constexpr u32 kLabelledRibbon = kGroupRibbon | kGroupLabelShown;
    for (u32 i = 0; L.groups && i < L.nbGroups; ++i) {
        GroupRecord *g = L.groups[i];
        // Both flags must be set; a plain test for non-zero would accept either one.
        if (!g || (g->flags & kLabelledRibbon) != kLabelledRibbon || !HasResidueDrawer(g->kind))
            continue;
        if (slab && !InSlab(SlotAt(g, kCA))) continue;
        DrawResidueLabel(g);
    }
}

void Draw_GLY(GroupRecord *g) {
    // Nothing follows the main chain here, so the result is not needed.
    Draw_BackBone(g);
}

// Each entry gives the residue name, carbons, carbon-carbon bonds, carbon-heteroatom bonds and
// heteroatoms with element numbers. Names must be trimmed capitals, as SlotOf compares them.
// Proline lists its main-chain N as a heteroatom to close the ring, so that N is also drawn with
// the side chain, in the side-chain colour.
SIDE_CHAIN(Draw_ALA, {"ALA", {"CB"}, {{"CA", "CB"}}, {}, {}})
SIDE_CHAIN(Draw_ARG, {"ARG",
                      {"CB", "CG", "CD", "CZ"},
                      {{"CA", "CB"}, {"CB", "CG"}, {"CG", "CD"}},
                      {{"CD", "NE"}, {"CZ", "NE"}, {"CZ", "NH1"}, {"CZ", "NH2"}},
                      {{"NE", 7}, {"NH1", 7}, {"NH2", 7}}})
SIDE_CHAIN(Draw_ASN, {"ASN",
                      {"CB", "CG"},
                      {{"CA", "CB"}, {"CB", "CG"}},
                      {{"CG", "OD1"}, {"CG", "ND2"}},
                      {{"OD1", 8}, {"ND2", 7}}})
SIDE_CHAIN(Draw_ASP, {"ASP",
                      {"CB", "CG"},
                      {{"CA", "CB"}, {"CB", "CG"}},
                      {{"CG", "OD1"}, {"CG", "OD2"}},
                      {{"OD1", 8}, {"OD2", 8}}})
SIDE_CHAIN(Draw_GLN, {"GLN",
                      {"CB", "CG", "CD"},
                      {{"CA", "CB"}, {"CB", "CG"}, {"CG", "CD"}},
                      {{"CD", "OE1"}, {"CD", "NE2"}},
                      {{"OE1", 8}, {"NE2", 7}}})
SIDE_CHAIN(Draw_GLU, {"GLU",
                      {"CB", "CG", "CD"},
                      {{"CA", "CB"}, {"CB", "CG"}, {"CG", "CD"}},
                      {{"CD", "OE1"}, {"CD", "OE2"}},
                      {{"OE1", 8}, {"OE2", 8}}})
SIDE_CHAIN(Draw_HIS, {"HIS",
                      {"CB", "CG", "CD2", "CE1"},
                      {{"CA", "CB"}, {"CB", "CG"}, {"CG", "CD2"}},
                      {{"CD2", "NE2"}, {"CE1", "NE2"}, {"CE1", "ND1"}, {"CG", "ND1"}},
                      {{"NE2", 7}, {"ND1", 7}}})
SIDE_CHAIN(Draw_ILE, {"ILE",
                      {"CB", "CG1", "CG2", "CD1"},
                      {{"CA", "CB"}, {"CB", "CG1"}, {"CB", "CG2"}, {"CG1", "CD1"}},
                      {},
                      {}})
SIDE_CHAIN(Draw_LEU, {"LEU",
                      {"CB", "CG", "CD1", "CD2"},
                      {{"CA", "CB"}, {"CB", "CG"}, {"CG", "CD1"}, {"CG", "CD2"}},
                      {},
                      {}})
SIDE_CHAIN(Draw_LYS, {"LYS",
                      {"CB", "CG", "CD", "CE"},
                      {{"CA", "CB"}, {"CB", "CG"}, {"CG", "CD"}, {"CD", "CE"}},
                      {{"CE", "NZ"}},
                      {{"NZ", 7}}})
SIDE_CHAIN(Draw_MET, {"MET",
                      {"CB", "CG", "CE"},
                      {{"CA", "CB"}, {"CB", "CG"}},
                      {{"CG", "SD"}, {"CE", "SD"}},
                      {{"SD", 16}}})
SIDE_CHAIN(Draw_PHE, {"PHE",
                      {"CB", "CG", "CD1", "CD2", "CE1", "CE2", "CZ"},
                      {{"CA", "CB"},
                       {"CB", "CG"},
                       {"CG", "CD1"},
                       {"CG", "CD2"},
                       {"CD2", "CE2"},
                       {"CD1", "CE1"},
                       {"CZ", "CE1"},
                       {"CZ", "CE2"}},
                      {},
                      {}})
SIDE_CHAIN(Draw_PRO, {"PRO",
                      {"CB", "CG", "CD"},
                      {{"CA", "CB"}, {"CB", "CG"}, {"CG", "CD"}},
                      {{"CD", "N"}},
                      {{"N", 7}}})
SIDE_CHAIN(Draw_SER, {"SER", {"CB"}, {{"CA", "CB"}}, {{"CB", "OG"}}, {{"OG", 8}}})
SIDE_CHAIN(Draw_THR,
           {"THR", {"CB", "CG2"}, {{"CA", "CB"}, {"CB", "CG2"}}, {{"CB", "OG1"}}, {{"OG1", 8}}})
SIDE_CHAIN(Draw_TRP, {"TRP",
                      {"CB", "CG", "CD1", "CD2", "CE2", "CE3", "CZ2", "CZ3", "CH2"},
                      {{"CA", "CB"},
                       {"CB", "CG"},
                       {"CG", "CD1"},
                       {"CG", "CD2"},
                       {"CD2", "CE3"},
                       {"CE3", "CZ3"},
                       {"CZ3", "CH2"},
                       {"CH2", "CZ2"},
                       {"CZ2", "CE2"},
                       {"CE2", "CD2"}},
                      {{"CD1", "NE1"}, {"CE2", "NE1"}},
                      {{"NE1", 7}}})
SIDE_CHAIN(Draw_TYR, {"TYR",
                      {"CB", "CG", "CD1", "CD2", "CE1", "CE2", "CZ"},
                      {{"CA", "CB"},
                       {"CB", "CG"},
                       {"CG", "CD1"},
                       {"CG", "CD2"},
                       {"CD2", "CE2"},
                       {"CD1", "CE1"},
                       {"CZ", "CE1"},
                       {"CZ", "CE2"}},
                      {{"CZ", "OH"}},
                      {{"OH", 8}}})
SIDE_CHAIN(Draw_VAL,
           {"VAL", {"CB", "CG1", "CG2"}, {{"CA", "CB"}, {"CB", "CG1"}, {"CB", "CG2"}}, {}, {}})

void Draw_CYS(GroupRecord *g) {
    // Written out instead of using SIDE_CHAIN because the disulfide bridge follows the side chain.
    static const ResolvedSideChain resolved =
        Resolve(SideChainSpec{"CYS", {"CB"}, {{"CA", "CB"}}, {{"CB", "SG"}}, {{"SG", 16}}});
    if (Draw_BackBone(g) == 1 || !(g->flags & kGroupSideChainShown)) return;
    DrawSideChain(g, resolved);
    if (!(g->flags & kGroupDisulfide)) return;
    const LayerRecord &L = PDB[gWalkLayer];
    // ssPartner is an index into the walked layer's groups; a partner out of range or missing
    // means no bridge.
    if (!GroupsHdl || g->ssPartner >= L.nbGroups || !GroupsHdl[g->ssPartner]) return;
    GroupRecord *p = GroupsHdl[g->ssPartner];
    // Lets one of the two partners draw the bridge. For groups 3 and 7, group 3 compares 7 < 3 and
    // stops, while group 7 compares 3 < 7 and draws.
    if (!(g->ssPartner < p->ssPartner)) return;
    // This residue's own CA has already passed the slab test in Draw_BackBone.
    if (slab && !InSlab(SlotAt(p, kCA))) return;
    theColorForFastLine = gIndexColor[kColorDisulfide];
    // Slot 5 is the second side-chain slot, used here without a lookup, so it depends on SG
    // standing second in the CYS template.
    BondAt(SlotAt(g, 5), SlotAt(p, 5));
}

} // namespace ormex
