// Bands and caps of the solid ribbon to OpenGL, POV-Ray or the recording back end.
#include "render/ribbon_output.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "core/alerts.h"
#include "model/geometry.h"
#include "model/view.h"
#include "platform/platform.h"
#include "render/pov_backend.h"
#include "render/ribbon_shapes.h"
#include "render/scene.h"
#include "render/scene_internal.h"
#include "render/solid_batch.h"
#include "render/walk.h"
#include "render/walk_record.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

// Turns the sections of the solid ribbon into coloured triangles for the active back end.
// DoDrawShape and DoDrawClosingShape copy their sections into view space with gCurViewMatrix, then
// branch on RenderType to the recorder, the POV-Ray writer or OpenGL. The three routes share
// ForBandTriangles and ForCapTriangles, so they receive the same triangles in the same order.
// Colours are worked out from theColorForFastLine at the moment of the call, so a caller sets it
// first. The POV-Ray text functions instead read the three texture arrays, which must be filled
// before they run.
f64 TopTexture[3], SideTexture[3], BottomTexture[3];
bool gRibbonArrays = true;

namespace {

// These index the colour rows filled by RibbonFaceColours and the pointer table in PovBandText, so
// all of them must keep the order top, side, bottom.
constexpr int kTop = 0, kSide = 1, kBottom = 2;

// Face group of face f (1 to 10): 4-7 top, 3 and 8 sides, the others bottom.
int FaceGroup(int f) {
    // Face f lies between section points f - 1 and f % 10. Face 3, for example, joins points 2 and
    // 3, which in the rectangle template is the edge at x = -0.5.
    return (f >= 4 && f <= 7) ? kTop : (f == 3 || f == 8) ? kSide : kBottom;
}

// Works on a copy, so the caller's section stays in layer coordinates and can be used again for
// the next band. All twelve entries are transformed, including the centre point 10 that the caps
// need.
RibbonShape ToView(const RibbonShape &s) {
    RibbonShape v;
    for (int k = 0; k < 12; ++k) {
        TransformCoord(v.points[k], s.points[k][0], s.points[k][1], s.points[k][2],
                       *gCurViewMatrix);
        TransformNormal(v.inNormals[k], s.inNormals[k][0], s.inNormals[k][1], s.inNormals[k][2],
                        *gCurViewMatrix);
        TransformNormal(v.outNormals[k], s.outNormals[k][0], s.outNormals[k][1], s.outNormals[k][2],
                        *gCurViewMatrix);
    }
    return v;
}

// The colour a face draws in: the eye's colour in anaglyph stereo.
const f32 *EyeOr(const f32 *c) {
    return Anaglyph() ? AnaglyphEyeColor() : c;
}

// Under another render type the callers return before transforming or counting anything.
bool Drawable() {
    return RenderType == kRenderOpenGL || RenderType == kRenderPOV || RenderType == kRenderRecord;
}

// The normal has to come first, because glVertex3f takes the normal that is current when it is
// called.
void Vertex(const f64 *n, const f64 *p) {
    glNormal3f(static_cast<f32>(n[0]), static_cast<f32>(n[1]), static_cast<f32>(n[2]));
    glVertex3f(static_cast<f32>(p[0]), static_cast<f32>(p[1]), static_cast<f32>(p[2]));
}

// Calls fn(points, normals, faceGroup) for the twenty triangles of a band, in the order of
// the writers: A k, A k', B k' then B k', B k, A k.
template <typename Fn> void ForBandTriangles(const RibbonShape &a, const RibbonShape &b, Fn fn) {
    for (int f = 1; f <= 10; ++f) {
        // The modulo closes the ring: face 10 joins point 9 back to point 0.
        const int k = f - 1, k2 = f % 10;
        const f64 *p1[3] = {a.points[k], a.points[k2], b.points[k2]};
        // A face leaves point k with its out normal and arrives at k2 with its in normal. Where
        // the two differ at a point the edge is sharp: rectangle point 2 has in (0,-1) and out
        // (-1,0), so face 2 ends shaded as bottom while face 3 starts shaded as side. Equal
        // normals give a smooth transition.
        const f64 *n1[3] = {a.outNormals[k], a.inNormals[k2], b.inNormals[k2]};
        fn(p1, n1, FaceGroup(f));
        const f64 *p2[3] = {b.points[k2], b.points[k], a.points[k]};
        const f64 *n2[3] = {b.inNormals[k2], b.outNormals[k], a.outNormals[k]};
        fn(p2, n2, FaceGroup(f));
    }
}

// Builds a fan around the centre point 10, with one normal for the whole cap so that it shades
// flat. The last triangle wraps from point 9 to point 0.
template <typename Fn> void ForCapTriangles(const RibbonShape &s, u8 flag, Fn fn) {
    const f64 *n = flag == 0 ? s.inNormals[10] : s.outNormals[10];
    for (int f = 1; f <= 10; ++f) {
        const f64 *p[3] = {s.points[10], s.points[f - 1], s.points[f % 10]};
        const f64 *nn[3] = {n, n, n};
        fn(p, nn, kSide);
    }
}

// Gathers the separately pointed-to vertices and normals into the contiguous 3 x 3 arrays that
// RecordTriangle is given.
void Record(const f64 *const *p, const f64 *const *n, const f32 *rgb, RibbonPiece piece, u16 cls) {
    f64 pts[3][3], nrm[3][3];
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k)
            pts[v][k] = p[v][k], nrm[v][k] = n[v][k];
    RecordTriangle(pts, nrm, rgb, piece, cls);
}

