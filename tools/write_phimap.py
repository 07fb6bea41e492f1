#!/usr/bin/env python3
"""Writes a DelPhi phimap (the form with its grid size at the end, big-endian Fortran
records) of a test potential around a structure, for File > Load Electrostatic Potential >
GRASP/DELPHI and its end-to-end run.

Usage: python3 tools/write_phimap.py STRUCTURE.pdb[.gz] OUT.phi [IGRID [SCALE]]

The grid (IGRID points a side, default 101; SCALE points per angstrom, default 2.0) is
centred on the mean position of the structure's atoms (DelPhi's "oldmid"). Point (i, j, k),
each from 1 to IGRID, lies at (i - (IGRID + 1) // 2) / SCALE + oldmid, as DelPhi places
it, and holds a potential in kT/e that rises along x: 0.5 * (x - oldmid x), so the half of
the molecule on the -x side is negative and the other half positive. Standard library only.
"""
import gzip
import struct
import sys


def atoms(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", errors="replace") as f:
        for line in f:
            if line.startswith("ENDMDL"):
                break
            if line.startswith(("ATOM  ", "HETATM")) and line[17:20] not in ("HOH", "WAT"):
                yield float(line[30:38]), float(line[38:46]), float(line[46:54])


def record(payload):
    return struct.pack(">i", len(payload)) + payload + struct.pack(">i", len(payload))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    igrid = int(sys.argv[3]) if len(sys.argv) > 3 else 101
    scale = float(sys.argv[4]) if len(sys.argv) > 4 else 2.0
    xyz = list(atoms(sys.argv[1]))
    if not xyz:
        sys.exit("no atoms in " + sys.argv[1])
    mid = [sum(p[k] for p in xyz) / len(xyz) for k in range(3)]
    half = (igrid + 1) // 2
    row = struct.pack(">%df" % igrid, *(0.5 * (i - half) / scale for i in range(1, igrid + 1)))
    values = row * (igrid * igrid)  # x fastest; the potential depends on x alone
    out = record(b"now starting phimap ")
    out += record(b"potential " + b"a test potential rising along x".ljust(60))
    out += record(values)
    out += record(b" end of phimap  ")
    out += record(struct.pack(">4fi", scale, mid[0], mid[1], mid[2], igrid))
    with open(sys.argv[2], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
