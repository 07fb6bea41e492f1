// PNG files and clipboard images of the 3D view: the file read back with libpng holds the
// frame's pixels, the raw rows and the stereo pair's halves are where they belong, and a
// failure leaves nothing behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/pdb_in.h"
#include "platform/headless/headless.h"
#include "platform/png_image.h"
#include "render/camera.h"
#include "render/image_out.h"
#include "settings/colors.h"
#include "view_gl_fixture.h"

namespace fs = std::filesystem;

namespace ormex::viewtest {
namespace {

class ImageOutTest : public ViewGLTest {
  protected:
    void SetUp() override {
        ViewGLTest::SetUp();
        char tmpl[] = "/tmp/ormex-image-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        fs::remove_all(dir_);
        ViewGLTest::TearDown();
    }
    // Ubiquitin in lines coloured by element, centred and zoomed to fit.
    void LoadUbiquitin() {
        gNbNMR2Load = 1;
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
        ASSERT_GE(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
        gGLcomplexRendering = 0;
        CenterVisibleGroups();
        AdjustView();
    }
    static std::vector<u8> FileBytes(const fs::path &p) {
        std::vector<u8> data;
        EXPECT_TRUE(ReadWholeFile(p.string(), &data)) << p;
        return data;
    }
    static u32 Be32(const std::vector<u8> &d, size_t at) {
        return (u32{d[at]} << 24) | (u32{d[at + 1]} << 16) | (u32{d[at + 2]} << 8) | d[at + 3];
    }
    fs::path dir_;
};

TEST_F(ImageOutTest, ThePngOfAFrameHoldsTheFramesPixelsAndTheElementColours) {
    LoadUbiquitin();
    Frame();
    const fs::path out = dir_ / "ubi.png";
    ASSERT_EQ(pngout(out.c_str(), nullptr, 0, kW, kH, kPngOfFrame), 0u);
    const std::vector<u8> data = FileBytes(out);
    // The header as written: IHDR first, 8 bits per sample, colour type 2 (RGB), the
    // default compression and filter, no interlace.
    ASSERT_GE(data.size(), 33u);
    EXPECT_EQ(std::string(data.begin() + 12, data.begin() + 16), "IHDR");
    EXPECT_EQ(Be32(data, 16), static_cast<u32>(kW));
    EXPECT_EQ(Be32(data, 20), static_cast<u32>(kH));
    EXPECT_EQ(data[24], 8);
    EXPECT_EQ(data[25], 2);
    EXPECT_EQ(data[26], 0);
    EXPECT_EQ(data[27], 0);
    EXPECT_EQ(data[28], 0);

    std::vector<u8> rgb;
    std::vector<PngText> texts;
    i32 w = 0, h = 0;
    ASSERT_TRUE(DecodePNG(data, &rgb, &w, &h, &texts));
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    EXPECT_EQ(rgb, image); // the frame read back before the export
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].key, "Software");
    EXPECT_EQ(texts[0].text, "Ormex");
    EXPECT_EQ(texts[1].key, "Title");
    EXPECT_EQ(texts[1].text, out.string());

