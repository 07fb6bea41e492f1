// Vector and matrix literals, "get matrix of", and the vector functions.
#include "script/vectors.h"

#include <cmath>
#include <cstring>

#include "model/geometry.h"
#include "model/records.h"
#include "model/torsion.h"
#include "script/actions.h"
#include "script/args.h"
#include "script/interp.h"
#include "script/vars.h"

namespace ormex {

// Multiplies each component by the inverse length: (3, 0, 4) has length 5, so the factor 0.2 gives
// (0.6, 0, 0.8). A zero length sets the factor to NaN, which carries into all three components
// without an error.
ScriptValue Normalize(const ScriptValue &v) {
    if (Known(v).type != kScriptVector) ScriptFail("normalization requires a vector value");
    const f64 len = std::sqrt(v.value.v[0] * v.value.v[0] + v.value.v[1] * v.value.v[1] +
                              v.value.v[2] * v.value.v[2]);
    const f64 k = len == 0.0 ? std::nan("") : 1.0 / len;
    return MakeVector(v.value.v[0] * k, v.value.v[1] * k, v.value.v[2] * k);
}

// Dist2 gives the squared distance, hence the root. The work is done in f64 and narrowed to a
// float only in the result.
ScriptValue Distance(const ScriptValue &a, const ScriptValue &b) {
    f64 p[3], q[3];
    ArgVector(a, p);
    ArgVector(b, q);
    return MakeFloat(static_cast<f32>(std::sqrt(Dist2(p, q))));
}

ScriptValue Angle(const ScriptValue &a, const ScriptValue &b, const ScriptValue &c) {
    f64 p[3], q[3], r[3];
    ArgVector(a, p);
    ArgVector(b, q);
    ArgVector(c, r);
    return MakeFloat(
        static_cast<f32>(CalcAngle(p[0], p[1], p[2], q[0], q[1], q[2], r[0], r[1], r[2])));
}

ScriptValue Torsion(const ScriptValue &a, const ScriptValue &b, const ScriptValue &c,
                    const ScriptValue &d) {
    f64 p[3], q[3], r[3], s[3];
    ArgVector(a, p);
    ArgVector(b, q);
    ArgVector(c, r);
    ArgVector(d, s);
    return MakeFloat(static_cast<f32>(
        torchk(p[0], p[1], p[2], q[0], q[1], q[2], r[0], r[1], r[2], s[0], s[1], s[2])));
}

void VectorLiteral(ParseValue &out, const ParseValue &x, const ParseValue &y, const ParseValue &z) {
    // The result is cleared before the Exec test, so skipped code leaves an empty value rather
    // than an old one.
    out = ParseValue{};
    if (!Exec()) return;
    const f64 a = ArgFloat(x.v), b = ArgFloat(y.v), c = ArgFloat(z.v);
    out.v = MakeVector(a, b, c);
}

// A row of a matrix literal is read as a vector literal.
void MatrixRow(ParseValue &out, const ParseValue &a, const ParseValue &b, const ParseValue &c) {
    VectorLiteral(out, a, b, c);
}

// Five rows of three numbers make the 15 values that AssignStore copies for a matrix. The rows are
// read without a type check, so each must already hold a vector, as MatrixRow produces.
void MatrixLiteral(ParseValue &out, const ParseValue &r0, const ParseValue &r1,
                   const ParseValue &r2, const ParseValue &r3, const ParseValue &r4) {
    out = ParseValue{};
    if (!Exec()) return;
    Matrix53 m;
    const ParseValue *rows[5] = {&r0, &r1, &r2, &r3, &r4};
    for (int k = 0; k < 5; ++k)
        for (int c = 0; c < 3; ++c)
            m.m[k][c] = rows[k]->v.value.v[c];
    out.v = MakeMatrix(m);
}

} // namespace ormex