void PovVector(std::string &out, const f64 *v) {
    char buf[96];
    // Z is negated because POV-Ray's coordinate system is left-handed while the OpenGL view space
    // is right-handed. Points and normals both pass through here, so they stay consistent.
    std::snprintf(buf, sizeof buf, "<%.3f,%.3f,%.3f>", v[0], v[1], -v[2]);
    out += buf;
}

void PovTriangle(std::string &out, const f64 *const *p, const f64 *const *n, const f64 *colour) {
    const int form = PovTriangleForm(p, n, 3);
    // The form decides the keyword and also whether a normal follows each point, since
    // smooth_triangle expects point and normal pairs. When the form is kPovNoTriangle nothing is
    // appended, so a band can give fewer than twenty lines.
    if (form == kPovNoTriangle) return;
    out += form == kPovSmoothTriangle ? "smooth_triangle {" : "triangle {";
    for (int v = 0; v < 3; ++v) {
        if (v) out += ",";
        PovVector(out, p[v]);
        if (form == kPovSmoothTriangle) PovVector(out, n[v]);
    }
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "texture{pigment{ colour red %.2f green %.2f blue %.2f} finish{ RIBBON_FINISH }}",
                  colour[0], colour[1], colour[2]);
    out += buf;
    out += "}\n";
}

// For a cap all three arrays receive the side colour, so whatever face the text functions look up,
// the cap has one colour. The next band has to fill them again.
void FillTextures(u16 cls, bool cap) {
    f32 c[3][3];
    RibbonFaceColours(cls, theColorForFastLine, c);
    for (int k = 0; k < 3; ++k) {
        TopTexture[k] = cap ? c[kSide][k] : c[kTop][k];
        SideTexture[k] = c[kSide][k];
        BottomTexture[k] = cap ? c[kSide][k] : c[kBottom][k];
    }
}

} // namespace

void RibbonFaceColours(u16 cls, u32 groupColour, f32 out[3][3]) {
    // Classes above kRibbonCoil are treated as coil before they index the preference tables.
    if (cls > kRibbonCoil) cls = kRibbonCoil;
    const RGBColor own = Index2Color(groupColour);
    for (int f = 0; f < 3; ++f) {
        const RGBColor &c = (Ribbons_Prefs && Ribbons_Prefs->ownFaceColor[cls][f])
                                ? Ribbons_Prefs->faceColor[cls][f]
                                : own;
        // Colour channels are 16-bit, so 65535 becomes 1.0 and 0 stays 0.
        out[f][0] = c.red / 65535.f;
        out[f][1] = c.green / 65535.f;
        out[f][2] = c.blue / 65535.f;
    }
}

void DoDrawShape(const RibbonShape &a, const RibbonShape &b, u16 cls) {
    if (!Drawable()) return;
    const RibbonShape va = ToView(a), vb = ToView(b);
    if (RenderType == kRenderPOV) {
        DoDrawPovShape(va, vb, cls);
        return;
    }
    if (RenderType == kRenderRecord) {
        f32 c[3][3];
        RibbonFaceColours(cls, theColorForFastLine, c);
        ForBandTriangles(va, vb, [&](const f64 *const *p, const f64 *const *n, int face) {
            Record(p, n, c[face], RibbonPiece::Band, cls);
        });
        // The recording route counts the band here, whereas the POV-Ray and OpenGL writers do
        // their own counting. Caps are not counted on any route.
        ++nbGroupsRendered;
        return;
    }
    DoDrawGLShape(va, vb, cls);
}

