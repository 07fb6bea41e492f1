#!/bin/bash
# Reference potentials of the Poisson-Boltzmann tests (tests/energy/electrostatics_test.cpp),
# computed by APBS (Debian package apbs, 3.4) with this program's own charges and radii and
# its lattice, dielectrics, ionic strength and temperature:
#
#   bash tools/elec_references.sh BUILD_BIN_DIR > tests/fixtures/elec/apbs_references.txt
#
# BUILD_BIN_DIR holds tool_elec_reference and _stuff_ (a build's bin/). For each entry the
# tool writes the PQR file (the atoms of the dielectric with their element radii, every
# charge the program uses), the program's lattice and 1000 vertices of its molecular
# surface; APBS solves the linear equation (the nonlinear one with salt) on a lattice of the
# same spacing and centre (dime rounded up to what its multigrid takes) with charges spread
# onto the eight corners of their cell (spl0), the molecular surface of a 1.4 A probe, and
# multiple Debye-Hueckel boundary values. The potential (kT/e) at each vertex is read from
# APBS's dx map by trilinear interpolation.
#
# ELEC_ENTRIES="entry:ionic ..." chooses other cases; ELEC_TIMES=FILE appends one line per
# case, "entry ionic seconds", the wall time of APBS (bench/electrostatics_vs_apbs.sh).
#
# Needs: apt-get install apbs
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program's room temperature: its Coulomb constant of 561 kT.A/e^2.
temp=297.86
pdie=4
sdie=80
echo "# entry ionic x y z potential(APBS, kT/e)"
# The version goes through a file: piped into a reader that stops at its first match, APBS
# keeps writing to the closed pipe at full CPU and the script never ends. APBS runs only in
# the temporary folder: every run writes its capture file io.mc into its working folder.
(cd "$work" && apbs --version < /dev/null > apbs-version.txt 2>&1) || true
echo "# made by tools/elec_references.sh: $(grep -m1 APBS "$work/apbs-version.txt"), pdie $pdie sdie $sdie temp $temp, srfm mol srad 1.4, chgm spl0, bcfl mdh"
for spec in ${ELEC_ENTRIES:-1ubi:0 1hel:0 2hhb:0 1ubi:0.15}; do
    entry=${spec%%:*}
    ionic=${spec##*:}
    zcat "$here/tests/fixtures/pdb/$entry.pdb.gz" > "$work/$entry.pdb"
    "$bin/tool_elec_reference" "$bin/_stuff_" "$work/$entry.pdb" "$work/$entry" > "$work/$entry.tool.log" 2>&1
    read -r fx fy fz nx ny nz s < "$work/$entry.grid"
    dims=$(python3 - "$nx" "$ny" "$nz" <<'EOF'
import sys
# APBS multigrid sizes: c * 2^(nlev + 1) + 1 with nlev 4.
print(" ".join(str(next(32 * c + 1 for c in range(1, 100) if 32 * c + 1 >= int(n))) for n in sys.argv[1:]))
EOF
)
    # The centre of the program's lattice, moved to its nearest point, so that the two
    # lattices share their points.
    centre=$(python3 -c "print(' '.join('%.6f' % (round(f + (n - 1) / 2) * $s) for f, n in (($fx, $nx), ($fy, $ny), ($fz, $nz))))")
    if [ "$ionic" = "0" ]; then eq=lpbe; ions=""; else
        eq=npbe
        ions="ion charge 1 conc $ionic radius 0.0
    ion charge -1 conc $ionic radius 0.0"
    fi
    cat > "$work/$entry.in" <<EOF
read
    mol pqr $entry.pqr
end
elec name pot
    mg-manual
    dime $dims
    grid $s $s $s
    gcent $centre
    mol 1
    $eq
    bcfl mdh
    $ions
    pdie $pdie
    sdie $sdie
    srfm mol
    chgm spl0
    sdens 10.0
    srad 1.4
    swin 0.3
    temp $temp
    calcenergy no
    calcforce no
    write pot dx ${entry}_pot
end
quit
EOF
    rm -f "$work/${entry}"_pot*.dx
    start=$(date +%s.%N)
    (cd "$work" && apbs "$entry.in" < /dev/null > "$entry.apbs.log" 2>&1)
    if [ -n "${ELEC_TIMES:-}" ]; then
        echo "$entry $ionic $(python3 -c "print(round($(date +%s.%N) - $start, 3))")" >> "$ELEC_TIMES"
    fi
    python3 - "$(ls "$work/${entry}"_pot*.dx)" "$work/$entry.points" "$entry" "$ionic" <<'EOF'
import sys
dx, points, entry, ionic = sys.argv[1:]
lines = open(dx).read().split("\n")
n = origin = None
delta = []
values = []
for l in lines:
    w = l.split()
    if not w or w[0] == "#":
        continue
    if l.startswith("object 1"):
        n = [int(v) for v in w[-3:]]
    elif w[0] == "origin":
        origin = [float(v) for v in w[1:4]]
    elif w[0] == "delta":
        delta.append([float(v) for v in w[1:4]])
    elif w[0][0] in "-0123456789." and n and len(values) < n[0] * n[1] * n[2]:
        values.extend(float(v) for v in w)
h = [delta[0][0], delta[1][1], delta[2][2]]
def at(i, j, k):  # dx order: z fastest
    return values[(i * n[1] + j) * n[2] + k]
for l in open(points):
    p = [float(v) for v in l.split()]
    g = [(p[a] - origin[a]) / h[a] for a in range(3)]
    b = [min(int(g[a]), n[a] - 2) for a in range(3)]
    t = [g[a] - b[a] for a in range(3)]
    v = 0.0
    for c in range(8):
        o = [c & 1, (c >> 1) & 1, (c >> 2) & 1]
        w = 1.0
        for a in range(3):
            w *= t[a] if o[a] else 1 - t[a]
        v += w * at(b[0] + o[0], b[1] + o[1], b[2] + o[2])
    print("%s %s %.4f %.4f %.4f %.5f" % (entry, ionic, p[0], p[1], p[2], v))
EOF
done
