// A 2D canvas: the drawing surface of a window, of a dialog and of an off-screen image.
//
// The canvas draws into its own pixels (32-bit 0x00RRGGBB, rows top first) with one pen
// and the program's bitmap fonts, the same way in every back end, so that what a window
// shows is identical headless and on the desktop. It can also record its calls (for tests)
// and write its pixels as a PNG file.
//
// Pen model: a current position, a pen of width x height pixels that hangs below and to
// the right of the position, a foreground and a background colour, a mode (copy or xor).
// Rectangles exclude their bottom and right edges. Text is drawn with its baseline at the
// pen position, which moves right by the text's width.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/rgbcolor.h"
#include "platform/types.h"

namespace ormex {

// The ellipsis that ends a text cut to the room it has: byte 0x85 (as in Windows-1252; no
// printable character of ISO 8859-1), drawn as three dots in the width of a blank.
constexpr char kEllipsisChar = '\x85';

// Memory for pixels: a block of a megabyte or more starts on a 2 MiB boundary and is offered
// to the kernel for huge pages, so that the first touch of a window's pixels costs a few
// page faults instead of one per 4 KiB (hundreds for one window, a third of the time of a
// headless open on a virtual machine); smaller blocks come from malloc. Throws
// std::bad_alloc when there is no memory.
void *AllocatePixels(std::size_t bytes);
template <class T> struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <class U> PixelAllocator(const PixelAllocator<U> &) {}
    T *allocate(std::size_t n) { return static_cast<T *>(AllocatePixels(n * sizeof(T))); }
    void deallocate(T *p, std::size_t) { std::free(p); }
    friend bool operator==(const PixelAllocator &, const PixelAllocator &) { return true; }
};
using PixelStore = std::vector<u32, PixelAllocator<u32>>;

enum FontFamily : u16 {
    kFixedFont = 4, // fixed pitch (font 4 in the program's drawing code)
    kSansFont = 1   // proportional-looking sans-serif; any other number also gives it
};
enum FontStyle : u16 { kPlainStyle = 0, kBoldStyle = 1 };
enum PenMode : u16 { kCopyMode = 0, kXorMode = 1 };

struct FontMetrics {
    i16 ascent = 0;
    i16 descent = 0;
    i16 widMax = 0;
    i16 leading = 0;
};

// One recorded drawing call: its name and its numbers and text, e.g.
// {"PaintRect", {10, 20, 30, 40}, ""} or {"DrawString", {h, v}, "text"}.
struct CanvasCall {
    std::string op;
    std::vector<i32> args;
    std::string text;
};

class Canvas;
// Draws icon `iconId` into rect: the program supplies its icons' pictures.
using IconDrawProc = void (*)(Canvas &canvas, const Rect &rect, i16 iconId);
void SetIconDrawProc(IconDrawProc proc);

class Canvas {
  public:
    Canvas(i16 width, i16 height);

    i16 Width() const { return width_; }
    i16 Height() const { return height_; }
    // Changes the size; the pixels are kept where they overlap, new ones are white.
    void Resize(i16 width, i16 height);

    // Pen and colours.
    void MoveTo(i16 h, i16 v);
    void Move(i16 dh, i16 dv);
    Point GetPen() const { return pen_; }
    void SetPenSize(i16 width, i16 height);
    void SetPenMode(u16 mode);
    void PenNormal(); // 1 x 1, copy mode
    void SetForeColor(const RGBColor &color);
    void SetBackColor(const RGBColor &color);
    RGBColor GetForeColor() const;
    RGBColor GetBackColor() const;

    // Lines (the pen from its position to the new one, which becomes the position).
    void LineTo(i16 h, i16 v);
    void Line(i16 dh, i16 dv);
    void PolyLine(const std::vector<Point> &points); // moves to the first, lines to the rest

