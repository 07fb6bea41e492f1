// Writes a DelPhi phimap (the form with its grid size at the end) in memory, for the tests:
// big-endian Fortran records; point (i, j, k), each from 1 to igrid, lies at
// (i - (igrid + 1) / 2) / scale + centre and holds phi(x, y, z) of that position.
#pragma once
#include <cstring>
#include <functional>
#include <string>

#include "platform/types.h"

namespace ormex::testing {

inline void AppendBE32(std::string &s, u32 v) {
    for (int k = 0; k < 4; ++k)
        s.push_back(static_cast<char>(v >> (24 - 8 * k)));
}
inline void AppendBEF(std::string &s, f32 v) {
    u32 u;
    std::memcpy(&u, &v, 4);
    AppendBE32(s, u);
}
// One Fortran unformatted record: its payload framed by its length.
inline void AppendRecord(std::string &s, const std::string &payload) {
    AppendBE32(s, static_cast<u32>(payload.size()));
    s += payload;
    AppendBE32(s, static_cast<u32>(payload.size()));
}

inline std::string PhimapBytes(i32 igrid, f32 scale, const f32 centre[3],
                               const std::function<f32(f64, f64, f64)> &phi) {
    std::string s;
    AppendRecord(s, "now starting phimap ");
    AppendRecord(s, "potential " + std::string("written by the tests").append(40, ' '));
    std::string values;
    const i32 half = (igrid + 1) / 2;
    auto at = [&](i32 i, int axis) { return static_cast<f64>(i - half) / scale + centre[axis]; };
    for (i32 k = 1; k <= igrid; ++k)
        for (i32 j = 1; j <= igrid; ++j)
            for (i32 i = 1; i <= igrid; ++i)
                AppendBEF(values, phi(at(i, 0), at(j, 1), at(k, 2)));
    AppendRecord(s, values);
    AppendRecord(s, " end of phimap  ");
    std::string tail;
    AppendBEF(tail, scale);
    for (int k = 0; k < 3; ++k)
        AppendBEF(tail, centre[k]);
    AppendBE32(tail, static_cast<u32>(igrid));
    AppendRecord(s, tail);
    return s;
}

} // namespace ormex::testing
