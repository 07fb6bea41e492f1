#!/bin/bash
# End-to-end run of a potential map read from a file onto a surface, under Xvfb, looking at
# the screen: ubiquitin is opened; Prefs > Surfaces... (dialog 139) is set to draw surfaces
# solid (coloured by atom, the factory setting); Tools > Surface > Compute covers the
# molecule; File > Load Electrostatic Potential > GRASP/DELPHI reads a DelPhi phimap written
# by tools/write_phimap.py (a potential rising along x through the molecule's centre), and
# the surface turns red on its -x side and blue on its +x side.
#
#   surface_potential_file.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"
# PHI_KEEP=FOLDER keeps the pictures and the log there.
keep() { [ -n "${PHI_KEEP:-}" ] && cp "$WORK"/*.png "$WORK"/ormex.log "$PHI_KEEP"/ 2>/dev/null || true; }

# Mean column (0 to 1000, left to right) of the pixels of that hue.
column_of_hue() {
    mean_where "$1" "($(hue_fx "$2"))*i/w" >"$WORK/num.txt"
    mean_where "$1" "$(hue_fx "$2")" >"$WORK/den.txt"
    awk -v n="$(cat "$WORK/num.txt")" -v d="$(cat "$WORK/den.txt")" \
        'BEGIN { if (d > 0) printf "%d\n", 1000 * n / d; else print -1 }'
}

private_install
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
python3 "$HERE/../../tools/write_phimap.py" "$WORK/1ubi.pdb.gz" "$WORK/1ubi.phi" ||
    fail "tools/write_phimap.py wrote no phimap"
start_on "$WORK/1ubi.pdb.gz"

move_load_log 700
eval "$(xdotool getwindowgeometry --shell "$GRAPHIC")"
AREA=$((WIDTH * HEIGHT))

# Prefs > Surfaces...: draw solid, colour by atom (the factory setting).
set_surfaces_solid

# Tools (the fifth title) > Surface > Compute: the surface coloured by atom.
choose_row 4 1 1
expect_no_note "Compute"
shot_view "$WORK/atoms.png"
RED0=$(count_hue "$WORK/atoms.png" red)
BLUE0=$(count_hue "$WORK/atoms.png" blue)
echo "by atom: $RED0 red and $BLUE0 blue pixels of $AREA"

# File (the first title) > Load Electrostatic Potential (row 8) > GRASP/DELPHI (row 2).
choose_row 0 8 2
answer_chooser "Open" "$WORK/1ubi.phi"
# The map is read (a million values), put on the surface and the view redrawn: the whole
# surface takes the potential's colours, far more red and blue than the oxygen and nitrogen
# atoms showed (the chooser's picture may stay on the view until the redraw).
WANT=$((3 * (RED0 + BLUE0) / 2 + AREA / 50))
wait_gone '^Open$' "the chooser did not close"
shot_view "$WORK/potential.png"
RED=$(count_hue "$WORK/potential.png" red)
BLUE=$(count_hue "$WORK/potential.png" blue)
expect_no_note "the phimap load"
keep
echo "by potential: $RED red and $BLUE blue pixels (by atom: $RED0, $BLUE0)"
[ "$((RED + BLUE))" -ge "$WANT" ] ||
    fail "the surface did not take the potential's colours ($RED0 + $BLUE0 -> $RED + $BLUE)"
[ "$RED" -ge $((AREA / 100)) ] || fail "no red region on the surface ($RED pixels)"
[ "$BLUE" -ge $((AREA / 100)) ] || fail "no blue region on the surface ($BLUE pixels)"
# The potential rises along x: red lies to the left of blue.
RCOL=$(column_of_hue "$WORK/potential.png" red)
BCOL=$(column_of_hue "$WORK/potential.png" blue)
echo "mean column of red $RCOL, of blue $BCOL (of 1000)"
[ "$RCOL" -ge 0 ] && [ "$BCOL" -ge 0 ] && [ "$((BCOL - RCOL))" -ge 150 ] ||
    fail "red does not lie on the -x side and blue on the +x side (columns $RCOL, $BCOL)"
kill -0 "$PID" 2>/dev/null || fail "the program ended"

quit_without_saving
keep
expect_exit "Quit"
echo "PASS: a DelPhi phimap read from the File menu colours the surface of 1ubi red on one side and blue on the other"
