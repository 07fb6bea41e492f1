#!/usr/bin/env python3
"""Writes the hostile map files of tests/fixtures/maps/hostile/: one per map format, each a
small file whose header announces a grid whose point count (or brick count) is a multiple of
2^64, so that an unchecked 64-bit product of the three extents wraps to 0, the size checks
against the file pass and the reader writes the file's values into an empty grid.

Usage: python3 tools/gen_hostile_maps.py OUTPUT_DIR      (deterministic; no dependencies)

- wrap.ccp4: little-endian CCP4 mode 2, extents 2^21 x 2^21 x 2^22, 64 values;
- wrap.xplor: X-PLOR ZYX, extents 2^21 x 2^21 x 2^22, one section line and 12 values;
- wrap.brix.gz: BRIX, extents 2^25 x 2^24 x 2^24 (bricks 2^22 x 2^21 x 2^21), one brick,
  gzip-compressed as a server would send it;
- wrap.phi.gz: DelPhi / GRASP second form, igrid 2^22 and 2^20 values (the file must be at
  least igrid bytes long), gzip-compressed;
- shown_box.pot: the program's own potential-map file (5 x 6 x 7 values) whose displayed box
  starts at x = -2000000000 (the contour walk indexed the grid with it);
- zero_spacing.pot: the same file with its displayed box inside the grid and a grid spacing
  of 0 along y (it loaded without a word, and its map could be neither drawn nor
  triangulated).
"""
import gzip
import math
import os
import struct
import sys


def ccp4():
    h = bytearray(1024)
    struct.pack_into("<3i", h, 0, 1 << 21, 1 << 21, 1 << 22)  # NC NR NS
    struct.pack_into("<i", h, 12, 2)  # MODE
    struct.pack_into("<3i", h, 16, 0, 0, 0)  # starts
    struct.pack_into("<3i", h, 28, 64, 64, 64)  # intervals
    struct.pack_into("<6f", h, 40, 50.0, 50.0, 50.0, 90.0, 90.0, 90.0)
    struct.pack_into("<3i", h, 64, 1, 2, 3)  # MAPC MAPR MAPS
    struct.pack_into("<i", h, 92, 0)  # NSYMBT
    h[208:212] = b"MAP "
    h[212:216] = b"\x44\x41\x00\x00"
    return bytes(h) + struct.pack("<64f", *[float(k) for k in range(64)])


def xplor():
    lines = ["", "       1 !NTITLE", " hostile header", "%8d%8d%8d%8d%8d%8d%8d%8d%8d" % (
        64, 0, (1 << 21) - 1, 64, 0, (1 << 21) - 1, 64, 0, (1 << 22) - 1),
        "".join("%12.5E" % v for v in (50.0, 50.0, 50.0, 90.0, 90.0, 90.0)), "ZYX", "       0",
        "".join("%12.5E" % v for v in range(6)), "".join("%12.5E" % v for v in range(6, 12))]
    return ("\n".join(lines) + "\n").encode()


def brix():
    text = (":-) origin 0 0 0 extent %d %d %d grid 64 64 64 cell 50.0 50.0 50.0 90.0 90.0 90.0 "
            "prod 1.0 plus 0 sigma 1.0" % (1 << 25, 1 << 24, 1 << 24)).encode()
    header = text + b" " * (512 - len(text))
    brick = bytes((7 * k) % 256 for k in range(512))
    return gzip.compress(header + brick, mtime=0)


def record(payload):
    return struct.pack(">i", len(payload)) + payload + struct.pack(">i", len(payload))


def phimap():
    s = record(b"now starting phimap ")
    s += record(b"potential " + b"written as a hostile file".ljust(60))
    s += record(bytes(4 << 20))
    s += record(b" end of phimap  ")
    s += record(struct.pack(">4fi", 2.0, 0.0, 0.0, 0.0, 1 << 22))
    return gzip.compress(s, mtime=0)


def potential(spacing=(0.5, 0.5, 0.5), shown_first=(-2000000000, -1, 0)):
    first, extent = (-2, -1, 0), (5, 6, 7)
    last = tuple(f + e - 1 for f, e in zip(first, extent))
    n = extent[0] * extent[1] * extent[2]
    head = struct.pack("<i", 1) + b"ORMEX_FileType ElectrostaticPotentialMap35b1 \n"
    head += ("NbGridPts     %d \nStartGrid     300 \nByteSize      4 \n" % n).encode()
    for axis, f, l in zip("XYZ", first, last):
        head += ("Min%s Max%s     %d %d \n" % (axis, axis, f, l)).encode()
    head += ("CubeSizeXYZ   %6.3f %6.3f %6.3f \n" % spacing).encode()
    head += b"MidPointXYZ   0.0 1.25 2.5 \n"
    head += b"ByteOrder1L:" + struct.pack("<i", 1) + b" \n"
    out = head.ljust(300, b"\0")
    out += struct.pack("<%df" % n, *[3.0 * math.sin(0.37 * k) for k in range(n)])
    lines = ["MAP_END      ", "ORMEX_PARAMS ", " 2 ", "  2.500000 "]
    lines += ["%10.6f " % c for c in (0.0, 1.25, 2.5) + spacing]
    lines += ["%6d  " % v for v in first + last + tuple(e - 1 for e in extent) + extent]
    lines += ["%10.6f " % c for c in (2.5, 3.0, 3.5, 90.0, 90.0, 90.0)]
    lines += ["    0   ", "   1.500 ", "  -1.500 ", "1    ", "0    ", "   0.750 ", "0   "]
    lines += ["%5d  " % v for v in shown_first + last]
    lines += ["potential_of_1ubi   ", "END_OF_ORMEX_FILE "]
    return out + ("\n".join(lines) + "\n").encode()


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, data in (("wrap.ccp4", ccp4()), ("wrap.xplor", xplor()),
                       ("wrap.brix.gz", brix()), ("wrap.phi.gz", phimap()), ("shown_box.pot", potential()),
                       ("zero_spacing.pot", potential((0.5, 0.0, 0.5), (-2, -1, 0)))):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
