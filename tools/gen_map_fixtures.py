#!/usr/bin/env python3
"""Writes the small map fixtures of tests/fixtures/maps/ and their reference numbers.

Usage: /usr/bin/python3 tools/gen_map_fixtures.py STRUCTURE.pdb[.gz] OUTPUT_DIR [SHARED_MAPS_DIR]
       /usr/bin/python3 tools/gen_map_fixtures.py --big PATH   (a 256^3 CCP4 map for the benchmark)

Needs python3-gemmi and python3-numpy (Debian). Deterministic.

A model density: gemmi computes the electron density of the structure (resolution 2.5 A) on
a grid of its unit cell; a block of that grid is written

- as a CCP4 map by gemmi (density_xyz.ccp4, little-endian, axes 1 2 3), gzip-compressed too
  (density_xyz.ccp4.gz);
- rewritten following the CCP4 layout: big-endian (density_be.ccp4), columns along y
  (axes 2 1 3, density_yxz.ccp4) and columns along z (axes 3 2 1, density_zyx.ccp4);
- as an X-PLOR formatted map (density.xplor: the ZYX sections of 6 values of 12 characters);
- as a DN6 brick map (density.dn6: big-endian header, 8x8x8 bricks with byte pairs swapped)
  and a BRIX map (density.brix: text header, plain bricks) of the density quantised to bytes;
- a DelPhi / GRASP potential map of the second form (delphi_be.phi big-endian, and its
  little-endian copy delphi_le.phi), values of a smooth function.

reference.txt: for every CCP4 map (these and, with SHARED_MAPS_DIR, the shared example
maps), one "map NAME" line, the header as gemmi reads it, the statistics of the stored
values computed with numpy in double precision, and 100 values at random grid points given
in absolute x, y, z grid indices. For the other formats the values the writer put in (after
the byte quantisation of DN6 and BRIX) at the same kind of points.
"""
import gzip
import os
import random
import struct
import sys

import gemmi
import numpy as np

OUT = None
REF = []


