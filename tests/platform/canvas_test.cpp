// The 2D canvas: exact pixels of the pen model, the bitmap fonts, the record of calls and
// the PNG files (read back with libpng).
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/canvas.h"
#include "platform/fonts/bitmap_font.h"

namespace ormex {
namespace {

// Pixels are 0xRRGGBB words with the top byte zero. Tests compare whole words, so a pixel matches
// only when all its bits are equal.
constexpr u32 kWhite = 0xFFFFFF;
constexpr u32 kBlack = 0x000000;

// The canvas as text, '#' for black, '.' for white, '?' for anything else.
std::string Picture(const Canvas &c, Rect r) {
    std::string s;
    // Rect holds top, left, bottom, right, and its bottom and right edges are excluded, so {0, 0,
    // 6, 8} gives six lines of eight characters. Canvas sizes and pixel coordinates go the other
    // way round, horizontal first.
    for (i16 v = r.top; v < r.bottom; ++v) {
        for (i16 h = r.left; h < r.right; ++h) {
            // GetPixel answers 0 for a point outside the canvas, which equals kBlack. A rectangle
            // larger than the canvas would therefore show '#' beyond its edges, so callers keep r
            // within the canvas size.
            u32 p = c.GetPixel(h, v);
            s += p == kBlack ? '#' : p == kWhite ? '.' : '?';
        }
        s += '\n';
    }
    return s;
}

// The frame is drawn wholly within its rectangle: {1, 1, 5, 7} covers rows 1 to 4 and columns 1 to
// 6. The 2 by 1 pen makes the sides two pixels thick and the top and bottom one, leaving columns 3
// and 4 white on rows 2 and 3.
TEST(Canvas, FrameRectWithAThickPenStaysInside) {
    Canvas c(8, 6);
    c.SetPenSize(2, 1);
    c.FrameRect({1, 1, 5, 7});
    EXPECT_EQ(Picture(c, {0, 0, 6, 8}), "........\n"
                                        ".######.\n"
                                        ".##..##.\n"
                                        ".##..##.\n"
                                        ".######.\n"
                                        "........\n");
}

TEST(Canvas, LinesIncludeBothEndsAndHangBelowRight) {
    Canvas c(6, 5);
    c.MoveTo(0, 0);
    c.LineTo(4, 2);
    EXPECT_EQ(Picture(c, {0, 0, 5, 6}), "#.....\n"
                                        ".##...\n"
                                        "...##.\n"
                                        "......\n"
                                        "......\n");
    // LineTo leaves the pen at the end point, so a following line starts there.
    EXPECT_EQ(c.GetPen(), (Point{4, 2}));
    Canvas d(4, 4);
    d.SetPenSize(2, 2);
    d.MoveTo(1, 1);
    // A line of no length still stamps the pen once. The pen's top left corner lies on the point,
    // so the 2 by 2 pen at (1, 1) fills rows and columns 1 and 2.
    d.Line(0, 0);
    EXPECT_EQ(Picture(d, {0, 0, 4, 4}), "....\n.##.\n.##.\n....\n");
}

TEST(Canvas, PaintEraseInvertAndXor) {
    Canvas c(4, 3);
    c.SetForeColor({0, 0, 0});
    c.PaintRect({0, 0, 3, 2});
    c.SetBackColor({0xFFFF, 0xFFFF, 0xFFFF});
    // Erasing paints the back colour, here only the pixel in column 0 of row 1, while the black
    // fore colour stays set for later calls.
    c.EraseRect({1, 0, 2, 1});
    EXPECT_EQ(Picture(c, {0, 0, 3, 4}), "##..\n.#..\n##..\n");
    // Columns 1 and 2 flip on all three rows: the top row "##.." becomes "#.#.".
    c.InvertRect({0, 1, 3, 3});
    EXPECT_EQ(Picture(c, {0, 0, 3, 4}), "#.#.\n..#.\n#.#.\n");
    // Xor drawing twice leaves the picture as it was.
    std::string before = Picture(c, {0, 0, 3, 4});
    c.SetPenMode(kXorMode);
    c.SetPenSize(2, 2);
    // Both passes must start at the same point with the same pen, because xor undoes itself only
    // where the same pixels are hit the same number of times. The 2 by 2 pen also reaches past the
    // right edge at the end of the line, where drawing is cut off.
    for (int k = 0; k < 2; ++k) {
        c.MoveTo(0, 0);
        c.LineTo(3, 1);
    }
    EXPECT_EQ(Picture(c, {0, 0, 3, 4}), before);
}

TEST(Canvas, ColoursAndClipping) {
    Canvas c(10, 10);
    c.FillRect({0, 0, 10, 10}, {0xFFFF, 0x8000, 0x0000});
    // Each 16-bit colour part keeps its high byte in the pixel, so 0x8000 is stored as 0x80.
    // Reading it back as an RGBColor repeats that byte, giving 0x8080 and not the 0x8000 that was
    // put in, while 0xFFFF and 0 come back unchanged.
    EXPECT_EQ(c.GetPixel(5, 5), 0xFF8000u);
    EXPECT_EQ(c.GetCPixel(5, 5), (RGBColor{0xFFFF, 0x8080, 0}));
    // The clip takes in rows and columns 2 and 3 only, so of the full-size paint that follows, (3,
    // 3) turns black and (4, 4) keeps the orange.
    c.ClipRect({2, 2, 4, 4});
    c.SetForeColor({0, 0, 0});
    c.PaintRect({0, 0, 10, 10});
    EXPECT_EQ(c.GetPixel(2, 2), kBlack);
    EXPECT_EQ(c.GetPixel(3, 3), kBlack);
    EXPECT_EQ(c.GetPixel(4, 4), 0xFF8000u);
    EXPECT_EQ(c.GetPixel(1, 1), 0xFF8000u);
    EXPECT_EQ(c.GetPixel(-1, 3), 0u); // outside
}

// Window-sized canvases (pixels of a megabyte or more, in a block of their own) draw as
// small ones: filled spans in copy and xor mode, clipping and a resize keep every pixel.
TEST(Canvas, LargeCanvasesDrawAsSmallOnes) {
    const std::pair<i16, i16> sizes[] = {{40, 30}, {788, 606}, {1100, 1000}};
    for (const auto &[w, h] : sizes) {
        Canvas c(w, h);
        c.FillRect({0, 0, h, w}, {0xFFFF, 0x8000, 0x0000});
        c.SetForeColor({0, 0, 0});
        c.SetPenMode(kXorMode);
        // Xor with a black fore colour inverts every colour bit, so orange 0xFF8000 becomes
        // 0x007FFF. The casts are needed because i16 division yields int, which a braced Rect of
        // i16 fields will not narrow.
        c.PaintRect({static_cast<i16>(h / 4), static_cast<i16>(w / 4), static_cast<i16>(h / 2),
                     static_cast<i16>(w / 2)});
        c.SetPenMode(kCopyMode);
        // The clip is set only after the xor box is drawn, since it would otherwise hide the box:
        // the strip ends at w / 8 and the box starts at w / 4.
        c.ClipRect({0, 0, h, static_cast<i16>(w / 8)});
        c.PaintRect({0, 0, h, w});
        // Growing keeps the old pixels at their coordinates, and the ten new columns and rows read
        // white although they lie outside the clip still in force.
        c.Resize(static_cast<i16>(w + 10), static_cast<i16>(h + 10));
        long counts[4] = {0, 0, 0, 0}; // black, xor-ed orange, orange, white
        for (i16 v = 0; v < h + 10; ++v)
            for (i16 x = 0; x < w + 10; ++x) {
                const u32 p = c.GetPixel(x, v);
                const bool inside = v < h && x < w;
                const bool strip = inside && x < w / 8;
                const bool box =
                    inside && !strip && v >= h / 4 && v < h / 2 && x >= w / 4 && x < w / 2;
                const u32 expected = strip ? kBlack : box ? 0x007FFFu : inside ? 0xFF8000u : kWhite;
                ASSERT_EQ(p, expected) << w << "x" << h << " at " << x << "," << v;
                ++counts[strip ? 0 : box ? 1 : inside ? 2 : 3];
            }
        // The totals come from the sizes alone. For 40 by 30 the strip has 30 * 5 = 150 pixels and
        // the box (15 - 7) * (20 - 10) = 80, with the halves and quarters rounded down as in the
        // drawing calls.
        EXPECT_EQ(counts[0], static_cast<long>(h) * (w / 8)) << w << "x" << h;
        EXPECT_EQ(counts[1], static_cast<long>(h / 2 - h / 4) * (w / 2 - w / 4)) << w << "x" << h;
    }
}

TEST(Canvas, ScrollRectMovesPixelsAndErasesTheRest) {
    Canvas c(4, 4);
    c.SetForeColor({0, 0, 0});
    c.PaintRect({0, 0, 1, 4}); // the top row
    // The last two arguments are the horizontal and vertical shift. Row 0 lands on row 2, and the
    // two rows left free at the top are filled with white.
    c.ScrollRect({0, 0, 4, 4}, 0, 2);
    EXPECT_EQ(Picture(c, {0, 0, 4, 4}), "....\n....\n####\n....\n");
}

TEST(Canvas, CopyBitsCopiesAndScales) {
    Canvas src(2, 2), dst(4, 4);
    src.SetPixel(0, 0, kBlack);
    // The source rectangle comes first, then the destination. Doubling the size turns the one
    // black source pixel into a 2 by 2 block.
    dst.CopyBits(src, {0, 0, 2, 2}, {0, 0, 4, 4});
    EXPECT_EQ(Picture(dst, {0, 0, 4, 4}), "##..\n##..\n....\n....\n");
}

// The pixels are made on first use: a canvas resized before anything drew on it, after,
// or used only as the source of a copy, shows the same white as one made at its size.
TEST(Canvas, ResizedAndUnusedCanvasesReadWhite) {
    for (bool drawnFirst : {false, true}) {
        Canvas c(3, 2);
        if (drawnFirst) c.SetPixel(1, 1, kBlack);
        c.Resize(5, 4);
        c.SetPixel(4, 3, kBlack);
        EXPECT_EQ(Picture(c, {0, 0, 4, 5}),
                  drawnFirst ? ".....\n.#...\n.....\n....#\n" : ".....\n.....\n.....\n....#\n");
        // Shrinking cuts off the pixel at (4, 3) but keeps the one at (1, 1). The row length
        // follows the new width: 2 pixels of 4 bytes make 8.
        c.Resize(2, 2);
        EXPECT_EQ(Picture(c, {0, 0, 2, 2}), drawnFirst ? "..\n.#\n" : "..\n..\n");
        EXPECT_EQ(c.RowBytes(), 8);
        ASSERT_NE(c.BaseAddress(), nullptr);
        EXPECT_EQ(c.BaseAddress()[0], kWhite);
    }
    Canvas unused(2, 2), dst(2, 2);
    dst.SetForeColor({0, 0, 0});
    // The destination is made black first, so the white seen afterwards can only have come from
    // the unused source.
    dst.PaintRect({0, 0, 2, 2});
    dst.CopyBits(unused, {0, 0, 2, 2}, {0, 0, 2, 2});
    EXPECT_EQ(Picture(dst, {0, 0, 2, 2}), "..\n..\n");
}

TEST(Canvas, OvalsAndPolygons) {
    Canvas c(9, 9);
    c.SetForeColor({0, 0, 0});
    c.PaintOval({0, 0, 9, 9});
    EXPECT_EQ(c.GetPixel(4, 4), kBlack);
    EXPECT_EQ(c.GetPixel(0, 0), kWhite); // corners lie outside
    EXPECT_EQ(c.GetPixel(0, 4), kBlack); // the middle of each edge inside
    Canvas p(6, 6);
    p.SetForeColor({0, 0, 0});
    // The slanted side runs where the two coordinates add up to 6, so (1, 1) lies inside and (5,
    // 5) beyond it.
    p.PaintPolygon({{0, 0}, {6, 0}, {0, 6}});
    EXPECT_EQ(p.GetPixel(1, 1), kBlack);
    EXPECT_EQ(p.GetPixel(5, 5), kWhite);
}

TEST(Fonts, TheTablesHoldTheMiscFixedCells) {
    struct Case {
        const BitmapFontRec *font;
        int w, h, advance;
        const char *name;
    } cases[] = {
        {&font10, 6, 10, 6, "-misc-fixed-medium-r-normal-*-10-*-75-*-*-*-iso8859-1"},
        {&font13, 8, 13, 8, "-misc-fixed-medium-r-normal-*-13-120-75-*-c-80-iso8859-1"},
        {&font20, 10, 20, 10, "-misc-fixed-medium-r-normal-*-20-*-75-*-*-*-iso8859-1"},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(c.font->name, c.name);
        EXPECT_EQ(c.font->num_chars, 256);
        EXPECT_EQ(c.font->first, 0);
        // Each table has an entry for all 256 codes, but a code without a glyph yields a null
        // pointer, as 128 to 159 do here. Callers must check the result before using it.
        for (int code = 128; code <= 159; ++code)
            EXPECT_EQ(FontGlyph(*c.font, static_cast<u8>(code)), nullptr);
        const BitmapCharRec *a = FontGlyph(*c.font, 'A');
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->width, c.w);
        EXPECT_EQ(a->height, c.h);
        EXPECT_EQ(a->advance, c.advance);
        EXPECT_NE(FontGlyph(*c.font, 0xE9), nullptr); // é
    }
}

TEST(Fonts, TextIsDrawnAtItsBaseline) {
    Canvas c(8, 12);
    c.TextFont(kFixedFont);
    c.TextSize(9); // 6x10
    // The baseline is row 9 and the ascent 8, so the character cell starts at row 1. The glyph's
    // lowest black row is 8, just above the baseline, and the pen then moves right by the advance
    // of 6, from 1 to 7.
    c.MoveTo(1, 9);
    c.DrawString("A");
    // The misc-fixed 6x10 'A': two rows of descent below the baseline stay empty.
    EXPECT_EQ(Picture(c, {0, 0, 12, 8}), "........\n"
                                         "........\n"
                                         "...#....\n"
                                         "..#.#...\n"
                                         ".#...#..\n"
                                         ".#...#..\n"
                                         ".#####..\n"
                                         ".#...#..\n"
                                         ".#...#..\n"
                                         "........\n"
                                         "........\n"
                                         "........\n");
    EXPECT_EQ(c.GetPen(), (Point{7, 9}));
    EXPECT_EQ(c.StringWidth("abc"), 18);
    FontMetrics m = c.GetFontMetrics();
    EXPECT_EQ(m.ascent, 8);
    EXPECT_EQ(m.descent, 2);
    c.TextSize(12);
    EXPECT_EQ(c.StringWidth("abc"), 21); // 7x14
    c.TextFace(kBoldStyle);
    EXPECT_EQ(c.StringWidth("abc"), 21); // 7x14B
}

TEST(Fonts, TheCheckMarkCharacterDrawsAMark) {
    Canvas c(10, 12);
    c.TextSize(9);
    c.MoveTo(0, 9);
    // The cast is needed because 0xC3 does not fit a signed char. The test asks only for more than
    // four black pixels and a normal 6-pixel advance, not for an exact shape.
    c.DrawChar(static_cast<char>(0xC3));
    int black = 0;
    for (i16 v = 0; v < 12; ++v)
        for (i16 h = 0; h < 10; ++h)
            black += c.GetPixel(h, v) == kBlack;
    EXPECT_GT(black, 4);
    EXPECT_EQ(c.GetPen().h, 6);
}

// The ellipsis (kEllipsisChar) is three dots on the row above the baseline, spaced within
// the width of a blank, in the fixed and in the sans-serif face.
TEST(Fonts, TheEllipsisCharacterDrawsThreeDots) {
    for (u16 font : {kFixedFont, kSansFont}) {
        Canvas c(20, 14);
        c.TextFont(font);
        c.TextSize(9);
        const i16 blank = c.CharWidth(' ');
        EXPECT_EQ(c.CharWidth(kEllipsisChar), blank);
        c.MoveTo(0, 10);
        c.DrawChar(kEllipsisChar);
        std::vector<i16> dots;
        int black = 0;
        for (i16 v = 0; v < 14; ++v)
            for (i16 h = 0; h < 20; ++h)
                if (c.GetPixel(h, v) == kBlack) {
                    ++black;
                    if (v == 9) dots.push_back(h);
                }
        // black counts the whole canvas and dots only row 9, directly above the baseline at 10.
        // Both being three means that no black pixel lies on another row.
        EXPECT_EQ(black, 3) << font;
        ASSERT_EQ(dots.size(), 3u) << font;
        EXPECT_LT(dots[0], dots[1]);
        EXPECT_LT(dots[1], dots[2]);
        EXPECT_LT(dots[2], blank);
        EXPECT_EQ(c.GetPen().h, blank);
    }
}

TEST(Canvas, RecordsItsCalls) {
    Canvas c(20, 20);
    c.SetRecording(true);
    c.SetForeColor({1, 2, 3});
    c.FrameRect({1, 2, 3, 4});
    c.MoveTo(5, 6);
    c.DrawString("hi");
    c.PlotIcon({0, 0, 16, 16}, 255);
    // Turning recording on is not itself recorded, and DrawString counts as one call however many
    // characters it draws. The MoveTo is entry 2.
    ASSERT_EQ(c.Calls().size(), 5u);
    EXPECT_EQ(c.Calls()[0].op, "SetForeColor");
    EXPECT_EQ(c.Calls()[0].args, (std::vector<i32>{1, 2, 3}));
    EXPECT_EQ(c.Calls()[1].op, "FrameRect");
    EXPECT_EQ(c.Calls()[1].args, (std::vector<i32>{1, 2, 3, 4}));
    EXPECT_EQ(c.Calls()[3].op, "DrawString");
    // The recorded arguments are the pen position at which the text starts, not where the pen ends
    // up; the string is kept apart in text.
    EXPECT_EQ(c.Calls()[3].args, (std::vector<i32>{5, 6}));
    EXPECT_EQ(c.Calls()[3].text, "hi");
    EXPECT_EQ(c.Calls()[4].op, "PlotIcon");
    EXPECT_EQ(c.Calls()[4].args.back(), 255);
    c.ClearCalls();
    EXPECT_TRUE(c.Calls().empty());
}

TEST(Canvas, IconsAreDrawnByTheProgram) {
    SetIconDrawProc([](Canvas &c, const Rect &r, i16 id) {
        if (id == 7) c.FillRect(r, {0, 0, 0});
    });
    Canvas c(4, 4);
    c.PlotIcon({1, 1, 3, 3}, 7);
    EXPECT_EQ(Picture(c, {0, 0, 4, 4}), "....\n.##.\n.##.\n....\n");
    // The icon procedure is shared by all canvases, so it is taken out again for the tests that
    // run later. The check above is an EXPECT, which carries on after a failure; an ASSERT there
    // would skip this reset.
    SetIconDrawProc(nullptr);
}

TEST(Canvas, WritesAPNGThatReadsBack) {
    Canvas c(3, 2);
    // Different colours in opposite corners show up swapped colour channels as well as flipped
    // rows or columns.
    c.SetPixel(0, 0, 0xFF0000);
    c.SetPixel(2, 1, 0x0000FF);
    std::string path = (std::filesystem::temp_directory_path() / "ormex_canvas_test.png").string();
    ASSERT_TRUE(c.WritePNG(path));
    png_image img{};
    // libpng's simplified reader needs a zeroed structure with its version set before the read
    // begins.
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, path.c_str()));
    // The format is chosen after the header is read, since that step fills in the file's own, and
    // before PNG_IMAGE_SIZE, which depends on it: 3 * 2 pixels of 3 bytes make 18. The stride of 0
    // below means rows packed without gaps.
    img.format = PNG_FORMAT_RGB;
    std::vector<u8> px(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr));
    EXPECT_EQ(img.width, 3u);
    EXPECT_EQ(img.height, 2u);
    EXPECT_EQ(std::vector<u8>(px.begin(), px.begin() + 6),
              (std::vector<u8>{255, 0, 0, 255, 255, 255}));
    EXPECT_EQ(std::vector<u8>(px.end() - 3, px.end()), (std::vector<u8>{0, 0, 255}));
    std::filesystem::remove(path);
    // A folder that does not exist makes WritePNG return false.
    EXPECT_FALSE(c.WritePNG("/nonexistent/dir/x.png"));
}

} // namespace
} // namespace ormex
