// The start of the real-time torsion tests: the view test state with OpenGL rendering (no
// recorder), a visible 3D window of the headless back end and an empty layer 0 for the
// test's residues; StartTorsion then puts the torsion tool in progress on layer 0.
#pragma once

#include <cmath>

#include "model/torsion.h"
#include "modelling/tools_state.h"
#include "platform/headless/headless.h"
#include "render/realtime_torsion.h"
#include "view_fixture.h"

namespace ormex::viewtest {

class TorsionViewTest : public ViewTest {
  protected:
    WindowRef window = nullptr;
    void SetUp() override {
        ViewTest::SetUp();
        RenderType = kRenderOpenGL;
        gRenderRecorder = nullptr;
        WindowSpec spec;
        spec.title = "3D";
        spec.bounds = Rect{40, 0, 440, 600};
        spec.visible = true;
        window = NewWindow(spec);
        ASSERT_NE(window, nullptr);
        NewLayer(0);
    }
    void TearDown() override {
        gTorsionInProgress = 0;
        gTorsion = TorsionState{};
        if (window) DisposeWindow(window);
        ViewTest::TearDown();
    }
    static void StartTorsion(u16 nbTorsions) {
        gTorsion = TorsionState{};
        gTorsion.layer = 0;
        gTorsion.nbTorsions = nbTorsions;
        gTorsion.currentTorsion = 999;
        gTorsionInProgress = 1;
    }
};

// a - b in degrees, brought into [-180, 180].
inline f64 Diff(f64 a, f64 b) {
    f64 d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

} // namespace ormex::viewtest