    // Shapes: Frame (pen outline inside the rect), Paint (foreground), Erase (background),
    // Invert (each pixel's colour complemented), Fill (a given colour).
    void FrameRect(const Rect &r);
    void PaintRect(const Rect &r);
    void EraseRect(const Rect &r);
    void InvertRect(const Rect &r);
    void FillRect(const Rect &r, const RGBColor &color);
    void FrameOval(const Rect &r);
    void PaintOval(const Rect &r);
    void PaintPolygon(const std::vector<Point> &points);

    // Text.
    void TextFont(u16 family);
    void TextSize(i16 size); // 8 to 12 (other sizes take the nearest)
    void TextFace(u16 style);
    u16 GetTextFont() const { return font_; }
    i16 GetTextSize() const { return size_; }
    u16 GetTextFace() const { return face_; }
    FontMetrics GetFontMetrics() const;
    i16 StringWidth(const std::string &text) const;
    i16 CharWidth(char c) const;
    void DrawString(const std::string &text); // bytes 0x20..0xFF (ISO 8859-1), kEllipsisChar
    void DrawChar(char c);

    // Icons by number (drawn by the program's IconDrawProc; a framed box when none).
    void PlotIcon(const Rect &r, i16 iconId);

    // Clipping: drawing outside the clip rectangle is dropped.
    void ClipRect(const Rect &r);
    void ClipAll(); // the whole canvas
    Rect GetClip() const { return clip_; }

    // Moves the pixels of r by (dh, dv) and fills what is uncovered with the background.
    void ScrollRect(const Rect &r, i16 dh, i16 dv);
    // Copies srcRect of src into dstRect of this canvas (scaled to nearest when sizes differ).
    void CopyBits(const Canvas &src, const Rect &srcRect, const Rect &dstRect);

    // Pixels.
    u32 GetPixel(i16 h, i16 v) const; // 0x00RRGGBB; 0 outside
    void SetPixel(i16 h, i16 v, u32 rgb);
    RGBColor GetCPixel(i16 h, i16 v) const;
    void SetCPixel(i16 h, i16 v, const RGBColor &color);
    u32 *BaseAddress() { return Px().data(); }
    const u32 *BaseAddress() const { return Px().data(); }
    i32 RowBytes() const { return width_ * 4; }
    // The pixels as RGB bytes, rows top first.
    std::vector<u8> ToRGB() const;
    // Writes the pixels as an 8-bit RGB PNG file; false on failure.
    bool WritePNG(const std::string &path) const;

    // Recording of the calls above (off by default). Pixel reads are not recorded.
    void SetRecording(bool on) { recording_ = on; }
    bool IsRecording() const { return recording_; }
    const std::vector<CanvasCall> &Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

    // Set by every drawing call; the desktop back end shows changed canvases and clears it.
    bool Dirty() const { return dirty_; }
    void ClearDirty() { dirty_ = false; }
    void MarkDirty() { dirty_ = true; }

  private:
    void Record(const char *op, std::vector<i32> args, std::string text = std::string());
    void Plot(i32 h, i32 v, u32 rgb);
    void FillSpan(i32 left, i32 right, i32 v, u32 rgb); // right excluded
    void FillRectRaw(const Rect &r, u32 rgb);
    void InvertRectRaw(const Rect &r);
    void PenLine(i32 h0, i32 v0, i32 h1, i32 v1);
    i32 DrawGlyph(i32 h, i32 baseline, u8 code);

    i16 width_;
    i16 height_;
    // Made on first use (Px): empty until something draws or reads.
    mutable PixelStore pixels_;
    PixelStore &Px() const;
    Point pen_;
    i16 penWidth_ = 1;
    i16 penHeight_ = 1;
    u16 penMode_ = kCopyMode;
    u32 fore_ = 0x000000;
    u32 back_ = 0xFFFFFF;
    u16 font_ = kSansFont;
    i16 size_ = 10;
    u16 face_ = kPlainStyle;
    Rect clip_;
    bool recording_ = false;
    bool dirty_ = true;
    std::vector<CanvasCall> calls_;
};

} // namespace ormex
