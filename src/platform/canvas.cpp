// The 2D canvas: a small software rasteriser over 32-bit pixels with the program's bitmap
// fonts, plus the optional record of its calls and a PNG writer.
#include "platform/canvas.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/fonts/bitmap_font.h"
#include "platform/png_image.h"
#include "platform/text_measure.h"

namespace ormex {

namespace {

// Shared by every canvas: PlotIcon hands icons to this procedure. While it is null, PlotIcon draws
// a plain frame instead.
IconDrawProc gIconDraw = nullptr;

// Keeps the high byte of each 16-bit channel, laid out as 0x00RRGGBB, so red 0x12FF is stored as
// 0x12. The top byte stays zero, which the xor with 0xFFFFFF elsewhere preserves.
u32 Pack(const RGBColor &c) {
    return (static_cast<u32>(c.red >> 8) << 16) | (static_cast<u32>(c.green >> 8) << 8) |
           (c.blue >> 8);
}
// Multiplying by 257 repeats the byte in both halves: 0xAB becomes 0xABAB and 0xFF the full
// 0xFFFF. Packing the result again gives the same pixel.
RGBColor Unpack(u32 p) {
    return {static_cast<u16>(((p >> 16) & 0xFF) * 257), static_cast<u16>(((p >> 8) & 0xFF) * 257),
            static_cast<u16>((p & 0xFF) * 257)};
}

// Rectangles that do not meet give an empty result, never a reversed one: rows 0 to 10 against 20
// to 30 give top 20 and bottom 10, and bottom is then raised to 20. Loops over the result simply
// do not run.
Rect Intersect(const Rect &a, const Rect &b) {
    Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
           std::min(a.right, b.right)};
    if (r.bottom < r.top) r.bottom = r.top;
    if (r.right < r.left) r.right = r.left;
    return r;
}

// Picks the nearest of a fixed set of bitmaps; nothing is scaled. Only the bold bit of face
// counts, bold text up to size 10 shares one font, and sizes of zero or less take the smallest.
const BitmapFontRec &FontFor(u16 face, i16 size) {
    bool bold = face & kBoldStyle;
    if (size <= 8) return bold ? fixed6x13B : fixed5x8;
    if (size == 9) return bold ? fixed6x13B : font10;
    if (size == 10) return bold ? fixed6x13B : fixed6x12;
    if (size == 11) return bold ? fixed7x13B : fixed7x13;
    return bold ? fixed7x14B : fixed7x14;
}

struct Extent {
    i16 ascent;
    i16 descent;
    i16 advance;
};

// Takes the maxima over the glyphs that exist, scanning the whole font on each call. yorig is the
// depth below the baseline: a glyph 10 rows high with yorig 2 adds ascent 8 and descent 2.
Extent FontExtent(const BitmapFontRec &f) {
    Extent e{0, 0, 0};
    for (int c = 0; c < f.num_chars; ++c) {
        const BitmapCharRec *g = f.ch[c];
        if (!g) continue;
        e.ascent = std::max<i16>(e.ascent, static_cast<i16>(g->height - g->yorig));
        e.descent = std::max<i16>(e.descent, static_cast<i16>(g->yorig));
        e.advance = std::max<i16>(e.advance, static_cast<i16>(g->advance));
    }
    return e;
}

} // namespace

void SetIconDrawProc(IconDrawProc proc) {
    gIconDraw = proc;
}

// Returns uninitialised memory or throws, never null. Both branches allocate from the C heap, so
// free() releases either kind.
void *AllocatePixels(std::size_t bytes) {
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    void *p = nullptr;
    if (bytes >= (std::size_t{1} << 20)) {
        // aligned_alloc wants a size that is a multiple of the alignment, so large blocks are
        // rounded up to whole 2 MiB units: 1920 x 1080 pixels are 8294400 bytes and take four
        // units, 8388608 bytes.
        const std::size_t size = (bytes + kHuge - 1) / kHuge * kHuge;
        p = std::aligned_alloc(kHuge, size);
        if (p) madvise(p, size, MADV_HUGEPAGE); // a hint: without huge pages nothing changes
    } else {
        // malloc(0) may return null without having failed, which the test below would take for
        // lack of memory; hence at least one byte.
        p = std::malloc(bytes ? bytes : 1);
    }
    if (!p) throw std::bad_alloc();
    return p;
}

