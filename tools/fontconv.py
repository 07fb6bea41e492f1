#!/usr/bin/env python3
"""Converts X11 misc-fixed bitmap fonts (PCF, as installed by Debian's xfonts-base in
/usr/share/fonts/X11/misc) into the C++ glyph tables of src/platform/fonts/.

Each font becomes one .cpp file defining a BitmapFontRec (platform/fonts/bitmap_font.h):
256 characters from code 0 in ISO 8859-1, codes 128 to 159 without a glyph. A glyph's
bitmap holds its ink box, rows from the bottom up, each row in whole bytes, leftmost
pixel in the most significant bit (the layout glBitmap takes).

Run by hand when the fonts change:
    python3 tools/fontconv.py [--fontdir DIR] [--out src/platform/fonts]
"""
import argparse
import gzip
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gencommon as G  # noqa: E402

PCF_PROPERTIES = 1 << 0
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5

PCF_COMPRESSED_METRICS = 0x100

# (C++ symbol, file stem of the font, XLFD name recorded in the table)
FONTS = [
    ("font10", "6x10", "-misc-fixed-medium-r-normal-*-10-*-75-*-*-*-iso8859-1"),
    ("font13", "8x13", "-misc-fixed-medium-r-normal-*-13-120-75-*-c-80-iso8859-1"),
    ("font20", "10x20", "-misc-fixed-medium-r-normal-*-20-*-75-*-*-*-iso8859-1"),
    # Faces of the 2D canvas (sizes 8 to 12, plain and bold).
    ("fixed5x8", "5x8", "-misc-fixed-medium-r-normal--8-80-75-75-c-50-iso8859-1"),
    ("fixed6x12", "6x12", "-misc-fixed-medium-r-semicondensed--12-110-75-75-c-60-iso8859-1"),
    ("fixed7x13", "7x13", "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1"),
    ("fixed7x14", "7x14", "-misc-fixed-medium-r-normal--14-130-75-75-c-70-iso8859-1"),
    ("fixed6x13B", "6x13B", "-misc-fixed-bold-r-semicondensed--13-120-75-75-c-60-iso8859-1"),
    ("fixed7x13B", "7x13B", "-misc-fixed-bold-r-normal--13-120-75-75-c-70-iso8859-1"),
    ("fixed7x14B", "7x14B", "-misc-fixed-bold-r-normal--14-130-75-75-c-70-iso8859-1"),
]


class Reader:
    def __init__(self, data, offset, fmt):
        self.data = data
        self.pos = offset
        self.big = bool(fmt & (1 << 2))

    def u8(self):
        v = self.data[self.pos]
        self.pos += 1
        return v

    def number(self, code):
        """One number of struct format `code` in the table's byte order."""
        fmt = (">" if self.big else "<") + code
        v = struct.unpack_from(fmt, self.data, self.pos)[0]
        self.pos += struct.calcsize(fmt)
        return v

    def i16(self):
        return self.number("h")

    def u16(self):
        return self.number("H")

    def i32(self):
        return self.number("i")


def le32(data, pos):
    return struct.unpack_from("<I", data, pos)[0]


