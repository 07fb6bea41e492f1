// Nucleotide drawers: the sugar-phosphate backbone with the links to the neighbouring
// nucleotides, then the base from a fixed bond list.
#include <initializer_list>
#include <utility>

#include "model/records.h"
#include "render/draw_atoms.h"
#include "render/primitives.h"
#include "render/scene.h"
#include "render/walk.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Slot numbers of the sugar-phosphate atoms. Base atoms start at slot 11, so the bond lists below
// can mix the two, as in {C1, 11}.
enum : int {
    P = 0,
    OP1 = 1,
    OP2 = 2,
    O5 = 3,
    C5 = 4,
    C4 = 5,
    O4 = 6,
    C3 = 7,
    O3 = 8,
    C2 = 9,
    C1 = 10
};

// The order matters: the half belongs to a. A two-coloured bond takes two calls with the slots
// swapped, each after its own Colour call.
void HalfSlots(GroupRecord *g, int a, int b) {
    HalfAt(SlotAt(g, a), SlotAt(g, b));
}

// Sets the colour and the element together, since both stay in force until the next call. The
// symbols passed in are atomic numbers: 6, 7, 8 and 15.
void Colour(u32 c, int entry, u16 symbol) {
    theColorForFastLine = ColorOrEntry(c, entry);
    AtomSymbol = symbol;
}

using SlotPair = std::pair<int, int>;

// One base: carbons, carbon-carbon bonds, mixed bonds (carbon, heteroatom), nitrogens, oxygens.
void DrawBase(GroupRecord *g, std::initializer_list<int> carbons,
              std::initializer_list<SlotPair> cc, std::initializer_list<SlotPair> mixed,
              std::initializer_list<int> nitrogens, std::initializer_list<int> oxygens) {
    // Works element by element to limit colour changes. The carbon pass draws the first half of
    // each mixed bond; the later passes look up each heteroatom as the second member and draw the
    // other half. So a mixed pair must name its carbon first, and its heteroatom must be in
    // nitrogens or oxygens, or half the bond is missing. For {C1, 11} the carbon pass draws 10 to
    // 11 and the nitrogen pass 11 to 10.
    const u32 c = g->sideColor;
    Colour(c, 0, 6);
    for (int a : carbons)
        AtomAt(SlotAt(g, a));
    for (auto &b : cc)
        BondAt(SlotAt(g, b.first), SlotAt(g, b.second));
    for (auto &b : mixed)
        HalfSlots(g, b.first, b.second);
    Colour(c, 2, 7);
    for (int n : nitrogens) {
        AtomAt(SlotAt(g, n));
        for (auto &b : mixed)
            if (b.second == n) HalfSlots(g, n, b.first);
    }
    Colour(c, 3, 8);
    for (int o : oxygens) {
        AtomAt(SlotAt(g, o));
        for (auto &b : mixed)
            if (b.second == o) HalfSlots(g, o, b.first);
    }
}

// Draws the backbone as a side effect, even when the answer is false because side chains are
// hidden. A backbone outside the slab suppresses the base too.
bool StartBase(GroupRecord *g, u16 o2) {
    if (Draw_NT_BackBone(g, o2) == 1) return false;
    return gDrawSidechains && (g->flags & kGroupSideChainShown);
}

} // namespace

// Returns 1 when the nucleotide is outside the slab and nothing was drawn, else 0. o2 is the slot
// of the extra sugar oxygen; 0 can mean none because slot 0 is P. PreviousAGPtr and NextAGPtr must
// already point to the neighbours.
u16 Draw_NT_BackBone(GroupRecord *g, u16 o2) {
    if (slab && !InSlab(SlotAt(g, C1))) return 1;
    const u32 c = g->backboneColor;
    theColorForFastLine = c;
    // Only this nucleotide's half of the link is drawn, from the midpoint to P. The other half
    // comes from the O3 step below when the previous nucleotide is drawn.
    if ((g->flags & kGroupBondedPrev) && PreviousAGPtr) {
        Colour(c, 4, 15);
        const f64 *pp = SlotAt(PreviousAGPtr, O3);
        const f64 *p = SlotAt(g, P);
        const f64 m[3] = {(pp[0] + p[0]) * 0.5, (pp[1] + p[1]) * 0.5, (pp[2] + p[2]) * 0.5};
        BondAt(m, p);
    }
    if ((g->flags & kGroupBondedNext) && NextAGPtr) {
        Colour(c, 3, 8);
        HalfAt(SlotAt(g, O3), SlotAt(NextAGPtr, P));
    }
    Colour(c, 0, 6);
    for (int a : {C1, C2, C3, C4, C5})
        AtomAt(SlotAt(g, a));
    if (o2) HalfSlots(g, C2, o2);
    BondAt(SlotAt(g, C5), SlotAt(g, C4));
    BondAt(SlotAt(g, C4), SlotAt(g, C3));
    BondAt(SlotAt(g, C3), SlotAt(g, C2));
    BondAt(SlotAt(g, C2), SlotAt(g, C1));
    HalfSlots(g, C4, O4);
    HalfSlots(g, C1, O4);
    Colour(c, 3, 8);
    // The oxygen ends of bonds whose carbon halves are drawn in the carbon passes before and
    // after.
    HalfSlots(g, O4, C4);
    HalfSlots(g, O4, C1);
    HalfSlots(g, O5, C5);
    HalfSlots(g, O3, C3);
    Colour(c, 0, 6);
    HalfSlots(g, C5, O5);
    HalfSlots(g, C3, O3);
    Colour(c, 3, 8);
    if (o2) {
        AtomAt(SlotAt(g, o2));
        HalfSlots(g, o2, C2);
    }
    for (int a : {OP1, OP2, O5, O4, O3})
        AtomAt(SlotAt(g, a));
    HalfSlots(g, OP1, P);
    HalfSlots(g, OP2, P);
    HalfSlots(g, O5, P);
    Colour(c, 4, 15);
    AtomAt(SlotAt(g, P));
    HalfSlots(g, P, OP1);
    HalfSlots(g, P, OP2);
    HalfSlots(g, P, O5);
    if (RenderLikeGL() && g->sideColor != g->backboneColor) GL_create_obj(g->sideColor);
    return 0;
}