// The pixels are made (white) on first use: a canvas nothing draws on or reads from, as
// most of a headless run's windows, costs no pixel memory.
Canvas::Canvas(i16 width, i16 height)
    : width_(std::max<i16>(1, width)), height_(std::max<i16>(1, height)) {
    clip_ = {0, 0, height_, width_};
}

// An empty store means "not made yet"; this is unambiguous because both sides are at least 1. Even
// a const read can therefore allocate, and a reference obtained here does not outlast a Resize
// that changes the size.
PixelStore &Canvas::Px() const {
    if (pixels_.empty()) pixels_.assign(static_cast<size_t>(width_) * height_, 0xFFFFFF);
    return pixels_;
}

// Keeps the top left part common to both sizes, makes the new area white and opens the clip to the
// whole canvas. Asking for the present size returns early and leaves the clip as it was.
void Canvas::Resize(i16 width, i16 height) {
    width = std::max<i16>(1, width);
    height = std::max<i16>(1, height);
    if (width == width_ && height == height_) return;
    if (pixels_.empty()) { // never used: stays unmade
        width_ = width;
        height_ = height;
        clip_ = {0, 0, height_, width_};
        dirty_ = true;
        return;
    }
    // The length of a row changes, so the pixels cannot be moved as one block: going from width 10
    // to 20, the pixel at h 2, v 1 moves from index 12 to 22.
    PixelStore p(static_cast<size_t>(width) * height, 0xFFFFFF);
    for (i32 v = 0; v < std::min(height, height_); ++v)
        for (i32 h = 0; h < std::min(width, width_); ++h)
            p[static_cast<size_t>(v) * width + h] = pixels_[static_cast<size_t>(v) * width_ + h];
    pixels_.swap(p);
    width_ = width;
    height_ = height;
    clip_ = {0, 0, height_, width_};
    dirty_ = true;
}

// Marks the canvas as changed even when recording is off. Setters that touch no pixels append to
// calls_ themselves, so that they leave dirty_ alone.
void Canvas::Record(const char *op, std::vector<i32> args, std::string text) {
    dirty_ = true;
    if (recording_) calls_.push_back({op, std::move(args), std::move(text)});
}

void Canvas::Plot(i32 h, i32 v, u32 rgb) {
    // This is the bounds check as well: the clip is always cut to the canvas, so a point inside it
    // has a valid index.
    if (h < clip_.left || h >= clip_.right || v < clip_.top || v >= clip_.bottom) return;
    u32 &p = Px()[static_cast<size_t>(v) * width_ + h];
    // In xor mode the colour is ignored and the pixel inverted, so plotting the same point twice
    // restores it.
    p = penMode_ == kXorMode ? (p ^ 0xFFFFFF) : rgb;
}

// Fills the half-open range [left, right) of row v. Bounds may lie far outside the canvas, being
// cut to the clip before a pixel is addressed.
void Canvas::FillSpan(i32 left, i32 right, i32 v, u32 rgb) {
    if (v < clip_.top || v >= clip_.bottom) return;
    left = std::max<i32>(left, clip_.left);
    right = std::min<i32>(right, clip_.right);
    // Leaves before Px(), so that a span clipped away entirely does not make the pixel memory.
    if (left >= right) return;
    // The span lies within the clip: one row of pixels, as Plot would set them one by one.
    u32 *row = Px().data() + static_cast<size_t>(v) * width_;
    if (penMode_ == kXorMode)
        for (i32 h = left; h < right; ++h)
            row[h] ^= 0xFFFFFF;
    else
        std::fill(row + left, row + right, rgb);
}

