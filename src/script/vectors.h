// Vectors and matrices: measuring with vectors.
#pragma once
#include "script/value.h"

namespace ormex {

// v scaled to length 1 (a zero vector gives three not-a-numbers).
ScriptValue Normalize(const ScriptValue &v);
// Distance, bond angle a-b-c (degrees) and signed torsion a-b-c-d (degrees), as floats.
ScriptValue Distance(const ScriptValue &a, const ScriptValue &b);
ScriptValue Angle(const ScriptValue &a, const ScriptValue &b, const ScriptValue &c);
ScriptValue Torsion(const ScriptValue &a, const ScriptValue &b, const ScriptValue &c,
                    const ScriptValue &d);

} // namespace ormex