void Draw_A(GroupRecord *g) {
    // 11 N9, 12 C8, 13 N7, 14 C5, 15 C6, 16 N6, 17 N1, 18 C2, 19 N3, 20 C4
    if (!StartBase(g, g->atomCount == 22 ? 21 : 0)) return;
    // C1 was already drawn with the backbone; here it is drawn again in the side-chain colour, as
    // is its half of the bond to slot 11.
    DrawBase(g, {C1, 12, 14, 15, 18, 20}, {{15, 14}, {14, 20}},
             {{20, 11},
              {20, 19},
              {14, 13},
              {12, 13},
              {12, 11},
              {18, 17},
              {18, 19},
              {15, 17},
              {15, 16},
              {C1, 11}},
             {11, 13, 16, 17, 19}, {});
}

// The base reaches slot 21, so a count of 23 puts the extra sugar oxygen at slot 22.
void Draw_G(GroupRecord *g) {
    // 11 N9, 12 C8, 13 N7, 14 C5, 15 C6, 16 O6, 17 N1, 18 C2, 19 N2, 20 N3, 21 C4
    if (!StartBase(g, g->atomCount == 23 ? 22 : 0)) return;
    DrawBase(g, {C1, 18, 21, 14, 15, 12}, {{15, 14}, {14, 21}},
             {{21, 11},
              {21, 20},
              {14, 13},
              {12, 13},
              {12, 11},
              {18, 17},
              {18, 20},
              {18, 19},
              {15, 17},
              {15, 16},
              {C1, 11}},
             {17, 19, 20, 13, 11}, {16});
}

// The base ends at slot 18, so a count of 20 puts the extra sugar oxygen at slot 19.
void Draw_C(GroupRecord *g) {
    // 11 N1, 12 C2, 13 O2, 14 N3, 15 N4, 16 C4, 17 C5, 18 C6
    if (!StartBase(g, g->atomCount == 20 ? 19 : 0)) return;
    DrawBase(g, {C1, 12, 16, 17, 18}, {{16, 17}, {17, 18}},
             {{18, 11}, {12, 11}, {12, 14}, {16, 14}, {16, 15}, {12, 13}, {C1, 11}}, {11, 14, 15},
             {13});
}

void Draw_TorU(GroupRecord *g, u8 thymine) {
    // 11 N1, 12 C2, 13 O2, 14 N3, 15 C4, 16 O4, 17 C5, then thymine 18 C7, 19 C6; uracil 18 C6
    if (!StartBase(g, thymine ? 0 : 19)) return;
    // Thymine's extra carbon takes slot 18 and moves the ring carbon bonded to slot 11 up to 19,
    // hence {19, 11} here and {18, 11} for uracil. The lists are named so that their arrays
    // outlive the DrawBase call.
    const std::initializer_list<SlotPair> mixedT = {{19, 11}, {12, 11}, {12, 14}, {15, 14},
                                                    {15, 16}, {12, 13}, {C1, 11}};
    const std::initializer_list<SlotPair> mixedU = {{18, 11}, {12, 11}, {12, 14}, {15, 14},
                                                    {15, 16}, {12, 13}, {C1, 11}};
    if (thymine)
        DrawBase(g, {C1, 17, 18, 19, 12, 15}, {{15, 17}, {17, 19}, {17, 18}}, mixedT, {14, 11},
                 {13, 16});
    else
        DrawBase(g, {C1, 17, 18, 12, 15}, {{15, 17}, {17, 18}}, mixedU, {14, 11}, {13, 16});
}

} // namespace ormex