// Follows the pen mode through FillSpan; callers that need the plain colour switch to kCopyMode
// around the call.
void Canvas::FillRectRaw(const Rect &r, u32 rgb) {
    for (i32 v = r.top; v < r.bottom; ++v)
        FillSpan(r.left, r.right, v, rgb);
}

// Inverts whatever the pen mode is, and touches only the part inside the clip.
void Canvas::InvertRectRaw(const Rect &r) {
    Rect c = Intersect(r, clip_);
    PixelStore &px = Px();
    for (i32 v = c.top; v < c.bottom; ++v)
        for (i32 h = c.left; h < c.right; ++h)
            px[static_cast<size_t>(v) * width_ + h] ^= 0xFFFFFF;
}

void Canvas::MoveTo(i16 h, i16 v) {
    pen_ = {h, v};
    if (recording_) calls_.push_back({"MoveTo", {h, v}, {}});
}
// Goes into the record as a MoveTo with the resulting absolute position.
void Canvas::Move(i16 dh, i16 dv) {
    MoveTo(pen_.h + dh, pen_.v + dv);
}
// A negative side becomes 0, and with a side of 0 lines and rectangle frames draw nothing. The
// record keeps the values as given.
void Canvas::SetPenSize(i16 width, i16 height) {
    penWidth_ = std::max<i16>(0, width);
    penHeight_ = std::max<i16>(0, height);
    if (recording_) calls_.push_back({"SetPenSize", {width, height}, {}});
}
void Canvas::SetPenMode(u16 mode) {
    penMode_ = mode;
    if (recording_) calls_.push_back({"SetPenMode", {mode}, {}});
}
void Canvas::PenNormal() {
    penWidth_ = penHeight_ = 1;
    penMode_ = kCopyMode;
    if (recording_) calls_.push_back({"PenNormal", {}, {}});
}
void Canvas::SetForeColor(const RGBColor &c) {
    fore_ = Pack(c);
    if (recording_) calls_.push_back({"SetForeColor", {c.red, c.green, c.blue}, {}});
}
void Canvas::SetBackColor(const RGBColor &c) {
    back_ = Pack(c);
    if (recording_) calls_.push_back({"SetBackColor", {c.red, c.green, c.blue}, {}});
}
// Gives the colour as stored, with 8 bits a channel: a channel set to 0x1234 comes back as 0x1212.
RGBColor Canvas::GetForeColor() const {
    return Unpack(fore_);
}
RGBColor Canvas::GetBackColor() const {
    return Unpack(back_);
}

void Canvas::PenLine(i32 h0, i32 v0, i32 h1, i32 v1) {
    if (penWidth_ <= 0 || penHeight_ <= 0) return;
    // Bresenham; the pen rectangle hangs below and to the right of every point.
    i32 dh = std::abs(h1 - h0), dv = -std::abs(v1 - v0);
    i32 sh = h0 < h1 ? 1 : -1, sv = v0 < v1 ? 1 : -1;
    // dv is held negative, so err weighs both axes in one number. From (0,0) to (3,1), dh is 3, dv
    // is -1 and err starts at 2; the points visited are (0,0), (1,0), (2,1) and (3,1).
    i32 err = dh + dv;
    // In xor mode a point must be inverted once only, whatever the pen size.
    std::vector<u8> done;
    // Every pixel the pen can touch, worked out before the loop moves h0 and v0. The same line
    // with a 2 x 2 pen gives 5 columns and 3 rows, so done holds 15 marks.
    Rect box{static_cast<i16>(std::min(v0, v1)), static_cast<i16>(std::min(h0, h1)),
             static_cast<i16>(std::max(v0, v1) + penHeight_),
             static_cast<i16>(std::max(h0, h1) + penWidth_)};
    i32 bw = box.right - box.left;
    if (penMode_ == kXorMode) done.assign(static_cast<size_t>(bw) * (box.bottom - box.top), 0);
    for (;;) {
        for (i32 y = v0; y < v0 + penHeight_; ++y)
            for (i32 x = h0; x < h0 + penWidth_; ++x) {
                if (penMode_ == kXorMode) {
                    u8 &d = done[static_cast<size_t>(y - box.top) * bw + (x - box.left)];
                    if (d) continue;
                    d = 1;
                }
                Plot(x, y, fore_);
            }
        // Tested after drawing, so the end point is included and a line of no length still leaves
        // one mark of the pen.
        if (h0 == h1 && v0 == v1) break;
        // Both tests below must use the value from before either adjustment; this is what allows a
        // diagonal step, in which h0 and v0 move together.
        i32 e2 = 2 * err;
        if (e2 >= dv) {
            err += dv;
            h0 += sh;
        }
        if (e2 <= dh) {
            err += dh;
            v0 += sv;
        }
    }
}

