#!/usr/bin/env python3
"""Generates data/_stuff_/_loopDB_, the binary loop database (version 26, big-endian).

Source: the chains of structures/chains.csv (Top8000 chains among the 482 structures),
split into fragments at chain breaks (C-N above 2.0 A), at residues that are not one of
the 20 standard amino acids and at residues lacking N, CA or C; fragments shorter than 5
residues are left out (the database search needs at least span + 3 residues). The value
of a chain is the resolution of its entry (structures/resolution.txt; 0.00 when the
entry is not listed there). The fourth point of each residue record is its CB
(99.999, 99.999, 99.999 for glycine or a missing CB, as in the text form of the loop
collection).

Layout: header u32 word (the bytes "LOOP", not interpreted), u32 version 26, u32 number
of entries, u32 longest entry; then per entry: 8-byte id (4-character code, chain letter
or '_', NUL, two NUL), u32 L, f32 value, L one-letter codes, zero padding to a multiple of
8 bytes when L is not one, L x 12 f32 (N, CA, C, CB), u32 0xFFFFFFFF.

Usage: python3 tools/gen_loopdb.py [--shared DIR] [--outdir DIR]
"""

import argparse
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gencommon as G  # noqa: E402
import pdbparse as P  # noqa: E402

VERSION = 26
MIN_LENGTH = 5
NO_POINT = (99.999, 99.999, 99.999)


def fragments(shared):
    """(id bytes, value, codes, [(N, CA, C, CB)]) per fragment, in chains.csv order."""
    resolution = P.read_resolutions(shared)
    out = []
    for code, chains in P.chains_by_structure(shared):
        residues = P.read_pdb(P.structure_path(shared, code))
        value = resolution.get(code, 0.0)
        for chain in chains:
            ident = (code[:4].ljust(4) + ("_" if chain == " " else chain)).encode("ascii") + b"\0\0\0"
            for run in P.peptide_runs(residues, chain):
                if len(run) < MIN_LENGTH:
                    continue
                codes = "".join(r.letter for r in run)
                pts = []
                for r in run:
                    cb = r.atoms.get("CB", NO_POINT) if r.name != "GLY" else NO_POINT
                    pts.append((r.atoms["N"], r.atoms["CA"], r.atoms["C"], cb))
                out.append((ident, value, codes, pts))
    return out


def encode(frags):
    longest = max(len(f[2]) for f in frags)
    parts = [b"LOOP", struct.pack(">III", VERSION, len(frags), longest)]
    for ident, value, codes, pts in frags:
        n = len(codes)
        assert len(ident) == 8
        parts.append(ident)
        parts.append(struct.pack(">If", n, value))
        parts.append(codes.encode("ascii"))
        if n % 8:
            parts.append(b"\0" * (8 - n % 8))
        flat = [v for rec in pts for p in rec for v in p]
        parts.append(struct.pack(">%df" % len(flat), *flat))
        parts.append(struct.pack(">I", 0xFFFFFFFF))
    return b"".join(parts)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--shared", default=P.default_shared_dir())
    ap.add_argument("--outdir", default=G.stuff_dir())
    args = ap.parse_args()
    data = encode(fragments(args.shared))
    with open(os.path.join(args.outdir, "_loopDB_"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
