// The path of a layer's ribbon, shared by the line ribbon and the solid ribbon: a cubic
// B-spline through one guide frame per pair of bonded residues (a centre near the middle
// of the two alpha carbons and a side vector across the ribbon, from the peptide plane),
// clamped at both ends of every run of bonded residues, evaluated by forward differences.
// Each residue owns one span of the path.
#pragma once
#include "model/geometry.h"
#include "platform/types.h"

namespace ormex {

struct GroupRecord;

// Spline bases, each premultiplied by the forward-difference matrix of the step.
extern Matrix44 M1, M_2, M_1, M_prevlast, M_last;
// The current span: a basis times the control points.
extern Matrix44 M;
// Steps drawn per span: 3 (steps of 1/5) with pathSubdivision 1, else 6 (steps of 1/8).
extern i16 NB_SEG;
// Fills NB_SEG and the five bases from the ribbon settings.
void InitMatrices();

// Basis of a span (an index into the table of bases above).
enum SpanBasis : u8 { kBasisInner, kBasisFirst, kBasisSecond, kBasisPrevLast, kBasisLast };
const Matrix44 &SpanBasisMatrix(SpanBasis b);

// One evaluated spline: M := basis x control rows (four points given as f64[4][3]; they
// enter in single precision with weight 1); Point() is the curve at the current step,
// Step() advances by one forward difference.
class SplineSpan {
  public:
    SplineSpan(const Matrix44 &basis, const f64 (*rows)[3]);
    void Point(f64 out[3]) const;
    void Step();

  private:
    Matrix44 m_;
};

// The backbone slots 0 (N), 1 (CA), 2 (C) and 3 (O) of the group all exist and are defined.
bool RibbonBackboneDefined(const GroupRecord *g);

// The state of the walk over a layer's groups: runs of bonded residues and their guide
// frames. A group is bonded to the next when it carries flag 0x100, is not the layer's
// last group, and both groups have their four backbone atoms defined (a missing or
// undefined atom breaks the ribbon there instead of sending it far away).
struct RibbonWalk {
    i16 layer = 0;
    u32 n = 0;             // groups of the layer
    bool solid = false;    // frames take the full class width (else half of it)
    u32 background = 0;    // colour index of the background
    i32 i = 0;             // current group
    i32 runStart = 0;      // r
    i32 state = 1;         // 1 looking for a run, -1 inside one, 0 one frame extrapolated
    f64 centre[4][3] = {}; // frames -2, -1, 0, +1
    f64 side[4][3] = {};
    f64 previousSide[3] = {};
    GroupRecord *g = nullptr;
    GroupRecord *h = nullptr;

    RibbonWalk(i16 layer, bool solid);
    GroupRecord *Group(i32 k) const;
    bool Bonded(i32 k) const;
    // From group i, the first bonded group becomes the run start; false when none is left.
    bool FindRun();
    // Frames 0, -1, -2 of a run's first group (g, h set).
    void StartRun();
    // Frame +1 of the current pair (g, h set).
    void NextFrame();
    // The basis of the current span for the line ribbon (line) or the solid ribbon.
    SpanBasis Basis(bool line) const;
    // Shifts the frames after a span.
    void Shift();
    // The group's ribbon colour, the first named colour when it is the background's.
    u32 Colour(const GroupRecord *group) const;
    // Control rows of the span: centre + side x f.
    void Rows(f64 out[4][3], f64 f) const;

  private:
    void Guide(i32 a, i32 b, f64 centreOut[3], f64 sideOut[3], bool first);
    void MoveFrame(int to, int from, const f64 onto[3]);
};

} // namespace ormex
