// The solid ribbon: sections swept along the ribbon path, group by group, with caps where
// the ribbon starts and stops, arrowheads where a helix or strand ends inside a run, and a
// short pointed extension at the end of every run.
#include <algorithm>

#include "model/records.h"
#include "render/ribbon_draw.h"
#include "render/ribbon_output.h"
#include "render/ribbon_path.h"
#include "render/ribbon_shapes.h"
#include "render/walk.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Section kind and sizes of a ribbon class.
struct ClassStyle {
    i16 kind;
    f64 width, thickness;
    f64 arrowWidth, arrowThickness; // the arrowhead's base inside a run
    bool arrow;
};

ClassStyle Style(u16 cls) {
    const RibbonPrefs &r = *Ribbons_Prefs;
    auto base = [](f32 size, f32 percent) { return static_cast<f64>(size * percent) / 100.0; };
    switch (cls) {
    case kRibbonHelix:
        return {static_cast<i16>(r.helixShape),
                r.helixWidth,
                r.helixThickness,
                base(r.helixWidth, r.helixArrowWidth),
                base(r.helixThickness, r.helixArrowThickness),
                r.helixArrow != 0};
    case kRibbonStrand:
        return {static_cast<i16>(r.strandShape),
                r.strandWidth,
                r.strandThickness,
                base(r.strandWidth, r.strandArrowWidth),
                base(r.strandThickness, r.strandArrowThickness),
                r.strandArrow != 0};
    default:
        return {static_cast<i16>(r.coilShape),
                r.coilWidth,
                r.coilThickness,
                r.coilWidth,
                r.coilThickness,
                false};
    }
}

void Copy3(f64 d[3], const f64 s[3]) {
    std::copy(s, s + 3, d);
}

// What the sweep carries from one group to the next.
struct Sweep {
    bool prevDrawn = false;
    u16 prevClass = kRibbonCoil;
    u32 prevColour = 0;
    f64 back[3] = {}; // the point behind the next section
};

// The end of the ribbon part drawn last: its end cap and the extension.
void CloseRun(Sweep &s) {
    theColorForFastLine = s.prevColour;
    DoDrawClosingShape(*DrawShapeC, s.prevClass, 1);
    FinishPrevGroup(DrawShapeC, s.prevClass);
    s.prevDrawn = false;
}

// The span of the walk's current group g (next group h).
void DrawSpan(const RibbonWalk &w, Sweep &s, const Matrix44 &basis, u32 c, u32 link) {
    const GroupRecord *g = w.g;
    const GroupRecord *h = w.h;
    const u16 cur = RibbonClassOf(g), nxt = RibbonClassOf(h);
    i32 steps = NB_SEG;
    if (!(g->flags & kGroupRibbon)) {
        if (!s.prevDrawn) return;
        steps = 1; // only the join into the hidden group and a cap
    }
    if (steps != 1 && !InSlab(g->coords()[1])) {
        s.prevDrawn = false;
        return;
    }
    f64 centreRows[4][3], leftRows[4][3];
    w.Rows(centreRows, 0);
    w.Rows(leftRows, 1);
    SplineSpan centre(basis, centreRows), left(basis, leftRows);
    f64 p0[3], q0[3], p1[3], q1[3];
    centre.Point(p0);
    left.Point(q0);
    const ClassStyle st = Style(cur);
    theColorForFastLine = c;
    for (i32 u = 0; u < steps;) {
        centre.Step();
        left.Step();
        centre.Point(p1);
        left.Point(q1);
        if (u == 0 && !s.prevDrawn)
            for (int k = 0; k < 3; ++k)
                s.back[k] = p0[k] - (p1[k] - p0[k]);
        rotateAroundAxis(p0, q0, DrawShapeN, s.back, st.kind, st.width, st.thickness);
        rotateAroundAxis(p1, q1, DrawShapeC, p0, st.kind, st.width, st.thickness);
        if (cur != nxt && u == NB_SEG - 2 && st.arrow) {
            // The arrowhead's base: the body is capped here and the head runs to the next
            // group's first section; the span's last step is left out.
            rotateAroundAxis(p1, q1, TEMP, p0, st.kind, st.arrowWidth, st.arrowThickness);
            DoDrawClosingShape(*DrawShapeC, cur, 1);
            ++u;
        }
        if (u == 0) {
            if (s.prevDrawn) {
                theColorForFastLine = link;
                const u16 pc = s.prevClass;
                if (cur == pc || pc == kRibbonCoil || !Style(pc).arrow) {
                    DoDrawShape(*LastShapeEnd, *DrawShapeN, pc);
                } else {
                    DoDrawShape(*LastTEMP, *DrawShapeN, pc);
                    DoDrawClosingShape(*LastTEMP, pc, 0);
                }
                theColorForFastLine = c;
            } else {
                DoDrawClosingShape(*DrawShapeN, cur, 0);
            }
        }
        if (steps != 1) {
            DoDrawShape(*DrawShapeN, *DrawShapeC, cur);
        } else {
            theColorForFastLine = link;
            DoDrawClosingShape(*DrawShapeN, cur, 1);
        }
        if (u == NB_SEG - 1 && !(h->flags & kGroupRibbon)) DoDrawClosingShape(*DrawShapeC, cur, 1);
        ++u;
        if (u < steps) {
            Copy3(s.back, p0);
            Copy3(p0, p1);
            Copy3(q0, q1);
        }
    }
    Copy3(s.back, p0);
    s.prevDrawn = steps != 1;
}

} // namespace

