// The recording back end of the drawing walk (RenderType kRenderRecord): every atom, bond,
// point, line, text and triangle call reaches a RenderRecorder as one entry, with the walk state at
// the moment of the call. Tests check the drawers' output with it, without OpenGL.
#pragma once
#include <string>
#include <vector>

#include "platform/rgbcolor.h"
#include "platform/types.h"

namespace ormex {

enum class RecordKind : u8 { Atom, Bond, Point, Line, DottedLine, Text, Triangle };

// What a recorded triangle belongs to (the solid ribbon's pieces).
enum class RibbonPiece : u8 { None, Band, StartCap, EndCap };

struct RecordedCall {
    RecordKind kind;
    f64 p1[3];      // view space for Atom and Bond; model space for the others
    f64 p2[3];      // second end (Bond, Line, DottedLine); else 0
    u32 colour;     // theColorForFastLine at the call
    u16 atomSymbol; // AtomSymbol at the call
    u8 cpk;         // CPKcolors
    u8 isCA;
    u8 isHbond;
    u8 spacefill;
    u8 dotted;           // gDottedPOV_HBond (bonds) / stippled line
    u8 solid;            // gGLcomplexRendering at the call (1: solid objects)
    std::string text;    // Text
    RGBColor textColour; // Text
    // Triangle: p1, p2 and p3 in view space with their normals, the colour drawn
    // (components 0..1), the ribbon piece and class.
    f64 p3[3];
    f64 normals[3][3];
    f32 rgb[3];
    RibbonPiece piece;
    u16 ribbonClass;
};

class RenderRecorder {
  public:
    std::vector<RecordedCall> calls;
    void Add(const RecordedCall &c) { calls.push_back(c); }
    void Clear() { calls.clear(); }
    size_t Count(RecordKind k) const;
    std::vector<RecordedCall> Of(RecordKind k) const;
};

// The recorder that kRenderRecord writes to (null: the calls are dropped).
extern RenderRecorder *gRenderRecorder;

// Called by Atom, Bond and the primitives with the back end kRenderRecord.
void RecordAtom(const f64 p[3]);
void RecordBond(const f64 a[3], const f64 b[3]);
void RecordPoint(f64 x, f64 y, f64 z);
void RecordLine(const f64 a[3], const f64 b[3], bool dotted);
void RecordText(const f64 p[3], const char *text, RGBColor colour);
void RecordTriangle(const f64 (*points)[3], const f64 (*normals)[3], const f32 rgb[3],
                    RibbonPiece piece, u16 ribbonClass);

} // namespace ormex
