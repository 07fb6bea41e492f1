// PNG data in memory: a round trip, and damaged data refused without leaving anything behind
// (the leak checker of the test run sees what a failed decode would keep).
#include <gtest/gtest.h>

#include "platform/png_image.h"

namespace ormex {
namespace {

std::vector<u8> Picture(i32 w, i32 h) {
    std::vector<u8> rgb(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<u8>((i * 37 + i / 7) & 0xFF);
    return rgb;
}

TEST(PngImage, RoundTripKeepsPixelsAndTexts) {
    const std::vector<u8> rgb = Picture(13, 9);
    std::vector<u8> png;
    ASSERT_TRUE(EncodePNG(rgb.data(), 13, 9, {{"Title", "1ubi"}}, &png));
    std::vector<u8> back;
    std::vector<PngText> texts;
    i32 w = 0, h = 0;
    ASSERT_TRUE(DecodePNG(png, &back, &w, &h, &texts));
    EXPECT_EQ(w, 13);
    EXPECT_EQ(h, 9);
    EXPECT_EQ(back, rgb);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].key, "Title");
    EXPECT_EQ(texts[0].text, "1ubi");
}

// Every cut of a real image, the image data included, is refused and leaves the outputs as
// they were.
TEST(PngImage, TruncatedDataIsRefusedAtEveryLength) {
    const std::vector<u8> rgb = Picture(40, 30);
    std::vector<u8> png;
    ASSERT_TRUE(EncodePNG(rgb.data(), 40, 30, {}, &png));
    for (std::size_t n = 0; n + 12 < png.size(); ++n) {
        const std::vector<u8> cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(n));
        std::vector<u8> out = {1, 2, 3};
        i32 w = -1, h = -1;
        EXPECT_FALSE(DecodePNG(cut, &out, &w, &h)) << "length " << n;
        EXPECT_EQ(out, (std::vector<u8>{1, 2, 3}));
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
    }
}

} // namespace
} // namespace ormex
