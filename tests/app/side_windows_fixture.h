// Shared start of the side windows' tests: layers of made-up residues and the loop of the
// program driven by the headless script.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/events.h"
#include "app/idle.h"
#include "app/menus.h"
#include "app/startup.h"
#include "app/windows.h"
#include "frame_fixture.h"
#include "model/layers.h"
#include "model/records.h"
#include "platform/canvas.h"
#include "platform/platform.h"

namespace ormex {

// A layer of n alanines numbered from 1 on one chain, each with four backbone slots at
// (g, 0, 0) + small offsets, shown and coloured by element (the background's index).
inline void MakeTestLayer(i16 layer, u32 n, char chain = 'A') {
    if (nbLayer < layer) nbLayer = layer;
    ResetLayerInfos(layer);
    ASSERT_EQ(AllocateMemoryForNewLayer(layer), 0);
    LayerRecord &L = PDB[layer];
    if (L.groupCapacity < n) {
        L.groups = static_cast<GroupRecord **>(std::realloc(L.groups, n * sizeof(GroupRecord *)));
        L.atoms = static_cast<AtomRecord **>(std::realloc(L.atoms, n * sizeof(AtomRecord *)));
        L.groupCapacity = n;
    }
    for (u32 g = 0; g < n; ++g) {
        GroupRecord *G = NewGroupRecord(4);
        G->atomCount = 4;
        G->kind = 'A';
        G->chain = chain;
        G->flags = kGroupShown;
        std::snprintf(G->name, sizeof G->name, "ALA");
        std::snprintf(G->resNum, sizeof G->resNum, "%-4u", (g + 1) % 10000u);
        for (int s = 0; s < 4; ++s) {
            G->coords()[s][0] = g * 3.8 + s * 0.5;
            G->coords()[s][1] = s;
            G->coords()[s][2] = 0;
        }
        L.groups[g] = G;
        L.atoms[g] = static_cast<AtomRecord *>(std::calloc(4, sizeof(AtomRecord)));
    }
    L.nbGroups = static_cast<u16>(n);
    L.flags = kLayerVisible | kLayerMoves;
    std::snprintf(L.name, sizeof L.name, "layer%d", layer);
}

// The menu bar, the tool window and a graphic window without its 3D view (the palette and
// the keys only need it to exist).
inline void OpenToolAndGraphicWindows() {
    BuildMenuBar();
    ASSERT_EQ(CreateToolWindow(), 0u);
    WindowSpec spec;
    spec.title = "graphic";
    spec.bounds = Rect{120, 20, 420, 420};
    spec.visible = true;
    GraphicWind.window = NewWindow(spec);
}

inline GroupRecord &Group(i16 layer, u32 g) {
    return *PDB[layer].groups[g];
}

// The groups of a layer holding a flag.
inline std::set<u32> GroupsWith(i16 layer, u32 flag) {
    std::set<u32> out;
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g)
        if (PDB[layer].groups[g]->flags & flag) out.insert(g);
    return out;
}

// Runs the program's loop until the headless script is played and the queue is empty,
// then a few idle passes.
inline void RunScript() {
    for (int guard = 0;
         guard < 20000 && (!headless::ScriptDone() || EventAvail(kEveryEvent, nullptr)); ++guard) {
        WaitNextEvent(kEveryEvent, &gEvent, 10);
        DoEvent();
    }
    for (int i = 0; i < 3; ++i) {
        WaitNextEvent(kEveryEvent, &gEvent, 1);
        DoEvent();
    }
}

// A click handled by the dispatch of a content click, with these modifiers (no event loop:
// the click's own tracking sees the button already up).
inline void ClickIn(WindowRef window, i16 h, i16 v, u16 modifiers = 0) {
    EventRecord e;
    e.what = kMouseDown;
    e.window = window;
    e.local = Point{h, v};
    e.part = kInContent;
    e.modifiers = modifiers;
    e.when = TickCount();
    gEvent = e;
    ContentClick(window);
}

class SideWindowsTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_NE(InitGlobals(), 0);
        headless::SetMessageStream(nullptr);
    }
};

// Draws a side window with its drawing routine `draw` and answers the texts drawn at x `h`
// of its canvas, top to bottom.
template <class Draw> std::vector<std::string> TextsDrawnAt(WindowRef window, i32 h, Draw draw) {
    Canvas *c = GetWindowCanvas(window);
    c->SetRecording(true);
    c->ClearCalls();
    draw();
    std::vector<std::string> texts;
    for (const CanvasCall &call : c->Calls())
        if (call.op == "DrawString" && call.args[0] == h) texts.push_back(call.text);
    return texts;
}

} // namespace ormex
