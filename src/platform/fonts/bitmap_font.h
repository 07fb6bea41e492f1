// The program's bitmap fonts: glyphs of the X11 misc-fixed fonts in ISO 8859-1, converted
// into C++ tables by tools/fontconv.py. Labels of the 3D view draw them with glBitmap; the
// 2D canvas draws its text with them.
#pragma once
#include "platform/types.h"

namespace ormex {

// One character: its ink box of width x height pixels, rows from the bottom up, each row
// in whole bytes, leftmost pixel in the most significant bit. (xorig, yorig) is the
// origin inside the box (xorig pixels from its left, yorig rows from its bottom); advance
// is how far the pen moves right after it. The layout glBitmap takes.
struct BitmapCharRec {
    i32 width;
    i32 height;
    f32 xorig;
    f32 yorig;
    f32 advance;
    const u8 *bitmap;
};

// A font: its name, the number of characters and the code of the first one, and a table
// of character pointers (null: a character without a glyph).
struct BitmapFontRec {
    const char *name;
    i32 num_chars;
    i32 first;
    const BitmapCharRec *const *ch;
};

// The label fonts of the 3D view.
extern const BitmapFontRec font10; // 6 x 10
extern const BitmapFontRec font13; // 8 x 13
extern const BitmapFontRec font20; // 10 x 20
// Faces of the 2D canvas.
extern const BitmapFontRec fixed5x8;
extern const BitmapFontRec fixed6x12;
extern const BitmapFontRec fixed7x13;
extern const BitmapFontRec fixed7x14;
extern const BitmapFontRec fixed6x13B;
extern const BitmapFontRec fixed7x13B;
extern const BitmapFontRec fixed7x14B;

// The glyph of a code, null when the font has none.
inline const BitmapCharRec *FontGlyph(const BitmapFontRec &font, u8 code) {
    if (code < font.first || code >= font.first + font.num_chars) return nullptr;
    return font.ch[code - font.first];
}

} // namespace ormex