void DoDrawClosingShape(const RibbonShape &s, u16 cls, u8 flag) {
    if (!Drawable()) return;
    const RibbonShape vs = ToView(s);
    if (RenderType == kRenderPOV) {
        DoDrawClosingPovShape(vs, cls, flag);
        return;
    }
    if (RenderType == kRenderRecord) {
        f32 c[3][3];
        RibbonFaceColours(cls, theColorForFastLine, c);
        ForCapTriangles(vs, flag, [&](const f64 *const *p, const f64 *const *n, int) {
            Record(p, n, c[kSide], flag == 0 ? RibbonPiece::StartCap : RibbonPiece::EndCap, cls);
        });
        return;
    }
    DoDrawClosingGLShape(vs, cls, flag);
}

void DoDrawGLShape(const RibbonShape &a, const RibbonShape &b, u16 cls) {
    // Counting comes before the DrawGL test, so a band counts even when no OpenGL call follows.
    ++nbGroupsRendered;
    if (!DrawGL()) return;
    f32 c[3][3];
    RibbonFaceColours(cls, theColorForFastLine, c);
    if (gRibbonArrays) {
        ForBandTriangles(a, b, [&](const f64 *const *p, const f64 *const *n, int face) {
            AddSolidTriangle(p, n, EyeOr(c[face]));
        });
        return;
    }
    glBegin(GL_TRIANGLES);
    // No face group is -1, so the first triangle sets a colour. After that the colour changes only
    // between groups: bottom, side, top, side, bottom, which makes five glColor3f calls for twenty
    // triangles.
    int current = -1;
    ForBandTriangles(a, b, [&](const f64 *const *p, const f64 *const *n, int face) {
        if (face != current) {
            const f32 *e = EyeOr(c[face]);
            glColor3f(e[0], e[1], e[2]);
            current = face;
        }
        for (int v = 0; v < 3; ++v)
            Vertex(n[v], p[v]);
    });
    glEnd();
}

void DoDrawClosingGLShape(const RibbonShape &s, u16 cls, u8 flag) {
    if (!DrawGL()) return;
    f32 c[3][3];
    RibbonFaceColours(cls, theColorForFastLine, c);
    const f32 *e = EyeOr(c[kSide]);
    if (gRibbonArrays) {
        ForCapTriangles(s, flag, [&](const f64 *const *p, const f64 *const *n, int) {
            AddSolidTriangle(p, n, e);
        });
        return;
    }
    glColor3f(e[0], e[1], e[2]);
    glBegin(GL_TRIANGLES);
    ForCapTriangles(s, flag, [&](const f64 *const *p, const f64 *const *n, int) {
        for (int v = 0; v < 3; ++v)
            Vertex(n[v], p[v]);
    });
    glEnd();
}

std::string PovBandText(const RibbonShape &a, const RibbonShape &b) {
    std::string out;
    const f64 *colours[3] = {TopTexture, SideTexture, BottomTexture};
    ForBandTriangles(a, b, [&](const f64 *const *p, const f64 *const *n, int face) {
        PovTriangle(out, p, n, colours[face]);
    });
    return out;
}

std::string PovCapText(const RibbonShape &s, u8 flag) {
    std::string out;
    ForCapTriangles(s, flag, [&](const f64 *const *p, const f64 *const *n, int) {
        PovTriangle(out, p, n, SideTexture);
    });
    return out;
}

void DoDrawPovShape(const RibbonShape &a, const RibbonShape &b, u16 cls) {
    // Must precede PovBandText, which takes its colours from the arrays filled here.
    FillTextures(cls, false);
    POV_write(PovBandText(a, b));
    ++nbGroupsRendered;
    // The export advances once per band; caps do not step it.
    StepPovExport();
}

void DoDrawClosingPovShape(const RibbonShape &s, u16 cls, u8 flag) {
    FillTextures(cls, true);
    POV_write(PovCapText(s, flag));
}

} // namespace ormex
