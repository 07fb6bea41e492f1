// The OpenGL primitives of the 3D view and the colour state they draw in.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/records.h"
#include "platform/fonts/bitmap_font.h"
#include "render/colour.h"
#include "render/primitives.h"
#include "render/scene.h"
#include "render/scene_internal.h"
#include "render/solid_batch.h"
#include "render/walk.h"
#include "render/walk_record.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

f32 textureC[3], textureH[3], textureN[3], textureO[3], textureP[3], textureS[3], textureX[3];
f32 textureSSbnd[3], textureStrongHbnd[3], textureWeakHbnd[3], textureClash[3];
f32 genericAtom[3] = {1, 1, 1}, genericBond[3] = {1, 1, 1};
u32 blackColorIndex = 0;

namespace {

void ToFloat(f32 out[3], const RGBColor &c) {
    out[0] = c.red / 65535.f;
    out[1] = c.green / 65535.f;
    out[2] = c.blue / 65535.f;
}

void IndexToFloat(f32 out[3], u32 index) {
    ToFloat(out, Index2Color(index));
}

// The colour a primitive draws in: the eye's colour in anaglyph stereo.
const f32 *EyeOr(const f32 *c) {
    if (Anaglyph()) return AnaglyphEyeColor();
    return c;
}

void SetColour(const f32 *c) {
    const f32 *e = EyeOr(c);
    glColor3f(e[0], e[1], e[2]);
}

bool SolidNow() {
    return gGLcomplexRendering && (!gGLRotationInProgress || gQ3DStaySolidInMotion);
}

} // namespace

const f32 *ElementTexture(u16 n) {
    switch (n) {
    case 1:
        return textureH;
    case 6:
        return textureC;
    case 7:
        return textureN;
    case 8:
        return textureO;
    case 15:
        return textureP;
    case 16:
        return textureS;
    default:
        return textureX;
    }
}

void GL_init() {
    blackColorIndex = Color2Index(Q3DbgColor);
    ToFloat(textureC, gRGBColor[0]);
    ToFloat(textureH, gRGBColor[1]);
    ToFloat(textureN, gRGBColor[2]);
    ToFloat(textureO, gRGBColor[3]);
    ToFloat(textureP, gRGBColor[4]);
    ToFloat(textureS, gRGBColor[5]);
    ToFloat(textureX, gRGBColor[6]);
    ToFloat(textureSSbnd, gRGBColor[11]);
    ToFloat(textureStrongHbnd, gRGBColor[12]);
    ToFloat(textureWeakHbnd, gRGBColor[13]);
    ToFloat(textureClash, gRGBColor[14]);
}

void GL_create_obj(u32 index) {
    CPKcolors = (index == blackColorIndex);
    if (!CPKcolors) {
        IndexToFloat(genericAtom, index);
        if (!spacefill) IndexToFloat(genericBond, index);
    }
}

void GL_setAtomColor(u32 index) {
    IndexToFloat(genericAtom, index);
}

void GL_atm(f64 x, f64 y, f64 z) {
    bool draw;
    if (gGLcomplexRendering) {
        if (gGLRotationInProgress && !gQ3DStaySolidInMotion)
            draw = false;
        else
            draw = Q3DshowAtomsJoiningbonds || spacefill;
    } else {
        draw = spacefill;
    }
    if (!draw) return;
    f32 r = (AtomSymbol < kNbElements) ? periodicTable[AtomSymbol].radius : 1.5f;
    if (CPKcolors) {
        const f32 *e = ElementTexture(AtomSymbol);
        genericAtom[0] = e[0];
        genericAtom[1] = e[1];
        genericAtom[2] = e[2];
    }
    if (!spacefill) {
        if (!Q3DkeepAtomProportions) r = 1;
        if (isCA) r *= Q3D_CArelativesize / 100.f;
    }
    if (!DrawGL()) return;
    AddSolidBall(spacefill ? kSolidSphere : kSolidBall, EyeOr(genericAtom), x, y, z, r);
}

void StickRotation(const f64 d[3], f64 *angle, f64 axis[3]) {
    const f64 L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    axis[0] = 1;
    axis[1] = 0;
    axis[2] = 0;
    *angle = 0;
    if (L == 0) return;
    const f64 ax = d[1], ay = -d[0];
    const f64 la = std::sqrt(ax * ax + ay * ay);
    if (la == 0) {
        // Along the view axis: no turn for +z, a half turn about x for -z.
        *angle = d[2] < 0 ? 180.0 : 0.0;
        return;
    }
    axis[0] = ax / la;
    axis[1] = ay / la;
    axis[2] = 0;
    f64 c = d[2] / L;
    if (c > 1) c = 1;
    if (c < -1) c = -1;
    *angle = -std::acos(c) * 180.0 / M_PI;
}

