// Fixed-width integer and floating types used throughout Ormex's records and interfaces,
// and the two small geometry records every window and drawing routine passes around.
#pragma once
#include <cstdint>

namespace ormex {
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;
using f32 = float;
using f64 = double;

// (RGBColor is in platform/rgbcolor.h.)

// A pixel position: h grows to the right, v grows downwards.
struct Point {
    i16 h = 0;
    i16 v = 0;
};

// A pixel rectangle; bottom and right lie just outside it (a 10 x 10 rectangle at the
// origin is {0, 0, 10, 10}).
struct Rect {
    i16 top = 0;
    i16 left = 0;
    i16 bottom = 0;
    i16 right = 0;
};

// The room a window manager's frame takes around a window's content, in pixels: its title
// bar above the content, its borders (and a resize handle) on the other sides.
struct FrameMargins {
    i16 top = 20;
    i16 left = 0;
    i16 bottom = 0;
    i16 right = 0;
};

inline bool operator==(const Point &a, const Point &b) {
    return a.h == b.h && a.v == b.v;
}
inline bool operator==(const Rect &a, const Rect &b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
} // namespace ormex
