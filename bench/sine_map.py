#!/usr/bin/env python3
"""Writes a CCP4 map of N x N x N points (a product of sines, period 40 points) to PATH:
the large map the stop and long-job benchmarks contour.  Usage: sine_map.py PATH N"""
import math, struct, sys
path, n = sys.argv[1], int(sys.argv[2])
h = bytearray(1024)
struct.pack_into("<3i", h, 0, n, n, n)
struct.pack_into("<i", h, 12, 2)
struct.pack_into("<3i", h, 28, n, n, n)
struct.pack_into("<6f", h, 40, n, n, n, 90, 90, 90)
struct.pack_into("<3i", h, 64, 1, 2, 3)
struct.pack_into("<3f", h, 76, -1, 1, 0)
struct.pack_into("<i", h, 88, 1)
h[208:212] = b"MAP "
h[212:214] = b"\x44\x41"
struct.pack_into("<f", h, 216, 0.354)
s = [math.sin(2 * math.pi * k / 40.0) for k in range(n)]
with open(path, "wb") as out:
    out.write(h)
    for z in range(n):
        out.write(b"".join(struct.pack(f"<{n}f", *(x * s[y] * s[z] for x in s)) for y in range(n)))