void GL_bnd(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2) {
    if (spacefill && !gGLRotationInProgress) return;
    if (CPKcolors) {
        const f32 *e = ElementTexture(AtomSymbol);
        genericBond[0] = e[0];
        genericBond[1] = e[1];
        genericBond[2] = e[2];
    }
    if (!DrawGL()) return;
    const bool dashed = isHbond && gDottedPOV_HBond;
    if (SolidNow()) {
        const f64 a[3] = {x1, y1, z1}, b[3] = {x2, y2, z2};
        AddSolidStick(dashed, EyeOr(genericBond), a, b);
    } else {
        if (dashed) {
            glLineStipple(1, 0xF0F0);
            glEnable(GL_LINE_STIPPLE);
        } else {
            glDisable(GL_LINE_STIPPLE);
        }
        SetColour(genericBond);
        glBegin(GL_LINES);
        glNormal3f(0, 0, 1);
        glVertex3d(x1, y1, z1);
        glVertex3d(x2, y2, z2);
        glEnd();
        glDisable(GL_LINE_STIPPLE);
    }
}

void GL_point(f64 x, f64 y, f64 z) {
    if (RenderType == kRenderRecord) {
        RecordPoint(x, y, z);
        return;
    }
    if (!DrawGL()) return;
    f64 q[3];
    transformPoint(q, x, y, z, *gCurViewMatrix);
    f32 c[3];
    IndexToFloat(c, theColorForFastLine);
    SetColour(c);
    glBegin(GL_POINTS);
    glVertex3d(q[0], q[1], q[2]);
    glEnd();
}

void GL_Fpoint(f32 x, f32 y, f32 z) {
    if (RenderType == kRenderRecord) {
        RecordPoint(x, y, z);
        return;
    }
    if (!DrawGL()) return;
    f64 q[3];
    transformFPoint(q, x, y, z, *gCurViewMatrix);
    f32 c[3];
    IndexToFloat(c, theColorForFastLine);
    SetColour(c);
    glBegin(GL_POINTS);
    glNormal3f(0, 0, 1);
    glVertex3d(q[0], q[1], q[2]);
    glEnd();
}

namespace {

void Line(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2, bool dotted) {
    if (RenderType == kRenderRecord) {
        const f64 a[3] = {x1, y1, z1}, b[3] = {x2, y2, z2};
        RecordLine(a, b, dotted);
        return;
    }
    if (!DrawGL()) return;
    if (dotted) {
        glLineStipple(1, 0xF0F0);
        glEnable(GL_LINE_STIPPLE);
    }
    f64 p[3], q[3];
    transformPoint(p, x1, y1, z1, *gCurViewMatrix);
    transformPoint(q, x2, y2, z2, *gCurViewMatrix);
    f32 c[3];
    IndexToFloat(c, theColorForFastLine);
    SetColour(c);
    glNormal3f(0, 1, 0);
    glBegin(GL_LINES);
    glVertex3d(p[0], p[1], p[2]);
    glVertex3d(q[0], q[1], q[2]);
    glEnd();
    if (dotted) glDisable(GL_LINE_STIPPLE);
}

} // namespace

void DoDrawGLLine(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2) {
    Line(x1, y1, z1, x2, y2, z2, false);
}

void DoDrawGLLineDotted(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2) {
    Line(x1, y1, z1, x2, y2, z2, true);
}

void DoDrawGLAxis(i16 layer, u8 variant) {
    if (variant != 0 || layer < 0 || layer >= kMaxLayers) return;
    const LayerFramePoints &f = PDB[layer].frame;
    const u16 colours[3][3] = {{65535, 0, 0}, {0, 65535, 0}, {0, 0, 65535}};
    for (int i = 0; i < 3; ++i) {
        RGBColor c;
        SetRGBColor(&c, colours[i][0] / 65535.0, colours[i][1] / 65535.0, colours[i][2] / 65535.0);
        theColorForFastLine = Color2Index(c);
        const f64 d[3] = {f.p[i][0] - f.p[3][0], f.p[i][1] - f.p[3][1], f.p[i][2] - f.p[3][2]};
        DoDrawGLLine(0, 0, 0, 1.75 * d[0], 1.75 * d[1], 1.75 * d[2]);
    }
}

const BitmapFontRec &LabelFont(u16 size) {
    if (size <= 8) return font10;
    if (size <= 11) return font13;
    return font20;
}

