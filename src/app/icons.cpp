// The program's icons, drawn in code.
#include "app/icons.h"

#include <vector>

namespace ormex {

namespace {

// Draws the program's icons with Canvas calls, chosen by number in DrawProgramIcon, and greys out
// a rectangle in DimRect. A Pen joins the canvas to an icon's top-left corner, so the glyph
// functions work in offsets inside a 32 or 16 pixel square. For a button the face is painted
// first, then the colours are set, and the glyph draws with whatever colours it finds.
// DrawProgramIcon saves the colours and text settings beforehand and puts them back at the end.
constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kFace{0xE800, 0xE800, 0xE800};       // a button at rest
constexpr RGBColor kActiveFace{0x2800, 0x3C00, 0x9800}; // a chosen tool
constexpr RGBColor kShadow{0x8000, 0x8000, 0x8000};
// Packed with 8 bits a channel, unlike the 16-bit RGBColor values above, because DimRect mixes it
// with raw pixels.
constexpr u32 kPaletteGrey = 0xC0C0C0;

// Drawing relative to the icon's top-left corner.
struct Pen {
    // Held by reference, so a const Pen can still draw, and the canvas must outlive it.
    Canvas &c;
    i16 x0, y0;
    void Line(int h1, int v1, int h2, int v2) const {
        c.MoveTo(static_cast<i16>(x0 + h1), static_cast<i16>(y0 + v1));
        c.LineTo(static_cast<i16>(x0 + h2), static_cast<i16>(y0 + v2));
    }
    // Takes left, top, right, bottom, while Rect is filled as top, left, bottom, right; the swap
    // happens only here.
    Rect R(int left, int top, int right, int bottom) const {
        return Rect{static_cast<i16>(y0 + top), static_cast<i16>(x0 + left),
                    static_cast<i16>(y0 + bottom), static_cast<i16>(x0 + right)};
    }
    // The box runs from 3 before the centre to 4 after it, 7 pixels wide, so the disc is centred
    // on the given pixel.
    void Atom(int h, int v) const { c.PaintOval(R(h - 3, v - 3, h + 4, v + 4)); }
    void Ring(int left, int top, int right, int bottom) const {
        c.FrameOval(R(left, top, right, bottom));
    }
    void Triangle(int h1, int v1, int h2, int v2, int h3, int v3) const {
        c.PaintPolygon({Point{static_cast<i16>(x0 + h1), static_cast<i16>(y0 + v1)},
                        Point{static_cast<i16>(x0 + h2), static_cast<i16>(y0 + v2)},
                        Point{static_cast<i16>(x0 + h3), static_cast<i16>(y0 + v3)}});
    }
    void Text(int h, int v, const char *text, i16 size, bool bold = true) const {
        c.TextFont(kSansFont);
        c.TextSize(size);
        c.TextFace(bold ? kBoldStyle : kPlainStyle);
        c.MoveTo(static_cast<i16>(x0 + h), static_cast<i16>(y0 + v));
        c.DrawString(text);
        // Only the face is reset here; the font and size stay changed until DrawProgramIcon
        // restores them.
        c.TextFace(kPlainStyle);
    }
    // A dashed line (every other 2-pixel dash).
    void Dashed(int h1, int v1, int h2, int v2) const {
        // Even steps are drawn and odd ones left blank. Each end is worked out from the start
        // point, so rounding does not add up: from 16 to 28 the dashes are 16-17, 19-20, 22-23 and
        // 25-26.
        const int steps = 8;
        for (int i = 0; i < steps; i += 2)
            Line(h1 + (h2 - h1) * i / steps, v1 + (v2 - v1) * i / steps,
                 h1 + (h2 - h1) * (i + 1) / steps, v1 + (v2 - v1) * (i + 1) / steps);
    }
};

// The face of a 32 x 32 button, raised at rest and dark when chosen.
void ButtonFace(Canvas &c, const Rect &r, bool active) {
    // Only the corner of r is used; the size is fixed at 32 whatever r measures.
    const Rect b{r.top, r.left, static_cast<i16>(r.top + 32), static_cast<i16>(r.left + 32)};
    c.FillRect(b, active ? kActiveFace : kFace);
    // Left and top edges are light and the other two dark, which makes the button look raised. A
    // chosen button swaps this to look pressed in.
    c.SetForeColor(active ? kBlack : kWhite);
    c.MoveTo(b.left, static_cast<i16>(b.bottom - 1));
    c.LineTo(b.left, b.top);
    c.LineTo(static_cast<i16>(b.right - 1), b.top);
    c.SetForeColor(active ? kWhite : kShadow);
    // Carries on from the top-right corner where the pen stopped, so the order of these lines
    // matters. The 1 taken off keeps the edge inside the square.
    c.LineTo(static_cast<i16>(b.right - 1), static_cast<i16>(b.bottom - 1));
    c.LineTo(b.left, static_cast<i16>(b.bottom - 1));
}

void CentreGlyph(const Pen &p) {
    p.Ring(8, 8, 25, 25);
    p.Line(16, 4, 16, 12);
    p.Line(16, 21, 16, 28);
    p.Line(4, 16, 12, 16);
    p.Line(21, 16, 28, 16);
    p.Atom(16, 16);
}

void TranslateGlyph(const Pen &p) {
    p.Line(16, 6, 16, 26);
    p.Line(6, 16, 26, 16);
    // The four arrowheads have their tips at 3 and 29, each 13 from the centre at 16, and cover
    // the ends of the cross.
    p.Triangle(16, 3, 12, 8, 20, 8);
    p.Triangle(16, 29, 12, 24, 20, 24);
    p.Triangle(3, 16, 8, 12, 8, 20);
    p.Triangle(29, 16, 24, 12, 24, 20);
}

void ZoomGlyph(const Pen &p) {
    p.Ring(5, 5, 20, 20);
    p.c.SetPenSize(2, 2);
    p.Line(18, 18, 26, 26);
    // The thick pen is for the handle only; without this reset the plus sign in the lens would be
    // thick too.
    p.c.SetPenSize(1, 1);
    p.Line(9, 12, 15, 12);
    p.Line(12, 9, 12, 15);
}

void RotateGlyph(const Pen &p) {
    p.Ring(6, 6, 27, 27);
    // A gap at the top right and the arrow's head there.
    p.c.FillRect(p.R(19, 5, 28, 13), p.c.GetBackColor());
    // Painted after the gap is cleared, because the two areas overlap and the clearing would cut
    // into the arrowhead. The gap takes the background colour, which DrawProgramIcon has set to
    // the button's face.
    p.Triangle(17, 3, 17, 11, 23, 7);
}

void DistanceGlyph(const Pen &p) {
    p.Atom(7, 24);
    p.Atom(25, 8);
    p.Dashed(7, 24, 25, 8);
    p.Text(17, 28, "d", 9);
}

void AngleGlyph(const Pen &p) {
    p.Line(6, 25, 16, 9);
    p.Line(16, 9, 27, 25);
    p.Atom(6, 25);
    p.Atom(16, 9);
    p.Atom(27, 25);
}

void TorsionGlyph(const Pen &p) {
    p.Line(5, 24, 12, 9);
    p.Line(12, 9, 20, 24);
    p.Line(20, 24, 27, 9);
    p.Atom(5, 24);
    p.Atom(12, 9);
    p.Atom(20, 24);
    p.Atom(27, 9);
}

void InfoGlyph(const Pen &p) {
    p.Ring(5, 5, 28, 28);
    p.Text(13, 23, "i", 12);
}

void RadiusGlyph(const Pen &p) {
    p.Atom(16, 16);
    p.Ring(4, 4, 29, 29);
    p.Dashed(16, 16, 28, 16);
}

void CentreOnAtomGlyph(const Pen &p) {
    p.Line(16, 3, 16, 11);
    p.Line(16, 22, 16, 29);
    p.Line(3, 16, 11, 16);
    p.Line(22, 16, 29, 16);
    // A disc 11 pixels wide instead of the 7 of Atom, filling the space between the four strokes.
    p.c.PaintOval(p.R(11, 11, 22, 22));
}

void FitGlyph(const Pen &p) {
    // Three atoms of the static model and the same three displaced, with an arrow.
    p.Line(4, 12, 12, 4);
    p.Line(12, 4, 16, 12);
    p.Atom(4, 12);
    p.Atom(12, 4);
    p.Atom(16, 12);
    p.Line(15, 27, 23, 19);
    p.Line(23, 19, 27, 27);
    p.Atom(15, 27);
    p.Atom(23, 19);
    p.Atom(27, 27);
    p.Line(6, 26, 11, 21);
    p.Triangle(11, 18, 13, 23, 8, 22);
}

void MutateGlyph(const Pen &p) {
    p.Text(3, 15, "A", 10);
    p.Text(19, 28, "G", 10);
    p.Line(11, 12, 20, 17);
    p.Triangle(22, 18, 16, 19, 19, 13);
}

void RotateBondGlyph(const Pen &p) {
    p.c.SetPenSize(2, 2);
    p.Line(5, 26, 26, 5);
    // Back to a thin pen before the ring is drawn around the thick bond.
    p.c.SetPenSize(1, 1);
    p.Atom(5, 26);
    p.Atom(26, 5);
    p.Ring(9, 9, 23, 23);
    p.Triangle(21, 21, 24, 14, 16, 22);
}

// The small 16 x 16 icons.
void SmallFrame(Canvas &c, const Rect &r) {
    const Rect b{r.top, r.left, static_cast<i16>(r.top + 16), static_cast<i16>(r.left + 16)};
    c.FillRect(b, kWhite);
    // Black stays the foreground after the frame, and the callers draw their marks with it.
    c.SetForeColor(kBlack);
    c.FrameRect(b);
}

void CoordinateModeIcon(const Pen &p, i16 id) {
    SmallFrame(p.c, p.R(0, 0, 16, 16));
    if (id == 250) {
        // Everything moves: a filled square.
        p.c.PaintRect(p.R(4, 4, 12, 12));
    } else if (id == 251) {
        // Only the selection moves: an outlined square with a filled corner.
        p.c.FrameRect(p.R(3, 3, 13, 13));
        p.c.PaintRect(p.R(3, 3, 8, 8));
    } else {
        // Reached for 252, since the caller passes only 250 to 252: the outline alone, with
        // nothing filled.
        p.c.FrameRect(p.R(4, 4, 12, 12));
    }
}

void SourceTextIcon(const Pen &p) {
    SmallFrame(p.c, p.R(0, 0, 16, 16));
    // Five lines of text at heights 4 to 12; the last stops at 8 instead of 12, like the end of a
    // paragraph.
    for (int v = 4; v <= 12; v += 2)
        p.Line(3, v, v == 12 ? 8 : 12, v);
}

// A small framed question mark in the top-left corner of its square, so that the column
// titles next to it stay readable.
void HelpIcon(const Pen &p) {
    p.c.FillRect(p.R(0, 0, 10, 10), kWhite);
    p.c.SetForeColor(kBlack);
    p.c.FrameRect(p.R(0, 0, 10, 10));
    p.Text(3, 8, "?", 8, false);
}

} // namespace

void DrawProgramIcon(Canvas &c, const Rect &r, i16 id) {
    // Taken before any drawing, since the faces, frames and Text change these settings. The pen is
    // not saved: it is normal on return, whatever the caller had set.
    const RGBColor fore = c.GetForeColor(), back = c.GetBackColor();
    const u16 font = c.GetTextFont(), face = c.GetTextFace();
    const i16 size = c.GetTextSize();
    c.PenNormal();
    const Pen p{c, r.left, r.top};
    const bool button = (id >= 300 && id <= 312) || (id >= 401 && id <= 412);
    if (button) {
        const bool active = id >= 401;
        // Chosen buttons are numbered 100 above their resting form, so 404 draws glyph 304 on the
        // dark face.
        const i16 glyph = static_cast<i16>(active ? id - 100 : id);
        ButtonFace(c, r, active);
        // Must follow ButtonFace, which leaves its edge colour as the foreground.
        c.SetForeColor(active ? kWhite : kBlack);
        c.SetBackColor(active ? kActiveFace : kFace);
        switch (glyph) {
        case 300:
            CentreGlyph(p);
            break;
        case 301:
            TranslateGlyph(p);
            break;
        case 302:
            ZoomGlyph(p);
            break;
        case 303:
            RotateGlyph(p);
            break;
        case 304:
            DistanceGlyph(p);
            break;
        case 305:
            AngleGlyph(p);
            break;
        case 306:
            TorsionGlyph(p);
            break;
        case 307:
            InfoGlyph(p);
            break;
        case 308:
            RadiusGlyph(p);
            break;
        case 309:
            CentreOnAtomGlyph(p);
            break;
        case 310:
            FitGlyph(p);
            break;
        case 311:
            MutateGlyph(p);
            break;
        case 312:
            RotateBondGlyph(p);
            break;
        default:
            break;
        }
    } else if (id >= 250 && id <= 252) {
        CoordinateModeIcon(p, id);
    } else if (id == 253) {
        SourceTextIcon(p);
    } else if (id == 255) {
        HelpIcon(p);
    } else {
        // Any other number gets a plain outline of r itself, at the size the caller gave.
        c.SetForeColor(kBlack);
        c.FrameRect(r);
    }
    c.PenNormal();
    c.SetForeColor(fore);
    c.SetBackColor(back);
    c.TextFont(font);
    c.TextFace(face);
    c.TextSize(size);
}

// Works on the pixels already drawn, so it must come after the drawing it dims, and a second pass
// would fade it further. An empty rectangle changes nothing.
void DimRect(Canvas &c, const Rect &r) {
    for (i16 v = r.top; v < r.bottom; ++v)
        for (i16 h = r.left; h < r.right; ++h) {
            const u32 px = c.GetPixel(h, v);
            u32 out = 0;
            // Handles the three low bytes one at a time; the top byte of the result stays 0.
            for (int shift = 0; shift <= 16; shift += 8) {
                const u32 a = (px >> shift) & 0xFF, g = (kPaletteGrey >> shift) & 0xFF;
                // Averages each channel with the grey's 0xC0: 0x00 becomes 0x60 and 0xFF becomes
                // 0xDF, so contrast is halved. The average never exceeds 0xFF, so it cannot spill
                // into the next channel.
                out |= ((a + g) / 2) << shift;
            }
            c.SetPixel(h, v, out);
        }
}

} // namespace ormex
