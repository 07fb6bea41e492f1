// PNG encoding and decoding with libpng, in memory: the callers decide where the bytes go
// (a file replaced atomically, the clipboard).
#include "platform/png_image.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace ormex {

namespace {

// libpng hands its output over in pieces. Each is appended to the vector that WritePNG registered
// as the io pointer, so the pieces end up in file order.
void AppendData(png_structp png, png_bytep data, png_size_t length) {
    auto *out = static_cast<std::vector<u8> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A null flush callback would make libpng fall back to its own, which treats the io pointer as a
// stdio FILE, and here that pointer is a vector.
void NoFlush(png_structp) {}

// Borrows the vector, which must outlive the decoding; pos counts the bytes already handed out and
// stays at or below the vector's size.
struct ReadCursor {
    const std::vector<u8> *data;
    std::size_t pos;
};

void ReadData(png_structp png, png_bytep dest, png_size_t length) {
    auto *c = static_cast<ReadCursor *>(png_get_io_ptr(png));
    // With 20 bytes of data and pos at 16, a request for 8 gives 24 > 20. png_error does not
    // return: it jumps to the setjmp in DecodePNG, so the copy below is not reached.
    if (c->pos + length > c->data->size()) png_error(png, "truncated PNG data");
    std::memcpy(dest, c->data->data() + c->pos, length);
    c->pos += length;
}

} // namespace

namespace {

// The libpng calls of EncodePNG, apart from the objects it builds: an error leaves through
// the jump, so nothing here is constructed or destroyed after the jump point, and the
// optimiser has no local of an inlined constructor that the jump could clobber.
bool WritePNG(png_structp png, png_infop info, const u8 *rgb, i32 width, i32 height,
              png_text *chunks, int nbChunks, std::vector<u8> *bytes) {
    // A libpng error in the calls below comes back here with a nonzero value. The png and info
    // structures stay the caller's to destroy.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, bytes, &AppendData, &NoFlush);
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 8);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    png_set_compression_window_bits(png, 15);
    png_set_compression_method(png, 8);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The texts must be set before png_write_info, which writes them ahead of the pixel rows.
    if (nbChunks > 0) png_set_text(png, info, chunks, nbChunks);
    png_write_info(png, info);
    // Rows are packed without padding: at width 5 a row is 15 bytes and row 2 starts at byte 30.
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    for (i32 v = 0; v < height; ++v)
        png_write_row(png, const_cast<png_bytep>(rgb + static_cast<std::size_t>(v) * row));
    png_write_end(png, info);
    return true;
}

} // namespace

bool EncodePNG(const u8 *rgb, i32 width, i32 height, const std::vector<PngText> &texts,
               std::vector<u8> *out) {
    if (!rgb || !out || width <= 0 || height <= 0) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // Also frees the write structure when only the info structure could not be made.
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // Encoding goes into a local buffer that is moved to *out only on success, so a failure
    // halfway leaves the caller's data alone.
    std::vector<u8> bytes;
    // The text chunks point into these strings until the info is written.
    std::vector<png_text> chunks(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        chunks[i] = png_text{};
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = const_cast<char *>(texts[i].key.c_str());
        chunks[i].text = const_cast<char *>(texts[i].text.c_str());
        chunks[i].text_length = texts[i].text.size();
    }
    const bool written = WritePNG(png, info, rgb, width, height, chunks.data(),
                                  static_cast<int>(chunks.size()), &bytes);
    png_destroy_write_struct(&png, &info);
    if (!written) return false;
    *out = std::move(bytes);
    return true;
}

bool DecodePNG(const std::vector<u8> &data, std::vector<u8> *rgb, i32 *width, i32 *height,
               std::vector<PngText> *texts) {
    // The size is tested first because the signature check reads 8 bytes. The cursor still starts
    // at 0, so libpng reads the signature again itself.
    if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    ReadCursor cursor{&data, 0};
    // Everything with a destructor lives above the jump point: a damaged file leaves through
    // the jump, which skips the destructors of whatever was declared after it.
    std::vector<u8> pixels;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &cursor, &ReadData);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const int type = png_get_color_type(png, info);
    // The transformations from here on must be requested before png_read_update_info. Together
    // they aim at 3 bytes a pixel.
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
        // Scales small grey samples to the full range, so a 2-bit sample of 2 becomes 170, before
        // grey is copied to three channels.
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    // Makes the info structure describe the rows after the transformations, which the row size
    // check relies on.
    png_read_update_info(png, info);
    // The row pointers below are spaced w * 3 bytes apart, so a wider row would run into the next
    // one or past the buffer.
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(w) * 3) png_error(png, "layout");
    pixels.resize(static_cast<std::size_t>(w) * h * 3);
    rows.resize(h);
    // Taken only after pixels has its final size, since a later resize could move the buffer and
    // leave these pointers dangling.
    for (png_uint_32 v = 0; v < h; ++v)
        rows[v] = pixels.data() + static_cast<std::size_t>(v) * w * 3;
    png_read_image(png, rows.data());
    // Reads the chunks after the image data too, so texts stored there are included below.
    png_read_end(png, info);
    if (texts) {
        texts->clear();
        png_textp t = nullptr;
        const int n = png_get_text(png, info, &t, nullptr);
        for (int i = 0; i < n; ++i)
            texts->push_back({t[i].key ? t[i].key : "", t[i].text ? t[i].text : ""});
    }
    // The texts had to be copied before this, as t points into memory owned by info.
    png_destroy_read_struct(&png, &info, nullptr);
    if (rgb) *rgb = std::move(pixels);
    if (width) *width = static_cast<i32>(w);
    if (height) *height = static_cast<i32>(h);
    return true;
}

// The bound is the largest size_t, so in practice no file is refused for its size. *data is
// replaced only after a complete read.
bool ReadWholeFile(const std::string &path, std::vector<u8> *data, std::string *why) {
    std::string bytes;
    if (!ReadRegularFile(path, &bytes, static_cast<std::size_t>(-1), why)) return false;
    if (data) data->assign(bytes.begin(), bytes.end());
    return true;
}

bool WriteFileAtomically(const std::string &path, const void *data, std::size_t size) {
    return ReplaceFileAtomically(
        path, [&](int fd, const std::string &) { return WriteAllToFd(fd, data, size); });
}

} // namespace ormex