// Draws both ends and leaves the pen at the new point, even when a pen without size drew nothing.
void Canvas::LineTo(i16 h, i16 v) {
    Record("LineTo", {h, v});
    PenLine(pen_.h, pen_.v, h, v);
    pen_ = {h, v};
}
void Canvas::Line(i16 dh, i16 dv) {
    LineTo(pen_.h + dh, pen_.v + dv);
}

// Starts at the first point given, not at the pen, and leaves the pen at the last. An empty list
// is neither recorded nor drawn.
void Canvas::PolyLine(const std::vector<Point> &points) {
    if (points.empty()) return;
    std::vector<i32> args;
    for (const Point &p : points) {
        args.push_back(p.h);
        args.push_back(p.v);
    }
    Record("PolyLine", std::move(args));
    for (size_t i = 1; i < points.size(); ++i)
        PenLine(points[i - 1].h, points[i - 1].v, points[i].h, points[i].v);
    // A single point has no segment, so it is drawn as a line onto itself: one mark of the pen.
    if (points.size() == 1) PenLine(points[0].h, points[0].v, points[0].h, points[0].v);
    pen_ = points.back();
}

void Canvas::FrameRect(const Rect &r) {
    Record("FrameRect", {r.top, r.left, r.bottom, r.right});
    if (r.bottom <= r.top || r.right <= r.left) return;
    // Each side takes at most half the width, rounded up, so a thick pen fills the rectangle
    // without spilling out of it: width 5 with pen width 4 gives 3.
    i16 pw = std::min<i16>(penWidth_, (r.right - r.left + 1) / 2);
    i16 ph = std::min<i16>(penHeight_, (r.bottom - r.top + 1) / 2);
    if (pw <= 0 || ph <= 0) return;
    FillRectRaw({r.top, r.left, static_cast<i16>(r.top + ph), r.right}, fore_);
    FillRectRaw({static_cast<i16>(r.bottom - ph), r.left, r.bottom, r.right}, fore_);
    // The side bars leave out the rows of the top and bottom bars; otherwise xor mode would invert
    // the corners a second time and restore them.
    FillRectRaw({static_cast<i16>(r.top + ph), r.left, static_cast<i16>(r.bottom - ph),
                 static_cast<i16>(r.left + pw)},
                fore_);
    FillRectRaw({static_cast<i16>(r.top + ph), static_cast<i16>(r.right - pw),
                 static_cast<i16>(r.bottom - ph), r.right},
                fore_);
}

// Unlike EraseRect and FillRect this follows the pen mode, so in xor mode it inverts the
// rectangle.
void Canvas::PaintRect(const Rect &r) {
    Record("PaintRect", {r.top, r.left, r.bottom, r.right});
    FillRectRaw(r, fore_);
}

void Canvas::EraseRect(const Rect &r) {
    Record("EraseRect", {r.top, r.left, r.bottom, r.right});
    // FillSpan goes by penMode_, so without this switch an erase in xor mode would invert instead
    // of laying down the background colour.
    u16 mode = penMode_;
    penMode_ = kCopyMode;
    FillRectRaw(r, back_);
    penMode_ = mode;
}

void Canvas::InvertRect(const Rect &r) {
    Record("InvertRect", {r.top, r.left, r.bottom, r.right});
    InvertRectRaw(r);
}

