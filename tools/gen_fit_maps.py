#!/usr/bin/env python3
"""Writes the density maps of the density-fitting tests: tests/fixtures/maps/1ubi_2A.ccp4.gz
and 1ubi_3A.ccp4.gz.

Usage: /usr/bin/python3 tools/gen_fit_maps.py tests/fixtures/pdb/1ubi.pdb.gz tests/fixtures/maps

Needs python3-gemmi and python3-numpy (Debian). Deterministic (fixed noise seeds).

gemmi computes the X-ray electron density of ubiquitin (1ubi, every atom with its B-factor)
at 2.0 A and 3.0 A resolution on a grid of the unit cell with a spacing of a third of the
resolution. The block of grid points covering the model and 3 A around it is cut out of the
periodic cell, Gaussian noise of a fifth of the block's standard deviation is added, the values are
rounded to a fiftieth of that deviation (for a small file), and the block is written as a little-endian mode-2 CCP4 map (axes 1 2 3, space group 19), gzipped.
"""
import gzip
import io
import os
import sys

import gemmi
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_map_fixtures import ccp4_header  # noqa: E402

MARGIN = 3.0
NOISE = 0.2


def fit_map(structure_path, d_min, seed):
    st = gemmi.read_structure(structure_path)
    st.setup_entities()
    dc = gemmi.DensityCalculatorX()
    dc.d_min = d_min
    dc.rate = 1.5
    dc.set_grid_cell_and_spacegroup(st)
    dc.put_model_density_on_grid(st[0])
    grid = dc.grid
    full = np.array(grid, copy=True)  # [x, y, z] over the unit cell
    n = (grid.nu, grid.nv, grid.nw)
    cell = grid.unit_cell
    lo = [1e9] * 3
    hi = [-1e9] * 3
    for ch in st[0]:
        for res in ch:
            for a in res:
                f = cell.fractionalize(a.pos)
                for k, v in enumerate((f.x, f.y, f.z)):
                    lo[k] = min(lo[k], v)
                    hi[k] = max(hi[k], v)
    lengths = (cell.a, cell.b, cell.c)
    start = [int(np.floor((lo[k] - MARGIN / lengths[k]) * n[k])) for k in range(3)]
    stop = [int(np.ceil((hi[k] + MARGIN / lengths[k]) * n[k])) for k in range(3)]
    idx = [np.arange(start[k], stop[k] + 1) % n[k] for k in range(3)]
    block = full[np.ix_(idx[0], idx[1], idx[2])].astype(np.float64)
    rng = np.random.default_rng(seed)
    sd = block.std()
    block += rng.normal(0.0, NOISE * sd, block.shape)
    # Values rounded to a fiftieth of the standard deviation (well under the noise) keep the
    # gzipped fixture small.
    step = sd / 50.0
    block = (np.round(block / step) * step).astype(np.float32)
    return block, start, n, (cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    structure, out = sys.argv[1], sys.argv[2]
    for d_min, name, seed in ((2.0, "1ubi_2A.ccp4.gz", 20), (3.0, "1ubi_3A.ccp4.gz", 30)):
        block, start, n, cell = fit_map(structure, d_min, seed)
        data = io.BytesIO()
        data.write(ccp4_header(block, start, n, cell, (1, 2, 3), 19, False))
        data.write(block.astype("<f4").tobytes(order="F"))
        with open(os.path.join(out, name), "wb") as f:
            # A fixed time stamp keeps the file the same from run to run.
            with gzip.GzipFile(fileobj=f, mode="wb", mtime=0, filename="") as z:
                z.write(data.getvalue())
        print("%s: %d x %d x %d points from %s, grid %s" % (name, *block.shape, start, n))


if __name__ == "__main__":
    main()