def read_pcf(path):
    with gzip.open(path, "rb") if path.endswith(".gz") else open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x01fcp":
        raise ValueError(f"{path}: not a PCF font")
    count = le32(data, 4)
    tables = {}
    for i in range(count):
        ttype, fmt, size, off = struct.unpack_from("<IIII", data, 8 + 16 * i)
        tables[ttype] = (fmt, size, off)

    # Metrics.
    fmt, _, off = tables[PCF_METRICS]
    fmt = le32(data, off)
    r = Reader(data, off + 4, fmt)
    metrics = []
    if fmt & PCF_COMPRESSED_METRICS:
        n = r.i16()
        for _ in range(n):
            lsb, rsb, width, asc, desc = (r.u8() - 0x80 for _ in range(5))
            metrics.append((lsb, rsb, width, asc, desc))
    else:
        n = r.i32()
        for _ in range(n):
            lsb, rsb, width, asc, desc = r.i16(), r.i16(), r.i16(), r.i16(), r.i16()
            r.u16()
            metrics.append((lsb, rsb, width, asc, desc))

    # Bitmaps.
    fmt, _, off = tables[PCF_BITMAPS]
    fmt = le32(data, off)
    r = Reader(data, off + 4, fmt)
    nglyphs = r.i32()
    offsets = [r.i32() for _ in range(nglyphs)]
    sizes = [r.i32() for _ in range(4)]
    pad = 1 << (fmt & 3)
    unit = 1 << ((fmt >> 4) & 3)
    msb_bit = bool(fmt & (1 << 3))
    msb_byte = bool(fmt & (1 << 2))
    bitmap_base = r.pos
    bitmap_data = data[bitmap_base:bitmap_base + sizes[fmt & 3]]

    # Encodings.
    fmt, _, off = tables[PCF_BDF_ENCODINGS]
    fmt = le32(data, off)
    r = Reader(data, off + 4, fmt)
    min_b2, max_b2, min_b1, max_b1 = r.i16(), r.i16(), r.i16(), r.i16()
    r.i16()  # default char
    ncodes = (max_b2 - min_b2 + 1) * (max_b1 - min_b1 + 1)
    index = [r.u16() for _ in range(ncodes)]

    def glyph_of(code):
        b1, b2 = code >> 8, code & 0xFF
        if not (min_b1 <= b1 <= max_b1 and min_b2 <= b2 <= max_b2):
            return None
        k = (b1 - min_b1) * (max_b2 - min_b2 + 1) + (b2 - min_b2)
        g = index[k]
        return None if g == 0xFFFF else g

    def pixel_rows(g):
        lsb, rsb, width, asc, desc = metrics[g]
        w, h = rsb - lsb, asc + desc
        stride = ((w + 8 * pad - 1) // (8 * pad)) * pad if w > 0 else 0
        rows = []
        base = offsets[g]
        for y in range(h):
            raw = bytearray(bitmap_data[base + y * stride: base + (y + 1) * stride])
            # Normalise to most-significant-byte-first, most-significant-bit-first.
            if unit > 1 and msb_byte != msb_bit:
                for i in range(0, len(raw), unit):
                    raw[i:i + unit] = raw[i:i + unit][::-1]
            if not msb_bit:
                raw = bytearray(int(f"{b:08b}"[::-1], 2) for b in raw)
            rows.append([(raw[x // 8] >> (7 - x % 8)) & 1 for x in range(w)])
        return rows

    glyphs = {}
    for code in range(256):
        if 128 <= code <= 159:
            continue
        g = glyph_of(code)
        if g is None:
            continue
        lsb, rsb, width, asc, desc = metrics[g]
        glyphs[code] = dict(width=rsb - lsb, height=asc + desc, xorig=-lsb, yorig=desc,
                            advance=width, rows=pixel_rows(g))
    return glyphs


def emit(symbol, stem, xlfd, glyphs, out_dir):
    lines = []
    lines.append(f"// Glyphs of the X11 misc-fixed font {stem} (ISO 8859-1), generated by")
    lines.append("// tools/fontconv.py from Debian's xfonts-base. Do not edit by hand.")
    lines.append('#include "platform/fonts/bitmap_font.h"')
    lines.append("")
    lines.append("namespace ormex {")
    lines.append("namespace {")
    for code in sorted(glyphs):
        g = glyphs[code]
        w, h = g["width"], g["height"]
        bpr = (w + 7) // 8
        data = []
        for row in reversed(g["rows"]):  # bottom row first
            for b in range(bpr):
                v = 0
                for x in range(8):
                    px = b * 8 + x
                    if px < w and row[px]:
                        v |= 0x80 >> x
                data.append(v)
        if not data:
            data = [0]
        hexes = ", ".join(f"0x{v:02x}" for v in data)
        lines.append(f"const u8 b{code}[] = {{{hexes}}};")
        lines.append(f"const BitmapCharRec c{code} = {{{w}, {h}, {g['xorig']}.0f, "
                     f"{g['yorig']}.0f, {g['advance']}.0f, b{code}}};")
    lines.append("const BitmapCharRec* const chars[256] = {")
    row = []
    for code in range(256):
        row.append(f"&c{code}" if code in glyphs else "nullptr")
        if len(row) == 8:
            lines.append("    " + ", ".join(row) + ",")
            row = []
    lines.append("};")
    lines.append("} // namespace")
    lines.append("")
    lines.append(f'const BitmapFontRec {symbol} = {{"{xlfd}", 256, 0, chars}};')
    lines.append("")
    lines.append("} // namespace ormex")
    path = os.path.join(out_dir, f"fonts_{symbol}.cpp")
    G.write_lines(path, lines)
    return path


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--fontdir", default="/usr/share/fonts/X11/misc")
    ap.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "src",
                                                   "platform", "fonts"))
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for symbol, stem, xlfd in FONTS:
        src = None
        for name in (f"{stem}-ISO8859-1.pcf.gz", f"{stem}.pcf.gz"):
            p = os.path.join(args.fontdir, name)
            if os.path.exists(p):
                src = p
                break
        if src is None:
            sys.exit(f"fontconv: no font {stem} in {args.fontdir}")
        glyphs = read_pcf(src)
        print(emit(symbol, stem, xlfd, glyphs, args.out), f"({len(glyphs)} glyphs from {src})")


if __name__ == "__main__":
    main()
