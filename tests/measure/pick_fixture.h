// Layers built atom by atom for the pick tests, and a projection that puts model point
// (x, y) at window pixel (100 + 20 x, 100 + 20 y), so that picks can be aimed by hand.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "core/reset.h"
#include "measure/pick.h"
#include "model/layers.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "start_state.h"

namespace ormex::testing {

struct Atom {
    const char *name;
    f64 x, y, z;
};

// The window pixel of a model point under TestProjection.
inline i32 PixelH(f64 x) {
    return static_cast<i32>(std::lround(100 + 20 * x));
}
inline i32 PixelV(f64 y) {
    return static_cast<i32>(std::lround(100 + 20 * y));
}
inline void TestProjection(i16 out[2], const f64 p[3]) {
    out[0] = static_cast<i16>(PixelH(p[0]));
    out[1] = static_cast<i16>(PixelV(p[1]));
}

// Hands one pick to a waiting tool, as the protocol does after a click.
inline void HandPick(u32 (*tool)(), i16 layer, u32 group, u16 atom) {
    ASSERT_NE(gWait4AtomSelection, kNoPick);
    PickRecord p;
    p.layer = layer;
    p.group = static_cast<u16>(group);
    p.atom = atom;
    gPickAtom[gWait4AtomSelection] = p;
    tool();
}

class PickTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        SetPickProjection(&TestProjection);
    }
    void TearDown() override {
        SetPickProjection(nullptr);
        StartStateTest::TearDown();
    }
    // A new visible layer (nbLayer raised to it).
    static void NewLayer(i16 layer, const char *name = "layer") {
        if (nbLayer < layer) nbLayer = layer;
        ResetLayerInfos(layer);
        ASSERT_EQ(AllocateMemoryForNewLayer(layer), 0);
        PDB[layer].flags = kLayerVisible | kLayerMoves;
        std::snprintf(PDB[layer].name, sizeof PDB[layer].name, "%s", name);
    }
    // Appends a shown group of the given kind with one slot per atom.
    static GroupRecord *AddGroup(i16 layer, u8 kind, const char *name, const char *resNum,
                                 std::initializer_list<Atom> atoms, u32 flags = kGroupShown) {
        LayerRecord &L = PDB[layer];
        const u16 g = L.nbGroups;
        GroupRecord *G = NewGroupRecord(static_cast<u32>(atoms.size()));
        G->kind = kind;
        G->flags = flags;
        G->chain = ' ';
        std::snprintf(G->name, sizeof G->name, "%s", name);
        std::snprintf(G->resNum, sizeof G->resNum, "%-4s", resNum);
        G->atomCount = static_cast<u16>(atoms.size());
        L.atoms[g] = static_cast<AtomRecord *>(std::calloc(atoms.size() + 1, sizeof(AtomRecord)));
        u16 s = 0;
        for (const Atom &a : atoms) {
            G->coords()[s][0] = a.x;
            G->coords()[s][1] = a.y;
            G->coords()[s][2] = a.z;
            std::snprintf(L.atoms[g][s].name, sizeof L.atoms[g][s].name, "%s", a.name);
            ++s;
        }
        L.groups[g] = G;
        L.nbGroups = static_cast<u16>(g + 1);
        return G;
    }
    // A click on the pixel of model point (x, y), shifted by (dh, dv) pixels.
    static void ClickAt(f64 x, f64 y, i32 dh = 0, i32 dv = 0) {
        DoSelectAtom(0, static_cast<u16>(PixelH(x) + dh), static_cast<u16>(PixelV(y) + dv), 0);
    }
    static u32 PickAt(f64 x, f64 y, PickRecord *out, i32 dh = 0, i32 dv = 0) {
        return PickAtom(PixelH(x) + dh, PixelV(y) + dv, out, false);
    }
};

} // namespace ormex::testing
