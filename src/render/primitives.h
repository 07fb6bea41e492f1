// The primitives every drawing of the OpenGL view ends in: atom balls and space-filling
// spheres, bonds as sticks or lines, points, lines, the axes of a layer and text labels in
// the program's own bitmap fonts, with the colour state they draw in (element and H-bond
// colours, the current atom and bond colours, the anaglyph eye colours).
//
// With RenderType kRenderRecord the primitives draw nothing in OpenGL and hand their call
// to the recorder (walk_record.h); with any back end but OpenGL and the recorder they do
// nothing.
#pragma once
#include "platform/rgbcolor.h"
#include "platform/types.h"

namespace ormex {

// Element and bond-class colours (components 0..1), filled by GL_init from gRGBColor.
extern f32 textureC[3], textureH[3], textureN[3], textureO[3], textureP[3], textureS[3],
    textureX[3];
extern f32 textureSSbnd[3], textureStrongHbnd[3], textureWeakHbnd[3], textureClash[3];
// Colour of the next atom ball and of the next bond.
extern f32 genericAtom[3], genericBond[3];
// Screen colour index of the background: a group colour equal to it means "by element".
extern u32 blackColorIndex;

// The element colour of an atomic number (1 H, 6 C, 7 N, 8 O, 15 P, 16 S, else X).
const f32 *ElementTexture(u16 atomicNumber);

void GL_create_obj(u32 index);
void GL_setAtomColor(u32 index);
void GL_atm(f64 x, f64 y, f64 z);
void GL_bnd(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2);
void GL_point(f64 x, f64 y, f64 z);
void GL_Fpoint(f32 x, f32 y, f32 z);
void DoDrawGLLine(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2);
void DoDrawGLLineDotted(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2);
void DoDrawGLAxis(i16 layer, u8 variant);
// A text label at a model point. In an OpenGL pass it is kept and drawn by DrawPassLabels
// once the pass has drawn everything else.
void GL_draw_string(f64 x, f64 y, f64 z, const char *text, RGBColor colour);
// Draws the labels the pass kept, over everything the pass drew (no depth test: a label is
// never hidden by the atoms, sticks or ribbon of its own residue), each with a one-pixel
// outline of the background colour so that it reads on anything of its own colour; labels
// nearer the end of the walk lie over earlier ones. Called at the end of each pass (each eye).
void DrawPassLabels();

// Label font by point size (unsigned comparison): 8 or less font10, 9 to 11 font13, else font20.
struct BitmapFontRec;
const BitmapFontRec &LabelFont(u16 size);

// Stick geometry of GL_bnd: the rotation (degrees, about axis) that turns +z onto d. A
// bond along the view axis turns by 0 (along +z) or 180 degrees about x (along -z); a bond
// of zero length by 0.
void StickRotation(const f64 d[3], f64 *angleDegrees, f64 axis[3]);

} // namespace ormex
