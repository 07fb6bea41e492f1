// Small hand-made layers and the recording back end for the tests of the 3D view.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/reset.h"
#include "model/layers.h"
#include "model/records.h"
#include "render/camera.h"
#include "render/colour.h"
#include "render/graphic_window.h"
#include "render/primitives.h"
#include "render/scene.h"
#include "render/walk.h"
#include "render/walk_record.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex::viewtest {

struct AtomSpec {
    const char *name; // PDB name, four columns
    u16 element;
    f64 x, y, z;
};

// Every test starts from the start state with the recording back end installed.
class ViewTest : public StartStateTest {
  public:
    RenderRecorder rec;
    void SetUp() override {
        StartStateTest::SetUp();
        InitIndexedColors();
        GL_init();
        RenderType = kRenderRecord;
        gRenderRecorder = &rec;
        slab = 0;
        gGLcomplexRendering = 0;
    }
    void TearDown() override {
        gRenderRecorder = nullptr;
        StartStateTest::TearDown();
    }

    // A new empty layer (visible), raising nbLayer to it.
    static void NewLayer(i16 layer, u32 flags = kLayerVisible | kLayerShowBackboneO) {
        if (nbLayer < layer) nbLayer = layer;
        ResetLayerInfos(layer);
        ASSERT_EQ(AllocateMemoryForNewLayer(layer), 0);
        PDB[layer].flags = flags;
    }

    // Appends a group with the given atoms; colours by element (background index) unless given.
    static GroupRecord *AddGroup(i16 layer, u8 kind, const char *name, const char *resNum,
                                 std::initializer_list<AtomSpec> atoms,
                                 u32 flags = kGroupShown | kGroupSideChainShown) {
        LayerRecord &L = PDB[layer];
        const u16 g = L.nbGroups;
        const u16 n = static_cast<u16>(atoms.size());
        GroupRecord *gr = NewGroupRecord(n ? n : 1);
        gr->kind = kind;
        std::snprintf(gr->name, sizeof gr->name, "%s", name);
        std::snprintf(gr->resNum, sizeof gr->resNum, "%-4.7s", resNum);
        gr->atomCount = n;
        gr->flags = flags;
        gr->sideColor = gr->backboneColor = gr->labelColor = gr->surfaceColor = blackColorIndex;
        gr->labelColor = 0;
        L.groups[g] = gr;
        L.atoms[g] = static_cast<AtomRecord *>(std::calloc(n + 1u, sizeof(AtomRecord)));
        u16 s = 0;
        for (const AtomSpec &a : atoms) {
            gr->coords()[s][0] = a.x;
            gr->coords()[s][1] = a.y;
            gr->coords()[s][2] = a.z;
            std::memcpy(L.atoms[g][s].name, a.name, 4);
            L.atoms[g][s].element = a.element;
            ++s;
        }
        L.nbGroups = static_cast<u16>(g + 1);
        return gr;
    }

    // Adds a plain group of n slots at the given x, element carbon (a residue of a chain).
    static GroupRecord *AddSimple(i16 layer, u8 kind, u16 slots, f64 x, u32 flags = kGroupShown) {
        LayerRecord &L = PDB[layer];
        const u16 g = L.nbGroups;
        GroupRecord *gr = NewGroupRecord(slots);
        gr->kind = kind;
        std::snprintf(gr->name, sizeof gr->name, "%s", "RES");
        std::snprintf(gr->resNum, sizeof gr->resNum, "%-4d", g + 1);
        gr->atomCount = slots;
        gr->flags = flags;
        gr->sideColor = gr->backboneColor = blackColorIndex;
        for (u16 a = 0; a < slots; ++a) {
            gr->coords()[a][0] = x + 0.1 * a;
            gr->coords()[a][1] = 0.3 * a;
            gr->coords()[a][2] = 0;
        }
        L.groups[g] = gr;
        L.atoms[g] = static_cast<AtomRecord *>(std::calloc(slots + 1u, sizeof(AtomRecord)));
        for (u16 a = 0; a < slots; ++a)
            L.atoms[g][a].element = 6;
        L.nbGroups = static_cast<u16>(g + 1);
        return gr;
    }

    static void AddBond(GroupRecord *g, u16 atom, u16 partnerAtom, u16 partnerGroup, u16 order = 1,
                        u16 plane = 0) {
        g->bonds = static_cast<BondRecord *>(
            std::realloc(g->bonds, (g->bondCount + 1u) * sizeof(BondRecord)));
        g->bonds[g->bondCount] = BondRecord{atom, partnerAtom, partnerGroup, order, plane};
        ++g->bondCount;
        g->bondCapacity = g->bondCount;
    }

    // The window the camera works with: a 800 x 600 area, camera distance from the field of
    // view (as the graphic window sets it up).
    static void SetWindow(i16 w = 800, i16 h = 600) {
        RenderW = w;
        RenderH = h;
        CameraPosZ = 0;
        AdjustCamera();
        GL_SetCameraPos();
    }

    std::vector<RecordedCall> Of(RecordKind k) const { return rec.Of(k); }
};

inline bool Near3(const f64 *a, f64 x, f64 y, f64 z, f64 tol = 1e-9) {
    return std::fabs(a[0] - x) <= tol && std::fabs(a[1] - y) <= tol && std::fabs(a[2] - z) <= tol;
}

inline f64 Dist(const f64 *a, const f64 *b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

} // namespace ormex::viewtest