void FinishPrevGroup(RibbonShape *s, u16 cls) {
    const RibbonPrefs &r = *Ribbons_Prefs;
    f64 base = 1, tip = 1;
    if (cls == kRibbonHelix || cls == kRibbonStrand) {
        const bool helix = cls == kRibbonHelix;
        const f64 k = helix ? std::max(r.helixWidth, r.helixThickness)
                            : std::max(r.strandWidth, r.strandThickness);
        const bool arrow = helix ? r.helixArrow : r.strandArrow;
        if (arrow)
            base = (helix ? std::max(r.helixArrowWidth, r.helixArrowThickness)
                          : std::max(r.strandArrowWidth, r.strandArrowThickness)) /
                   100.0;
        tip = 0.5 / k;
    }
    f64 c[3];
    Copy3(c, s->points[10]);
    RibbonShape t = *s;
    for (int p = 0; p < 12; ++p)
        for (int k = 0; k < 3; ++k) {
            s->points[p][k] = (s->points[p][k] - c[k]) * base;
            t.points[p][k] = (t.points[p][k] - c[k]) * tip;
        }
    f64 d[3];
    ComputeNormal(d, s->points[10], s->points[5], s->points[11], 1.5);
    for (int p = 0; p < 12; ++p)
        for (int k = 0; k < 3; ++k) {
            s->points[p][k] += c[k];
            t.points[p][k] += c[k] + d[k];
        }
    DoDrawShape(*s, t, cls);
    DoDrawClosingShape(*s, cls, 0);
    DoDrawClosingShape(t, cls, 1);
}

void DrawRibbon(i16 layer) {
    if (!Ribbons_Prefs) return;
    RibbonWalk w(layer, true);
    InitMatrices();
    const i32 n = static_cast<i32>(w.n);
    if (n == 0) return;
    // The layer's last group counts as not bonded (RibbonWalk::Bonded): no flag is changed.
    Sweep s;
    for (;;) {
        if (w.state == 1) {
            if (s.prevDrawn) CloseRun(s);
            if (!w.FindRun()) break;
            s.prevDrawn = false;
        }
        w.g = w.Group(w.i);
        if (w.i + 1 >= n) {
            if (s.prevDrawn) {
                CloseRun(s);
                break;
            }
            w.h = w.g;
        } else {
            w.h = w.Group(w.i + 1);
            if (!w.h) w.h = w.g; // a run's last group before an empty slot of the table
        }
        if (w.i == w.runStart) w.StartRun();
        w.NextFrame();
        const u32 c = w.Colour(w.g);
        DrawSpan(w, s, SpanBasisMatrix(w.Basis(false)), c, s.prevDrawn ? s.prevColour : c);
        *LastShapeEnd = *DrawShapeC;
        *LastTEMP = *TEMP;
        s.prevClass = RibbonClassOf(w.g);
        s.prevColour = c;
        ++w.i;
        if (w.i >= n) break;
        w.Shift();
    }
    // A last group drawn after a hidden one leaves its part open: close it too.
    if (s.prevDrawn) CloseRun(s);
}

} // namespace ormex
