// The line ribbon: strandCount spline lines spread across the ribbon width.
#include <algorithm>

#include "model/records.h"
#include "render/pov_backend.h"
#include "render/primitives.h"
#include "render/ribbon_draw.h"
#include "render/ribbon_path.h"
#include "render/scene.h"
#include "render/walk.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// The room of the line ribbon: the settings dialog's limit on strandCount.
constexpr u16 kMaxRibbonLines = 21;

// Draws one straight piece with whichever back end is active. Under a RenderType that is neither
// GL-like nor POV-Ray the piece is dropped without any output.
void RibbonLine(const f64 a[3], const f64 b[3]) {
    if (RenderLikeGL())
        DoDrawGLLine(a[0], a[1], a[2], b[0], b[1], b[2]);
    else if (RenderType == kRenderPOV)
        DoDrawPOVLine(a[0], a[1], a[2], b[0], b[1], b[2]);
}

} // namespace

// Walks the layer group by group, drawing one spline span per group and line. The order inside the
// loop matters: StartRun fills the frames that NextFrame extends, and NextFrame changes the state
// that Basis reads.
void DrawSplines(i16 layer) {
    if (!Ribbons_Prefs) return;
    RibbonWalk w(layer, false);
    InitMatrices();
    const i32 n = static_cast<i32>(w.n);
    if (n < 2) return;
    // A count beyond the room (a preferences file edited by hand) is held to it.
    const u16 lines = std::min<u16>(Ribbons_Prefs->strandCount, kMaxRibbonLines);
    f64 last[kMaxRibbonLines][3] = {};
    bool prevDrawn = false;
    u32 prevColour = 0;
    for (;;) {
        if (w.state == 1) {
            if (!w.FindRun()) break;
            prevDrawn = false;
        }
        w.g = w.Group(w.i);
        w.h = w.Group(w.i + 1);
        if (w.i == w.runStart) w.StartRun();
        w.NextFrame();
        const Matrix44 &basis = SpanBasisMatrix(w.Basis(true));
        const u32 c = w.Colour(w.g);
        const u32 link = prevDrawn ? prevColour : c;
        theColorForFastLine = c;
        if (!(w.g->flags & kGroupRibbon) || !InSlab(w.g->coords()[1])) {
            // A hidden or clipped group breaks the lines, so the next drawn group starts afresh
            // and no link crosses the gap.
            prevDrawn = false;
        } else {
            for (u16 j = 0; j < lines; ++j) {
                if (ViewMoving() && j >= Ribbons_Prefs->strandCountMoving) break;
                // Spreads the lines evenly from 1 to -1: five lines give 1, 0.5, 0, -0.5 and -1. A
                // single line runs down the centre, which also avoids dividing by zero.
                const f64 across = lines == 1 ? 0.0 : 1.0 - 2.0 * j / (lines - 1);
                f64 rows[4][3];
                w.Rows(rows, across);
                SplineSpan span(basis, rows);
                f64 p0[3], p1[3];
                span.Point(p0);
                // A span stops short of its end (3 steps of 0.2 reach 0.6, 6 of 0.125 reach 0.75),
                // so this link closes the rest, in the previous group's colour.
                if (prevDrawn) {
                    theColorForFastLine = link;
                    RibbonLine(last[j], p0);
                    theColorForFastLine = c;
                }
                for (i16 s = 0; s < NB_SEG; ++s) {
                    span.Step();
                    span.Point(p1);
                    RibbonLine(p0, p1);
                    std::copy(p1, p1 + 3, p0);
                }
                std::copy(p0, p0 + 3, last[j]);
            }
            prevDrawn = true;
        }
        ++w.i;
        // Stopping before the layer's last group keeps w.h non-null for each group visited.
        if (w.i >= n - 1) break;
        w.Shift();
        prevColour = c;
    }
}

} // namespace ormex
