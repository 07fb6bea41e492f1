#!/usr/bin/python3
"""An independent solvent-excluded surface with this program's radii, for the surface tests.

Usage: /usr/bin/python3 tools/ses_reference.py ATOMS.pdb SPACING [PROBE]

ATOMS.pdb holds the atoms with their radius in the occupancy column (tools/
surface_references.sh writes it). The method is the Euclidean-distance-transform one, on
its own grid and with its own triangulation: the probe-accessible solid (points closer than
radius + probe to an atom centre) is voxelised; every voxel inside it gets its distance to
the nearest voxel outside (scipy's exact transform), corrected by that voxel's own distance
to the spheres, so that the field is the distance to the accessible boundary within
second order of the spacing; the excluded surface is where that distance equals the probe
radius, triangulated by scikit-image's marching cubes. Prints the area and the enclosed
volume (all sheets, cavities included). Needs python3-numpy, python3-scipy, python3-skimage.
"""
import sys

import numpy as np
from scipy import ndimage
from skimage import measure


def main():
    path, h = sys.argv[1], float(sys.argv[2])
    probe = float(sys.argv[3]) if len(sys.argv) > 3 else 1.4
    xyz, rad = [], []
    for line in open(path):
        if line.startswith(("ATOM  ", "HETATM")):
            xyz.append([float(line[30:38]), float(line[38:46]), float(line[46:54])])
            rad.append(float(line[54:60]))
    xyz = np.array(xyz)
    grown = np.array(rad) + probe
    pad = grown.max() + 3 * h
    lo = xyz.min(0) - pad
    n = np.ceil((xyz.max(0) + pad - lo) / h).astype(int) + 1
    # Distance outside the grown spheres (negative inside): min over atoms, each on its box.
    d = np.full(tuple(n), 1e9, dtype=np.float32)
    reach = grown.max() + 2 * h
    w = int(np.ceil(reach / h))
    axes = [np.arange(-w, w + 1) * h for _ in range(3)]
    for c, g in zip(xyz, grown):
        i0 = np.round((c - lo) / h).astype(int)
        sl = tuple(slice(max(i0[k] - w, 0), min(i0[k] + w + 1, n[k])) for k in range(3))
        p = [lo[k] + h * np.arange(sl[k].start, sl[k].stop) - c[k] for k in range(3)]
        dist = np.sqrt(p[0][:, None, None] ** 2 + p[1][None, :, None] ** 2 +
                       p[2][None, None, :] ** 2) - g
        np.minimum(d[sl], dist.astype(np.float32), out=d[sl])
    inside = d < 0
    # Distance of each inside voxel to the nearest outside voxel, less that voxel's own
    # distance to the spheres: the distance to the accessible boundary.
    edt, idx = ndimage.distance_transform_edt(inside, sampling=h, return_indices=True)
    t = edt - d[idx[0], idx[1], idx[2]]
    del idx
    field = np.where(inside, probe - t, probe + d).astype(np.float32)
    del edt, t
    verts, faces, _, _ = measure.marching_cubes(field, 0.0, spacing=(h, h, h))
    area = measure.mesh_surface_area(verts, faces)
    tri = verts[faces]
    volume = abs(np.einsum("ij,ij->i", tri[:, 0], np.cross(tri[:, 1], tri[:, 2])).sum()) / 6
    print("%.1f %.1f" % (area, volume))


if __name__ == "__main__":
    main()
