#!/usr/bin/python3
"""Reference figures for the contouring engine's tests: area and enclosed volume of the
contour of real CCP4 / MRC maps, by scikit-image's marching cubes (Debian python3-skimage)
on the same grid and level.

Each map's stored block is padded with one plane of values below its minimum on every side,
so that the contour closes and its enclosed volume is defined; the level is a multiple of
the map's sigma as this program's reader takes it (the header's rms when it holds one, else
the standard deviation of the values, N - 1). Only maps with right-angled cells are used
(scikit-image's spacing is per axis).

Usage (the figures are committed in tests/fixtures/maps/contour_reference.txt):
    /usr/bin/python3 tools/contour_reference.py tests/fixtures/maps/non_zero_origin_map.ccp4.gz \\
        ../shared/data/examples/maps/1jzv.ccp4.gz ../shared/data/examples/maps/1C3W_10.mrc.gz \\
        > tests/fixtures/maps/contour_reference.txt
"""
import gzip
import os
import struct
import sys

import numpy as np
from skimage import measure

SIGMAS = (1.0, 2.0)


def read_ccp4(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        data = f.read()
    # The machine stamp: 0x44 first for little-endian files, else the plausible column count.
    if data[212] == 0x44:
        endian = "<"
    elif data[212] == 0x11:
        endian = ">"
    else:
        endian = "<" if 0 < struct.unpack("<i", data[:4])[0] < 100000 else ">"
    head = struct.unpack(endian + "10i6f3i", data[:76])
    nc, nr, ns, mode = head[0:4]
    intervals = head[7:10]
    cell = head[10:16]
    axes = head[16:19]
    rms = struct.unpack(endian + "f", data[216:220])[0]
    nsymbt = struct.unpack(endian + "i", data[92:96])[0]
    if mode != 2:
        raise SystemExit(f"{path}: mode {mode} is not handled")
    start = 1024 + nsymbt
    values = np.frombuffer(data[start:start + 4 * nc * nr * ns], dtype=endian + "f4")
    block = values.reshape(ns, nr, nc).astype(np.float64)
    # File order (sections, rows, columns) to (z, y, x): column axis axes[0], etc.
    file_axis_of = {axes[0] - 1: 2, axes[1] - 1: 1, axes[2] - 1: 0}
    # numpy axis of the block holding cell axis k (x = 0, y = 1, z = 2)
    order = [file_axis_of[2], file_axis_of[1], file_axis_of[0]]
    zyx = np.transpose(block, order)
    return zyx, intervals, cell, rms


def main(paths):
    import skimage
    print(f"# map  sigmas  level  area(A^2)  volume(A^3): scikit-image {skimage.__version__} "
          "marching_cubes on the padded block")
    for path in paths:
        zyx, intervals, cell, rms = read_ccp4(path)
        if any(abs(a - 90.0) > 1e-6 for a in cell[3:6]):
            raise SystemExit(f"{path}: the cell is not right-angled")
        sigma = rms if np.isfinite(rms) and rms > 0 else zyx.std(ddof=1)
        sigma = float(np.float32(sigma))
        spacing = [cell[k] / intervals[k] for k in range(3)]  # x, y, z
        low = float(np.float32(zyx.min())) - 1.0
        padded = np.pad(zyx.astype(np.float32), 1, constant_values=np.float32(low))
        for s in SIGMAS:
            level = float(np.float32(np.float32(sigma) * np.float32(s)))
            verts, faces, _, _ = measure.marching_cubes(
                padded, level=level, spacing=(spacing[2], spacing[1], spacing[0]))
            area = measure.mesh_surface_area(verts, faces)
            tri = verts[faces]
            volume = abs(np.einsum("ij,ij->i", tri[:, 0], np.cross(tri[:, 1], tri[:, 2])).sum()
                         / 6.0)
            print(f"{os.path.basename(path)} {s:g} {level:.9g} {area:.6f} {volume:.6f}")


if __name__ == "__main__":
    main(sys.argv[1:])
