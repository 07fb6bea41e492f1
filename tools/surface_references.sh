#!/bin/bash
# Reference figures of the molecular-surface tests (tests/maps/surface_test.cpp), made by
# independent programs from Debian, on the heavy atoms of each entry (the first model, the
# first alternate location, no water, no hydrogen: hydrogens read from a file are kept beside
# the groups and take no part in a surface):
# - EDTSurf: solvent-excluded area and volume, probe 1.4 A, scale factor 4 (a 0.25 A grid;
#   it coarsens the grid of a large entry to fit 300 voxels a side). EDTSurf has radii of
#   its own, larger than this program's (a lone atom of it measures about C 2.0, N 1.7,
#   O 1.6, S 1.9 A), which it does not take from the file.
# - tools/ses_reference.py (scipy's exact distance transform and scikit-image's marching
#   cubes): solvent-excluded area and volume with this program's radii, probe 1.4 A, on a
#   0.3 A grid, the grid of the test.
# - FreeSASA: solvent-accessible area, Lee-Richards, probe 1.4 A, with this program's
#   element radii passed in the occupancy column.
#
#   bash tools/surface_references.sh > tests/fixtures/surface/references.txt
#
# Needs: apt-get install edtsurf freesasa python3-scipy python3-skimage
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "# entry  SES-area(EDTSurf)  SES-volume(EDTSurf)  SAS-area(FreeSASA)  SES-area(same radii)  SES-volume(same radii)"
echo "# made by tools/surface_references.sh"
for entry in 1ubi 1hel 2hhb 1ejg 1tii 1hpv; do
    # The first model, the first alternate location, no water, no hydrogen; the element
    # radius of this program (C 1.7, N 1.5, O 1.4, P 1.9, S 1.85, others 1.1) as occupancy.
    zcat "$here/tests/fixtures/pdb/$entry.pdb.gz" | awk '
        /^ENDMDL/ { exit }
        /^(ATOM  |HETATM)/ {
            res = substr($0, 18, 3); if (res == "HOH" || res == "WAT" || res == "DOD") next
            alt = substr($0, 17, 1); if (alt != " " && alt != "A" && alt != "1") next
            # The element columns, unless an old entry holds other text there: then the
            # atom name (a blank or digit in its first column means a one-letter element).
            el = substr($0, 77, 2); gsub(/ /, "", el)
            if (el !~ /^[A-Za-z]+$/) {
                el = substr($0, 13, 2)
                if (substr(el, 1, 1) ~ /[ 0-9]/) el = substr(el, 2, 1); else el = substr(el, 1, 1)
            }
            el = toupper(substr(el, 1, 1)) tolower(substr(el, 2))
            if (el == "H" || el == "D") next
            r = 1.1
            if (el == "C") r = 1.7; else if (el == "N") r = 1.5
            else if (el == "O") r = 1.4; else if (el == "P") r = 1.9; else if (el == "S") r = 1.85
            printf "%s%6.2f%s\n", substr($0, 1, 54), r, substr($0, 61)
        }' > "$work/$entry.in.pdb"
    (cd "$work" && EDTSurf -i "$entry.in.pdb" -o "$entry" -s 3 -p 1.4 -f 4 -h 1 > "$entry.edt.log" 2>&1)
    ses=$(grep -m1 "Total area" "$work/$entry.edt.log" | awk '{ print $3, $6 }')
    sas=$(freesasa --lee-richards --resolution=100 --probe-radius=1.4 --radius-from-occupancy \
        --hetatm --format=json "$work/$entry.in.pdb" 2>/dev/null |
        python3 -c 'import json,sys; d=json.load(sys.stdin); print("%.1f" % d["results"][0]["structure"][0]["area"]["total"])')
    same=$(/usr/bin/python3 "$here/tools/ses_reference.py" "$work/$entry.in.pdb" 0.3 1.4)
    echo "$entry $ses $sas $same"
done
