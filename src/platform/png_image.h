// PNG images in memory: RGB rows (top row first, 3 bytes a pixel) encoded with libpng, and
// PNG data decoded back to RGB rows.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace ormex {

// An uncompressed text chunk (tEXt) of a PNG file.
struct PngText {
    std::string key;
    std::string text;
};

// Encodes width x height RGB rows as a PNG: 8 bits per sample, colour type RGB, no
// interlace, zlib level 9 with memory level 8, the default strategy, 15 window bits and
// deflate, the default filters, and the text chunks in order. False (out untouched) on a
// libpng failure or an empty image.
bool EncodePNG(const u8 *rgb, i32 width, i32 height, const std::vector<PngText> &texts,
               std::vector<u8> *out);
// Decodes PNG data of any bit depth and colour type to 8-bit RGB rows (alpha dropped,
// grey expanded); the text chunks when texts is given. False on data that is not a PNG.
bool DecodePNG(const std::vector<u8> &data, std::vector<u8> *rgb, i32 *width, i32 *height,
               std::vector<PngText> *texts = nullptr);
// The whole of a regular file (platform/regular_file.h: a named pipe or a device is refused
// at once); false when it cannot be opened or read, *why (when given) saying why.
bool ReadWholeFile(const std::string &path, std::vector<u8> *data, std::string *why = nullptr);
// Writes data to path through a temporary file beside it that replaces path only when all
// of it was written (platform/atomic_file.h); false when anything failed.
bool WriteFileAtomically(const std::string &path, const void *data, std::size_t size);

} // namespace ormex