def density_block(structure_path):
    st = gemmi.read_structure(structure_path)
    st.setup_entities()
    dc = gemmi.DensityCalculatorX()
    dc.d_min = 2.5
    dc.rate = 1.5
    dc.set_grid_cell_and_spacegroup(st)
    dc.put_model_density_on_grid(st[0])
    grid = dc.grid
    full = np.array(grid, copy=True)  # indexed [x, y, z]
    # A block of 14 x 11 x 9 points around the centre of the model (in grid indices).
    extent = (14, 11, 9)
    atoms = [a.pos for ch in st[0] for res in ch for a in res]
    centre = [sum(getattr(p, k) for p in atoms) / len(atoms) for k in "xyz"]
    frac = grid.unit_cell.fractionalize(gemmi.Position(*centre))
    n = (grid.nu, grid.nv, grid.nw)
    start = tuple(int(round(f * n[k])) - extent[k] // 2 for k, f in enumerate((frac.x, frac.y, frac.z)))
    block = full[start[0]:start[0] + extent[0], start[1]:start[1] + extent[1],
                 start[2]:start[2] + extent[2]].astype(np.float32)
    cell = grid.unit_cell
    return block, start, (grid.nu, grid.nv, grid.nw), (cell.a, cell.b, cell.c, cell.alpha,
                                                       cell.beta, cell.gamma), st.spacegroup_hm


def ccp4_header(block_fileorder, starts, intervals, cell, axes, sg, big):
    """The 1024-byte header of a mode-2 map; block_fileorder is indexed [col, row, sec]."""
    e = ">" if big else "<"
    nc, nr, ns = block_fileorder.shape
    h = bytearray(1024)
    struct.pack_into(e + "10i", h, 0, nc, nr, ns, 2, starts[0], starts[1], starts[2],
                     intervals[0], intervals[1], intervals[2])
    struct.pack_into(e + "6f", h, 40, *cell)
    struct.pack_into(e + "3i", h, 64, *axes)
    v = block_fileorder.astype(np.float64)
    struct.pack_into(e + "3f", h, 76, v.min(), v.max(), v.mean())
    struct.pack_into(e + "3i", h, 88, sg, 0, 0)
    h[208:212] = b"MAP "
    h[212:216] = b"\x11\x11\x00\x00" if big else b"\x44\x44\x00\x00"
    struct.pack_into(e + "f", h, 216, float(np.sqrt(((v - v.mean()) ** 2).mean())))
    struct.pack_into(e + "i", h, 220, 1)
    h[224:224 + 40] = b"model density written for the map tests".ljust(40)
    return bytes(h)


def write_ccp4_permuted(name, block, start, intervals, cell, axes, sg, big):
    """block is indexed [x, y, z]; axes are MAPC, MAPR, MAPS (1 x, 2 y, 3 z)."""
    perm = [a - 1 for a in axes]
    fileorder = np.transpose(block, perm)  # [col, row, sec]
    starts = [start[p] for p in perm]
    data = fileorder.astype(">f4" if big else "<f4").tobytes(order="F")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(ccp4_header(fileorder, starts, intervals, cell, axes, sg, big) + data)


def reference_ccp4(label, path):
    m = gemmi.read_ccp4_map(path, setup=False)
    hdr = [m.header_i32(w) for w in range(1, 11)]
    axes = [m.header_i32(w) for w in (17, 18, 19)]
    cellf = [m.header_float(w) for w in range(11, 17)]
    arr = np.array(m.grid, copy=False).astype(np.float64)  # [col, row, sec]
    REF.append("map %s" % label)
    REF.append("extent_file %d %d %d" % tuple(hdr[0:3]))
    REF.append("start_file %d %d %d" % tuple(hdr[4:7]))
    REF.append("intervals %d %d %d" % tuple(hdr[7:10]))
    REF.append("cell %.9g %.9g %.9g %.9g %.9g %.9g" % tuple(cellf))
    REF.append("axes %d %d %d" % tuple(axes))
    REF.append("spacegroup %d" % m.header_i32(23))
    REF.append("rms_header %.9g" % m.header_float(55))
    n = arr.size
    mean = arr.mean()
    REF.append("stats %.12g %.12g %.12g %.12g" % (arr.min(), arr.max(), mean,
                                                  np.sqrt(((arr - mean) ** 2).sum() / (n - 1))))
    rng = random.Random(label)
    perm = [a - 1 for a in axes]
    starts_xyz = [0, 0, 0]
    extents_xyz = [0, 0, 0]
    for k in range(3):
        starts_xyz[perm[k]] = hdr[4 + k]
        extents_xyz[perm[k]] = hdr[k]
    for _ in range(100):
        xyz = [starts_xyz[k] + rng.randrange(extents_xyz[k]) for k in range(3)]
        crs = [xyz[perm[k]] - hdr[4 + k] for k in range(3)]
        REF.append("point %d %d %d %.9g" % (xyz[0], xyz[1], xyz[2], arr[crs[0], crs[1], crs[2]]))


def reference_values(label, start, values):
    """values indexed [x, y, z] as the writer put them."""
    REF.append("map %s" % label)
    rng = random.Random(label)
    for _ in range(100):
        i = [rng.randrange(values.shape[k]) for k in range(3)]
        REF.append("point %d %d %d %.9g" % (start[0] + i[0], start[1] + i[1], start[2] + i[2],
                                            values[i[0], i[1], i[2]]))


def write_xplor(name, block, start, intervals, cell):
    ex, ey, ez = block.shape
    lines = ["", "       2 !NTITLE", " REMARKS model density written for the map tests",
             " REMARKS second title line"]
    lines.append("%8d%8d%8d%8d%8d%8d%8d%8d%8d" % (
        intervals[0], start[0], start[0] + ex - 1, intervals[1], start[1], start[1] + ey - 1,
        intervals[2], start[2], start[2] + ez - 1))
    lines.append("".join("%12.5E" % v for v in cell))
    lines.append("ZYX")
    for z in range(ez):
        lines.append("%8d" % z)
        sec = [block[x, y, z] for y in range(ey) for x in range(ex)]
        for i in range(0, len(sec), 6):
            lines.append("".join("%12.5E" % v for v in sec[i:i + 6]))
    lines.append("   -9999")
    with open(os.path.join(OUT, name), "w") as f:
        f.write("\n".join(lines) + "\n")
    # The values as the file holds them (5 significant digits).
    back = np.zeros(block.shape)
    for z in range(ez):
        for y in range(ey):
            for x in range(ex):
                back[x, y, z] = float("%12.5E" % block[x, y, z])
    return back


def quantise(block):
    lo, hi = float(block.min()), float(block.max())
    prod = 255.0 / (hi - lo)
    plus = int(round(-lo * prod))
    b = np.clip(np.round(block * prod + plus), 0, 255).astype(np.uint8)
    return b, prod, plus


def bricks(b):
    ex, ey, ez = b.shape
    out = bytearray()
    for bz in range((ez + 7) // 8):
        for by in range((ey + 7) // 8):
            for bx in range((ex + 7) // 8):
                brick = bytearray(512)
                for zz in range(8):
                    for yy in range(8):
                        for xx in range(8):
                            x, y, z = 8 * bx + xx, 8 * by + yy, 8 * bz + zz
                            if x < ex and y < ey and z < ez:
                                brick[zz * 64 + yy * 8 + xx] = int(b[x, y, z])
                out += brick
    return out


def write_dn6_and_brix(block, start, intervals, cell):
    b, prod, plus = quantise(block)
    ex, ey, ez = block.shape
    # DN6: prod as an integer of the 16-bit header, values (b - plus) / (prod / 100).
    iprod = int(round(prod * 100))
    divisor = 80
    words = [start[0], start[1], start[2], ex, ey, ez, intervals[0], intervals[1], intervals[2]]
    words += [int(round(v * divisor)) for v in cell]
    words += [iprod, plus, divisor, 100]
    header = struct.pack(">%dh" % len(words), *words).ljust(512, b"\0")
    data = bricks(b)
    swapped = bytearray(data)
    swapped[0::2], swapped[1::2] = data[1::2], data[0::2]
    with open(os.path.join(OUT, "density.dn6"), "wb") as f:
        f.write(header + swapped)
    dn6_cell = [round(v * divisor) / divisor for v in cell]
    dn6_values = (b.astype(np.float32) - np.float32(plus)) * (np.float32(1.0) / (np.float32(iprod) * np.float32(0.01)))
    # BRIX: text header, plain bricks, values (b - plus) / prod.
    text = (":-) origin %5d %5d %5d extent %5d %5d %5d grid %5d %5d %5d cell %10.3f %10.3f "
            "%10.3f %10.3f %10.3f %10.3f prod %12.5f plus %8d sigma %12.5f" % (
                start[0], start[1], start[2], ex, ey, ez, intervals[0], intervals[1],
                intervals[2], *cell, prod, plus, 1.0))
    with open(os.path.join(OUT, "density.brix"), "wb") as f:
        f.write(text.encode().ljust(512, b" ") + data)
    brix_values = (b.astype(np.float64) - plus) / float("%12.5f" % prod)
    return dn6_values, dn6_cell, brix_values


def write_delphi(name, big, igrid, scale, centre):
    e = ">" if big else "<"
    v = np.zeros((igrid, igrid, igrid), dtype=np.float32)
    for z in range(igrid):
        for y in range(igrid):
            for x in range(igrid):
                v[x, y, z] = np.float32(np.sin(0.3 * x) + 0.5 * np.cos(0.2 * y) - 0.01 * z * z)

    def rec(payload):
        return struct.pack(e + "i", len(payload)) + payload + struct.pack(e + "i", len(payload))

    out = rec(b"now starting phimap ")
    out += rec(b"potential " + b"written for the map tests".ljust(60))
    out += rec(v.astype(e + "f4").tobytes(order="F"))
    out += rec(b" end of phimap  ")
    out += rec(struct.pack(e + "4fi", scale, centre[0], centre[1], centre[2], igrid))
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(out)
    return v


def delphi_start(igrid, scale, centre):
    """Grid index of a phimap's first point: point i (1 to igrid) lies at
    (i - (igrid + 1) // 2) / scale + centre, and grid index g at g / scale."""
    return tuple(int(np.floor(scale * c + 1 - (igrid + 1) // 2 + 0.5)) for c in centre)


def write_big(path, n=256):
    """A smooth n^3 map written by gemmi (cell 200 A, P1)."""
    x = np.arange(n, dtype=np.float32)
    v = (np.sin(0.1 * x)[:, None, None] * np.cos(0.07 * x)[None, :, None]
         + 0.01 * x[None, None, :]).astype(np.float32)
    m = gemmi.Ccp4Map()
    m.grid = gemmi.FloatGrid(np.ascontiguousarray(v), gemmi.UnitCell(200, 200, 200, 90, 90, 90),
                             gemmi.find_spacegroup_by_number(1))
    m.update_ccp4_header(2, True)
    m.write_ccp4_map(path)


def main():
    global OUT
    if len(sys.argv) == 3 and sys.argv[1] == "--big":
        write_big(sys.argv[2])
        return
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    OUT = sys.argv[2]
    os.makedirs(OUT, exist_ok=True)
    block, start, intervals, cell, hm = density_block(sys.argv[1])
    sg = gemmi.find_spacegroup_by_name(hm).number
    # gemmi writes the block as a CCP4 map (axes 1 2 3, little-endian).
    m = gemmi.Ccp4Map()
    g = gemmi.FloatGrid(np.ascontiguousarray(block), gemmi.UnitCell(*cell),
                        gemmi.find_spacegroup_by_number(sg))
    m.grid = g
    m.update_ccp4_header(2, True)
    # gemmi's header describes a block starting at 0: put the block's place in.
    m.set_header_i32(5, start[0])
    m.set_header_i32(6, start[1])
    m.set_header_i32(7, start[2])
    m.set_header_i32(8, intervals[0])
    m.set_header_i32(9, intervals[1])
    m.set_header_i32(10, intervals[2])
    path = os.path.join(OUT, "density_xyz.ccp4")
    m.write_ccp4_map(path)
    with open(path, "rb") as f, gzip.GzipFile(path + ".gz", "wb", mtime=0) as gz:
        gz.write(f.read())
    write_ccp4_permuted("density_be.ccp4", block, start, intervals, cell, (1, 2, 3), sg, True)
    write_ccp4_permuted("density_yxz.ccp4", block, start, intervals, cell, (2, 1, 3), sg, False)
    write_ccp4_permuted("density_zyx.ccp4", block, start, intervals, cell, (3, 2, 1), sg, False)
    for name in ("density_xyz.ccp4", "density_xyz.ccp4.gz", "density_be.ccp4",
                 "density_yxz.ccp4", "density_zyx.ccp4"):
        reference_ccp4(name, os.path.join(OUT, name))
    if len(sys.argv) > 3:
        for name in ("1jzv.ccp4.gz", "1C3W_10.mrc.gz", "non_zero_origin_map.ccp4.gz"):
            reference_ccp4(name, os.path.join(sys.argv[3], name))
    xplor = write_xplor("density.xplor", block, start, intervals, cell)
    reference_values("density.xplor", start, xplor)
    dn6, dn6_cell, brix = write_dn6_and_brix(block, start, intervals, cell)
    reference_values("density.dn6", start, dn6)
    REF.append("cell_dn6 %.9g %.9g %.9g %.9g %.9g %.9g" % tuple(dn6_cell))
    reference_values("density.brix", start, brix)
    v = write_delphi("delphi_be.phi", True, 9, 2.0, (10.0, 0.0, -3.0))
    write_delphi("delphi_le.phi", False, 9, 2.0, (10.0, 0.0, -3.0))
    reference_values("delphi.phi", delphi_start(9, 2.0, (10.0, 0.0, -3.0)), v)
    with open(os.path.join(OUT, "reference.txt"), "w") as f:
        f.write("# Written by tools/gen_map_fixtures.py (gemmi %s)\n" % gemmi.__version__)
        f.write("\n".join(REF) + "\n")


if __name__ == "__main__":
    main()