// Uses c for this call only: the foreground colour stays as set, and the pen mode is put back
// afterwards.
void Canvas::FillRect(const Rect &r, const RGBColor &c) {
    Record("FillRect", {r.top, r.left, r.bottom, r.right, c.red, c.green, c.blue});
    u16 mode = penMode_;
    penMode_ = kCopyMode;
    FillRectRaw(r, Pack(c));
    penMode_ = mode;
}

namespace {
// The horizontal span [left, right) of the ellipse inscribed in r on row v.
bool OvalSpan(const Rect &r, i32 v, i32 *left, i32 *right) {
    double a = (r.right - r.left) / 2.0, b = (r.bottom - r.top) / 2.0;
    // An empty or reversed rectangle has no oval; leaving here also avoids dividing by a zero b
    // below. On this return left and right are not set.
    if (a <= 0 || b <= 0) return false;
    double cy = r.top + b, cx = r.left + a;
    // Measures at the centre of the row. For a 4 x 4 oval at the origin, row 0 gives dy -0.75 and
    // dx about 1.32, so the span is [1, 3); row 1 gives [0, 4).
    double dy = (v + 0.5 - cy) / b;
    if (dy * dy > 1.0) return false;
    double dx = a * std::sqrt(1.0 - dy * dy);
    *left = static_cast<i32>(std::lround(cx - dx));
    *right = static_cast<i32>(std::lround(cx + dx));
    return *right > *left;
}
} // namespace

void Canvas::FrameOval(const Rect &r) {
    Record("FrameOval", {r.top, r.left, r.bottom, r.right});
    // The ring between the oval and the oval inset by the pen.
    Rect in{static_cast<i16>(r.top + penHeight_), static_cast<i16>(r.left + penWidth_),
            static_cast<i16>(r.bottom - penHeight_), static_cast<i16>(r.right - penWidth_)};
    for (i32 v = r.top; v < r.bottom; ++v) {
        i32 l, rr;
        if (!OvalSpan(r, v, &l, &rr)) continue;
        i32 il, ir;
        // Rows above or below the inner oval, or on which it has no span, are filled from edge to
        // edge. A pen thicker than the oval thus paints it whole.
        if (v >= in.top && v < in.bottom && OvalSpan(in, v, &il, &ir)) {
            // The max and the min below keep at least one pixel on each side where inner and outer
            // edges round to the same column. With a 4 x 4 oval and pen 1, row 1 has outer [0, 4)
            // and inner [1, 3), so columns 0 and 3 are drawn.
            FillSpan(l, std::max(l + 1, il), v, fore_);
            FillSpan(std::min(rr - 1, ir), rr, v, fore_);
        } else {
            FillSpan(l, rr, v, fore_);
        }
    }
}

void Canvas::PaintOval(const Rect &r) {
    Record("PaintOval", {r.top, r.left, r.bottom, r.right});
    for (i32 v = r.top; v < r.bottom; ++v) {
        i32 l, rr;
        if (OvalSpan(r, v, &l, &rr)) FillSpan(l, rr, v, fore_);
    }
}

void Canvas::PaintPolygon(const std::vector<Point> &points) {
    std::vector<i32> args;
    for (const Point &p : points) {
        args.push_back(p.h);
        args.push_back(p.v);
    }
    Record("PaintPolygon", std::move(args));
    // Fewer than three points enclose no area; the call is still in the record.
    if (points.size() < 3) return;
    i32 top = points[0].v, bottom = points[0].v;
    for (const Point &p : points) {
        top = std::min<i32>(top, p.v);
        bottom = std::max<i32>(bottom, p.v);
    }
    // Even-odd scan lines through pixel centres.
    for (i32 v = top; v < bottom; ++v) {
        double y = v + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < points.size(); ++i) {
            const Point &a = points[i];
            // The modulo joins the last point to the first, so callers need not repeat the first
            // point.
            const Point &b = points[(i + 1) % points.size()];
            // Only an edge with its ends on different sides of y is taken, so horizontal edges
            // drop out and the division never meets a zero height.
            if ((a.v <= y && b.v > y) || (b.v <= y && a.v > y))
                xs.push_back(a.h + (y - a.v) * (b.h - a.h) / static_cast<double>(b.v - a.v));
        }
        // Crossings are found in the order of the edges; the pairing below needs them from left to
        // right. For (0,0), (4,0), (0,4), row 0 crosses at 0 and 3.5 and fills [0, 4).
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            FillSpan(static_cast<i32>(std::lround(xs[i])), static_cast<i32>(std::lround(xs[i + 1])),
                     v, fore_);
    }
}

