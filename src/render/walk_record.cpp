// The recording back end of the drawing walk.
#include "render/walk_record.h"

#include "render/walk.h"
#include "settings/settings.h"

namespace ormex {

// Each Record function turns one drawing call into a RecordedCall and appends it to the recorder
// set here. Base first stamps the entry with the walk's globals as they stand, so a drawer has to
// set colour, symbol and flags before it draws; the function then adds its own points, text or
// normals. Count and Of read the list back by kind.
RenderRecorder *gRenderRecorder = nullptr;

size_t RenderRecorder::Count(RecordKind k) const {
    size_t n = 0;
    for (const auto &c : calls)
        n += (c.kind == k);
    return n;
}

// Returns copies in call order, so the result outlives a later Clear().
std::vector<RecordedCall> RenderRecorder::Of(RecordKind k) const {
    std::vector<RecordedCall> out;
    for (const auto &c : calls)
        if (c.kind == k) out.push_back(c);
    return out;
}

namespace {

// The entry starts value-initialised, so what a kind does not fill stays zero or empty: an Atom
// keeps p2 at 0 and piece at None.
RecordedCall Base(RecordKind kind) {
    RecordedCall c{};
    c.kind = kind;
    c.colour = theColorForFastLine;
    c.atomSymbol = AtomSymbol;
    c.cpk = CPKcolors;
    c.isCA = isCA;
    c.isHbond = isHbond;
    c.spacefill = spacefill;
    c.dotted = gDottedPOV_HBond;
    c.solid = gGLcomplexRendering ? 1 : 0;
    return c;
}

void Copy3(f64 d[3], const f64 s[3]) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

} // namespace

void RecordAtom(const f64 p[3]) {
    if (!gRenderRecorder) return;
    RecordedCall c = Base(RecordKind::Atom);
    Copy3(c.p1, p);
    gRenderRecorder->Add(c);
}

void RecordBond(const f64 a[3], const f64 b[3]) {
    if (!gRenderRecorder) return;
    RecordedCall c = Base(RecordKind::Bond);
    Copy3(c.p1, a);
    Copy3(c.p2, b);
    gRenderRecorder->Add(c);
}

void RecordPoint(f64 x, f64 y, f64 z) {
    if (!gRenderRecorder) return;
    RecordedCall c = Base(RecordKind::Point);
    c.p1[0] = x;
    c.p1[1] = y;
    c.p1[2] = z;
    gRenderRecorder->Add(c);
}

void RecordLine(const f64 a[3], const f64 b[3], bool dotted) {
    if (!gRenderRecorder) return;
    RecordedCall c = Base(dotted ? RecordKind::DottedLine : RecordKind::Line);
    Copy3(c.p1, a);
    Copy3(c.p2, b);
    // Replaces the gDottedPOV_HBond value from Base, so that the flag agrees with the kind chosen
    // above.
    c.dotted = dotted;
    gRenderRecorder->Add(c);
}

void RecordText(const f64 p[3], const char *text, RGBColor colour) {
    if (!gRenderRecorder) return;
    RecordedCall c = Base(RecordKind::Text);
    Copy3(c.p1, p);
    // A std::string must not be built from a null pointer; null is recorded as empty text.
    c.text = text ? text : "";
    c.textColour = colour;
    gRenderRecorder->Add(c);
}

void RecordTriangle(const f64 (*points)[3], const f64 (*normals)[3], const f32 rgb[3],
                    RibbonPiece piece, u16 ribbonClass) {
    if (!gRenderRecorder) return;
    RecordedCall c = Base(RecordKind::Triangle);
    Copy3(c.p1, points[0]);
    Copy3(c.p2, points[1]);
    Copy3(c.p3, points[2]);
    for (int k = 0; k < 3; ++k) {
        Copy3(c.normals[k], normals[k]);
        c.rgb[k] = rgb[k];
    }
    c.piece = piece;
    c.ribbonClass = ribbonClass;
    gRenderRecorder->Add(c);
}

} // namespace ormex