namespace {

// A label of the pass, kept until the pass has drawn everything else: its raster point (the
// model point under the view matrix, in the coordinates of the pass's camera), its text, the
// font of the label size it was asked in and its colour as drawn (faded by the slab, the
// eye's colour in anaglyph stereo).
struct PendingLabel {
    f64 p[3];
    f32 colour[3];
    const BitmapFontRec *font;
    std::string text;
};

std::vector<PendingLabel> &PendingLabels() {
    static std::vector<PendingLabel> labels;
    return labels;
}

// The outline glyphs of a label font: each glyph's box grown by a pixel on every side (its
// origin moved to match), with the pixels that lie next to an ink pixel of the glyph (one
// of the eight around it). Drawn in the background colour under the text, they give the
// same pixels as the text drawn one pixel off in each of the eight directions, in one pass.
// Made on first use of a font and kept for the run.
const BitmapFontRec &OutlineFont(const BitmapFontRec &font) {
    struct Outline {
        std::vector<BitmapCharRec> glyphs;
        std::vector<const BitmapCharRec *> table;
        std::vector<std::vector<u8>> bits;
        BitmapFontRec font;
    };
    static std::map<const BitmapFontRec *, Outline> outlines;
    const auto [it, made] = outlines.try_emplace(&font);
    Outline &o = it->second;
    if (!made) return o.font;
    const size_t n = static_cast<size_t>(std::max(font.num_chars, 0));
    o.glyphs.reserve(n); // the table points into it
    o.bits.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const BitmapCharRec *ch = font.ch[i];
        if (!ch) {
            o.table.push_back(nullptr);
            continue;
        }
        const int inRow = (ch->width + 7) / 8, w = ch->width + 2, h = ch->height + 2;
        const int outRow = (w + 7) / 8;
        std::vector<u8> &bits = o.bits.emplace_back(static_cast<size_t>(outRow) * h, 0);
        for (int y = 0; y < ch->height; ++y)
            for (int x = 0; x < ch->width; ++x) {
                if (!(ch->bitmap[y * inRow + x / 8] & (0x80 >> (x % 8)))) continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (dx == 0 && dy == 0) continue;
                        const int ox = x + 1 + dx, oy = y + 1 + dy;
                        bits[static_cast<size_t>(oy) * outRow + ox / 8] |=
                            static_cast<u8>(0x80 >> (ox % 8));
                    }
            }
        o.glyphs.push_back({w, h, ch->xorig + 1, ch->yorig + 1, ch->advance, bits.data()});
        o.table.push_back(&o.glyphs.back());
    }
    o.font = {font.name, font.num_chars, font.first, o.table.data()};
    return o.font;
}

// The text of a label once in `font` and the current colour (the raster colour is taken
// when the raster position is set).
void LabelText(const PendingLabel &label, const BitmapFontRec &font) {
    glRasterPos3d(label.p[0], label.p[1], label.p[2]);
    for (const char *s = label.text.c_str(); *s; ++s) {
        // Latin-1 bytes above 0x7F (the Angstrom and degree signs of measurements) are
        // glyphs of the fonts too.
        const BitmapCharRec *ch = FontGlyph(font, static_cast<u8>(*s));
        if (!ch) continue;
        glBitmap(ch->width, ch->height, ch->xorig, ch->yorig, ch->advance, 0, ch->bitmap);
    }
}

} // namespace

// Handed to the recorder, or kept for DrawPassLabels at the end of the OpenGL pass.
void GL_draw_string(f64 x, f64 y, f64 z, const char *text, RGBColor colour) {
    if (!text) return;
    if (RenderType == kRenderRecord) {
        const f64 p[3] = {x, y, z};
        RecordText(p, text, colour);
        return;
    }
    if (!DrawGL()) return;
    PendingLabel label;
    transformPoint(label.p, x, y, z, *gCurViewMatrix);
    if (gGLcomplexRendering) {
        label.p[0] += 0.25;
        label.p[2] += 0.4;
    }
    f64 factor = 1;
    if (slab) {
        f64 n, f;
        SlabPlanes(&n, &f);
        const f64 d = CameraPosZ / gViewScale;
        factor = (f - n) != 0 ? 2 - (d - label.p[2] - n) / (f - n) : 1;
    }
    f32 c[3];
    ToFloat(c, colour);
    for (f32 &v : c)
        v = static_cast<f32>(v * factor);
    const f32 *e = EyeOr(c);
    for (int k = 0; k < 3; ++k)
        label.colour[k] = e[k];
    label.font = &LabelFont(static_cast<u16>(gLabelTextSize));
    label.text = text;
    PendingLabels().push_back(std::move(label));
}

void DrawPassLabels() {
    std::vector<PendingLabel> &labels = PendingLabels();
    if (labels.empty() || !DrawGL()) {
        labels.clear();
        return;
    }
    FlushSolids();
    const bool depth = glIsEnabled(GL_DEPTH_TEST), lighting = glIsEnabled(GL_LIGHTING),
               fog = glIsEnabled(GL_FOG);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    GLint swap, lsb, rowLength, skipRows, skipPixels, alignment;
    glGetIntegerv(GL_UNPACK_SWAP_BYTES, &swap);
    glGetIntegerv(GL_UNPACK_LSB_FIRST, &lsb);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    f32 halo[3];
    ToFloat(halo, Q3DbgColor);
    for (const PendingLabel &label : labels) {
        // The outline in the background colour, then the text itself.
        glColor3f(halo[0], halo[1], halo[2]);
        LabelText(label, OutlineFont(*label.font));
        glColor3f(label.colour[0], label.colour[1], label.colour[2]);
        LabelText(label, *label.font);
    }
    labels.clear();
    glPixelStorei(GL_UNPACK_SWAP_BYTES, swap);
    glPixelStorei(GL_UNPACK_LSB_FIRST, lsb);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    if (fog) glEnable(GL_FOG);
    if (lighting) glEnable(GL_LIGHTING);
    if (depth) glEnable(GL_DEPTH_TEST);
}

} // namespace ormex