// The family is stored and recorded, but FontFor picks the bitmaps by size and style alone.
void Canvas::TextFont(u16 family) {
    font_ = family;
    if (recording_) calls_.push_back({"TextFont", {family}, {}});
}
void Canvas::TextSize(i16 size) {
    size_ = size;
    if (recording_) calls_.push_back({"TextSize", {size}, {}});
}
void Canvas::TextFace(u16 style) {
    face_ = style;
    if (recording_) calls_.push_back({"TextFace", {style}, {}});
}

// Measuring never touches pixels, so this 1 x 1 canvas allocates none; it only carries the font
// settings.
Canvas TextMeasure(u16 family, i16 size, u16 style) {
    Canvas measure(1, 1);
    measure.TextFont(family);
    measure.TextSize(size);
    measure.TextFace(style);
    return measure;
}

FontMetrics Canvas::GetFontMetrics() const {
    Extent e = FontExtent(FontFor(face_, size_));
    return {e.ascent, e.descent, e.advance, 0};
}

// A character without a glyph is as wide as a space, the same fallback DrawGlyph uses, or 0 if the
// font has no space either.
i16 Canvas::CharWidth(char c) const {
    const BitmapFontRec &f = FontFor(face_, size_);
    // The cast matters where char is signed: codes from 128 up would otherwise arrive as negative
    // numbers.
    const BitmapCharRec *g = FontGlyph(f, static_cast<u8>(c));
    if (!g) g = FontGlyph(f, ' ');
    return g ? static_cast<i16>(g->advance) : 0;
}

i16 Canvas::StringWidth(const std::string &text) const {
    i32 w = 0;
    for (char c : text)
        w += CharWidth(c);
    // The sum is kept in 32 bits and capped, so a very long text gives 32767 rather than a
    // wrapped, possibly negative width.
    return static_cast<i16>(std::min<i32>(w, 32767));
}

// Draws one character in the foreground colour and returns how far to move right. The pen position
// is neither read nor changed; DrawString keeps track of it.
i32 Canvas::DrawGlyph(i32 h, i32 baseline, u8 code) {
    const BitmapFontRec &f = FontFor(face_, size_);
    const BitmapCharRec *g = FontGlyph(f, code);
    if (code == 0xC3) {
        // The check mark of the program's character set.
        const BitmapCharRec *sp = FontGlyph(f, ' ');
        i32 adv = sp ? static_cast<i32>(sp->advance) : 6;
        Extent e = FontExtent(f);
        // A short stroke down and a longer one up. With h 0, baseline 20, advance 6 and ascent 10
        // it runs (0,15), (2,19), (5,11).
        i32 x0 = h, y0 = baseline - e.ascent / 2, x1 = h + adv / 2 - 1, y1 = baseline - 1;
        i32 x2 = h + adv - 1, y2 = baseline - e.ascent + 1;
        // PenLine takes its width from the pen, so the caller's size is set aside and restored;
        // the pen mode still applies.
        i16 pw = penWidth_, ph = penHeight_;
        penWidth_ = penHeight_ = 1;
        PenLine(x0, y0, x1, y1);
        PenLine(x1, y1, x2, y2);
        penWidth_ = pw;
        penHeight_ = ph;
        return adv;
    }
    if (code == static_cast<u8>(kEllipsisChar)) {
        const BitmapCharRec *sp = FontGlyph(f, ' ');
        const i32 adv = sp ? static_cast<i32>(sp->advance) : 6;
        // Places the dots at the centres of three equal parts of the advance: an advance of 6 puts
        // them at 1, 3 and 5.
        for (i32 k = 0; k < 3; ++k)
            Plot(h + adv * (2 * k + 1) / 6, baseline - 1, fore_);
        return adv;
    }
    if (!g) g = FontGlyph(f, ' ');
    if (!g) return 0;
    i32 left = h - static_cast<i32>(g->xorig);
    // The bitmap is stored from the bottom up: with baseline 20, yorig 2 and height 10, row 0
    // lands on 21 and the last on 12.
    i32 bottomRow = baseline + static_cast<i32>(g->yorig) - 1; // the bitmap's first row
    // Each row is padded to whole bytes, with the leftmost pixel in the highest bit: width 6 takes
    // one byte, width 9 two.
    i32 bytesPerRow = (g->width + 7) / 8;
    for (i32 row = 0; row < g->height; ++row) {
        const u8 *bits = g->bitmap + static_cast<size_t>(row) * bytesPerRow;
        i32 v = bottomRow - row;
        for (i32 x = 0; x < g->width; ++x)
            if (bits[x / 8] & (0x80 >> (x % 8))) Plot(left + x, v, fore_);
    }
    return static_cast<i32>(g->advance);
}

