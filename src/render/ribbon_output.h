// Output of the solid ribbon's pieces: a band of twenty triangles joining two sections and
// a cap of ten triangles closing one section, sent to the back end of the walk (RenderType):
// OpenGL triangles with per-vertex normals and face colours, POV-Ray smooth triangles in the
// scene's objects file, or the recording back end. Sections come in layer coordinates and
// are brought into view space here.
#pragma once
#include <string>

#include "platform/types.h"

namespace ormex {

struct RibbonShape;

// Face colours of the POV-Ray writer (red, green, blue in 0..1), filled per band or cap.
extern f64 TopTexture[3], SideTexture[3], BottomTexture[3];

// OpenGL bands and caps go to the solid batch's vertex arrays (render/solid_batch.h), drawn
// at the end of the ribbon in the order given: the same triangles, vertices, normals and
// colours as one glVertex call each, which Mesa's immediate mode copied into fresh buffers
// (most of a ribbon frame). False draws them vertex by vertex (the pictures are compared).
extern bool gRibbonArrays;

// The band from section a to section b, of ribbon class cls, in theColorForFastLine.
void DoDrawShape(const RibbonShape &a, const RibbonShape &b, u16 cls);
// The cap of section s: flag 0 a start cap (shaded with inNormals 10), else an end cap
// (outNormals 10).
void DoDrawClosingShape(const RibbonShape &s, u16 cls, u8 flag);

// The back-end writers, with sections already in view space.
void DoDrawGLShape(const RibbonShape &a, const RibbonShape &b, u16 cls);
void DoDrawClosingGLShape(const RibbonShape &s, u16 cls, u8 flag);
void DoDrawPovShape(const RibbonShape &a, const RibbonShape &b, u16 cls);
void DoDrawClosingPovShape(const RibbonShape &s, u16 cls, u8 flag);

// The POV-Ray text of a band (twenty "smooth_triangle" lines) and of a cap (ten), with
// the colours of TopTexture, SideTexture and BottomTexture.
std::string PovBandText(const RibbonShape &a, const RibbonShape &b);
std::string PovCapText(const RibbonShape &s, u8 flag);

// The three face colours (top, side, bottom; components 0..1) of a band of class cls in
// the colour index `groupColour`: the class's own face colour where its switch is on.
void RibbonFaceColours(u16 cls, u32 groupColour, f32 out[3][3]);

} // namespace ormex