    // Lines are drawn unlit in the element colours: carbon and oxygen in their named colours
    // (each component within one step of its 16-bit value), nitrogen blue.
    auto close = [](u8 got, u16 want) { return std::abs(got * 257 - want) <= 257; };
    auto count = [&](auto pred) {
        size_t n = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            n += pred(rgb[i], rgb[i + 1], rgb[i + 2]);
        return n;
    };
    for (int entry : {kColorCarbon, kColorOxygen}) {
        const RGBColor c = gRGBColor[entry];
        EXPECT_GT(count([&](u8 r, u8 g, u8 b) {
                      return close(r, c.red) && close(g, c.green) && close(b, c.blue);
                  }),
                  20u)
            << "named colour " << entry;
    }
    EXPECT_GT(count([](u8 r, u8 g, u8 b) { return b == 255 && r < 128 && g < 128; }), 20u);
}

TEST_F(ImageOutTest, RawRowsAndThePairPutTheFirstFrameInTheRightHalf) {
    Water(-3, 0, 0);
    Frame();
    const std::vector<u8> first = image;
    const fs::path raw = dir_ / "tmpimg.bin";
    ASSERT_EQ(pngout(raw.c_str(), nullptr, 0, kW, kH, kRawRowsOfFrame), 0u);
    EXPECT_EQ(FileBytes(raw), first); // no header, top row first

    PDB[0].groups[0]->coords()[0][0] = 3; // a second, different frame
    Frame();
    ASSERT_NE(image, first);
    const fs::path pair = dir_ / "pair.png";
    ASSERT_EQ(pngout(pair.c_str(), raw.c_str(), 0, kW, kH, kPngOfPair), 0u);
    std::vector<u8> rgb;
    i32 w = 0, h = 0;
    ASSERT_TRUE(DecodePNG(FileBytes(pair), &rgb, &w, &h));
    ASSERT_EQ(w, 2 * kW);
    ASSERT_EQ(h, kH);
    const size_t row = static_cast<size_t>(kW) * 3;
    for (i32 v = 0; v < kH; ++v) {
        ASSERT_TRUE(std::equal(rgb.begin() + 2 * row * v, rgb.begin() + 2 * row * v + row,
                               image.begin() + row * v))
            << "left half, row " << v;
        ASSERT_TRUE(std::equal(rgb.begin() + 2 * row * v + row, rgb.begin() + 2 * row * (v + 1),
                               first.begin() + row * v))
            << "right half, row " << v;
    }
}

TEST_F(ImageOutTest, AFailureWritesNothingAndKeepsTheFileThatWasThere) {
    Water(0, 0, 0);
    Frame();
    // A folder that does not exist, and a "folder" that is a file.
    const fs::path missing = dir_ / "no such folder" / "x.png";
    EXPECT_EQ(pngout(missing.c_str(), nullptr, 0, kW, kH, kPngOfFrame), 1u);
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    std::ofstream(dir_ / "plain") << "x";
    EXPECT_EQ(pngout((dir_ / "plain" / "x.png").c_str(), nullptr, 0, kW, kH, kPngOfFrame), 1u);

    // A raw file with too few rows for the pair: the old picture stays.
    const fs::path target = dir_ / "old.png";
    std::ofstream(target) << "old picture";
    std::ofstream(dir_ / "short.bin") << "abc";
    EXPECT_EQ(pngout(target.c_str(), (dir_ / "short.bin").c_str(), 0, kW, kH, kPngOfPair), 1u);
    EXPECT_EQ(pngout(target.c_str(), (dir_ / "none.bin").c_str(), 0, kW, kH, kPngOfPair), 1u);
    // A frame larger than the drawing area cannot be read.
    EXPECT_EQ(pngout(target.c_str(), nullptr, 0, kW + 1, kH, kPngOfFrame), 1u);
    std::ifstream in(target);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "old picture");
    size_t entries = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir_))
        ++entries;
    EXPECT_EQ(entries, 3u); // plain, old.png, short.bin: no temporary file left
}

TEST_F(ImageOutTest, CopyPutsTheFrameOnTheClipboard) {
    Water(0, 0, 0);
    SetWindow(kW, kH);
    Frame();
    SetClipboardText("before");
    ASSERT_TRUE(DoCopy());
    std::vector<u8> rgb;
    i32 w = 0, h = 0;
    ASSERT_TRUE(headless::ClipboardImage(&rgb, &w, &h));
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    EXPECT_EQ(rgb, image);
    EXPECT_EQ(GetClipboardText(), "");
}

TEST_F(ImageOutTest, WithoutAContextNothingIsWrittenOrCopied) {
    DestroyGLContext(ctx);
    ctx = nullptr;
    const fs::path out = dir_ / "x.png";
    EXPECT_EQ(pngout(out.c_str(), nullptr, 0, kW, kH, kPngOfFrame), 1u);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(DoCopy());
}

} // namespace
} // namespace ormex::viewtest