// Records the whole text once with its starting point. The position is summed in 32 bits and
// clamped at the end, so a long text cannot wrap the pen round to the left.
void Canvas::DrawString(const std::string &text) {
    Record("DrawString", {pen_.h, pen_.v}, text);
    i32 h = pen_.h;
    for (char c : text)
        h += DrawGlyph(h, pen_.v, static_cast<u8>(c));
    pen_.h = static_cast<i16>(std::clamp<i32>(h, -32768, 32767));
}

void Canvas::DrawChar(char c) {
    DrawString(std::string(1, c));
}

void Canvas::PlotIcon(const Rect &r, i16 iconId) {
    Record("PlotIcon", {r.top, r.left, r.bottom, r.right, iconId});
    if (gIconDraw) {
        bool rec = recording_;
        recording_ = false; // the icon's own drawing is one call in the record
        gIconDraw(*this, r, iconId);
        recording_ = rec;
        return;
    }
    // With no procedure set, a frame one pixel wide stands for the icon. Recording is off around
    // FrameRect, which would otherwise add a second entry.
    i16 pw = penWidth_, ph = penHeight_;
    penWidth_ = penHeight_ = 1;
    bool rec = recording_;
    recording_ = false;
    FrameRect(r);
    recording_ = rec;
    penWidth_ = pw;
    penHeight_ = ph;
}

void Canvas::ClipRect(const Rect &r) {
    Record("ClipRect", {r.top, r.left, r.bottom, r.right});
    // Cut to the canvas, not to the previous clip, so a new clip may be larger than the last. Plot
    // and FillSpan depend on the clip never reaching outside the pixels.
    clip_ = Intersect(r, {0, 0, height_, width_});
}
void Canvas::ClipAll() {
    Record("ClipAll", {});
    clip_ = {0, 0, height_, width_};
}

// Moves the part of r0 inside the clip right by dh and down by dv; what moves out of it is lost.
// The pen mode plays no part.
void Canvas::ScrollRect(const Rect &r0, i16 dh, i16 dv) {
    Record("ScrollRect", {r0.top, r0.left, r0.bottom, r0.right, dh, dv});
    Rect r = Intersect(r0, clip_);
    if (r.bottom <= r.top || r.right <= r.left) return;
    // Source and target overlap, so the old pixels are copied first; otherwise some would be
    // overwritten before they are read.
    std::vector<u32> copy;
    i32 w = r.right - r.left, hgt = r.bottom - r.top;
    copy.reserve(static_cast<size_t>(w) * hgt);
    PixelStore &px = Px();
    for (i32 v = r.top; v < r.bottom; ++v)
        for (i32 h = r.left; h < r.right; ++h)
            copy.push_back(px[static_cast<size_t>(v) * width_ + h]);
    for (i32 v = r.top; v < r.bottom; ++v)
        for (i32 h = r.left; h < r.right; ++h) {
            // Looks back from each target to its source. With columns 0 to 10 and dh 3, column 5
            // takes column 2, while column 1 would need -2 and gets the background colour.
            i32 sh = h - dh, sv = v - dv;
            u32 p = back_;
            if (sh >= r.left && sh < r.right && sv >= r.top && sv < r.bottom)
                p = copy[static_cast<size_t>(sv - r.top) * w + (sh - r.left)];
            px[static_cast<size_t>(v) * width_ + h] = p;
        }
}

