// The 3D view as pixels leaving the program: a PNG file of the frame (or of a stereo pair,
// two frames side by side) and the frame on the clipboard as an image.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace ormex {

// Modes of pngout.
enum : u32 {
    kPngOfFrame = 0,     // a PNG of the frame
    kRawRowsOfFrame = 1, // the frame's rows raw (3 bytes a pixel, top row first), no header
    kPngOfPair = 2,      // a PNG twice as wide: each row of the frame, then the same row of rawPath
};

// Writes the frame last drawn in the graphic window's GL context (source 0, the back
// buffer; the only source) as `mode` says, at width x height pixels from the top left. The
// file replaces path only when all of it was written. The PNG carries the text chunks
// "Software" = "Ormex" and "Title" = the full path of the file. 0 on success, 1 when the
// frame cannot be read (no context, a frame smaller than asked), the raw file of mode 2
// cannot be read or has too few rows, or the file cannot be written; then *why (when given)
// says which, in words for a message, and *writeError (when given) tells a file that could
// not be made, filled or put in place (the system's error number: a full disk, a file-size
// limit) from a picture that could not be drawn or made (0).
u32 pngout(const char *path, const char *rawPath, i32 source, u32 width, i32 height, u32 mode,
           std::string *why = nullptr, int *writeError = nullptr);

// Why the frame of width x height cannot be read from the graphic window's GL context now
// (no context, or one smaller than that), in words for a message; empty when it can.
std::string ViewFrameProblem(u32 width, i32 height);

// The frame of the graphic window (read back after a frame drawn with the buffer swap
// off), width x height RGB rows top first; false without a GL context or frame.
bool ReadViewFrame(u32 width, i32 height, std::vector<u8> *rgb);

// Puts the current frame of the 3D view on the clipboard as an image; false when there is
// no frame to copy (the clipboard is then left as it was).
bool DoCopy();

} // namespace ormex