// Stretches or shrinks s to fit d by taking one source pixel for each target pixel, without
// blending. This canvas's clip applies, the clip of src does not, and the pen mode is ignored.
void Canvas::CopyBits(const Canvas &src, const Rect &s, const Rect &d) {
    Record("CopyBits", {s.top, s.left, s.bottom, s.right, d.top, d.left, d.bottom, d.right});
    i32 sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    PixelStore &px = Px();
    PixelStore tmp; // src may be this canvas
    const u32 *sp = src.Px().data();
    if (&src == this) {
        tmp = px;
        sp = tmp.data();
    }
    for (i32 v = 0; v < dh; ++v) {
        i32 dv = d.top + v;
        if (dv < clip_.top || dv >= clip_.bottom) continue;
        // Two source rows over four target rows give 0, 0, 1, 1. The product is formed in 64 bits
        // because two sides near 65535 would overflow 32.
        i32 sv = s.top + static_cast<i32>(static_cast<i64>(v) * sh / dh);
        // Where the source rectangle reaches beyond src, the target pixels keep what they had.
        if (sv < 0 || sv >= src.height_) continue;
        for (i32 h = 0; h < dw; ++h) {
            i32 dx = d.left + h;
            if (dx < clip_.left || dx >= clip_.right) continue;
            i32 sx = s.left + static_cast<i32>(static_cast<i64>(h) * sw / dw);
            if (sx < 0 || sx >= src.width_) continue;
            px[static_cast<size_t>(dv) * width_ + dx] =
                sp[static_cast<size_t>(sv) * src.width_ + sx];
        }
    }
}

// Ignores the clip. Outside the canvas it returns 0, which cannot be told from a black pixel.
u32 Canvas::GetPixel(i16 h, i16 v) const {
    if (h < 0 || v < 0 || h >= width_ || v >= height_) return 0;
    return Px()[static_cast<size_t>(v) * width_ + h];
}

// Writes past the clip and the pen mode and is not recorded; points outside the canvas are
// ignored. The mask keeps the top byte zero, as Pack does.
void Canvas::SetPixel(i16 h, i16 v, u32 rgb) {
    if (h < 0 || v < 0 || h >= width_ || v >= height_) return;
    dirty_ = true;
    Px()[static_cast<size_t>(v) * width_ + h] = rgb & 0xFFFFFF;
}

RGBColor Canvas::GetCPixel(i16 h, i16 v) const {
    return Unpack(GetPixel(h, v));
}
void Canvas::SetCPixel(i16 h, i16 v, const RGBColor &c) {
    SetPixel(h, v, Pack(c));
}

// Three bytes a pixel in the order red, green, blue, rows from the top and without padding, as
// WritePNG hands them to the encoder.
std::vector<u8> Canvas::ToRGB() const {
    std::vector<u8> out;
    const PixelStore &px = Px();
    out.reserve(px.size() * 3);
    for (u32 p : px) {
        out.push_back(static_cast<u8>(p >> 16));
        out.push_back(static_cast<u8>(p >> 8));
        out.push_back(static_cast<u8>(p));
    }
    return out;
}

// The file is written only once encoding has succeeded; false means that either step failed. A
// canvas never drawn on comes out white, since ToRGB makes its pixels.
bool Canvas::WritePNG(const std::string &path) const {
    const std::vector<u8> rgb = ToRGB();
    std::vector<u8> png;
    return EncodePNG(rgb.data(), width_, height_, {}, &png) &&
           WriteFileAtomically(path, png.data(), png.size());
}

} // namespace ormex
