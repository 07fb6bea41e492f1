#!/bin/bash
# End-to-end run of the electrostatic potential under Xvfb, looking at the screen: ubiquitin
# is opened; Prefs > Surfaces... (dialog 139) is set to draw surfaces solid and colour them
# by potential; Tools > Surface > Compute covers the molecule with a surface coloured by its
# Coulomb potential, with red (negative) and blue (positive) regions; Tools > Compute
# Electrostatic Potential opens dialog 164, which is switched to Poisson-Boltzmann; the
# solver's "Converged" note is answered and the surface shows red and blue regions again.
#
#   electrostatics.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"
# ELEC_KEEP=FOLDER keeps the pictures and the log there.
keep() { [ -n "${ELEC_KEEP:-}" ] && cp "$WORK"/*.png "$WORK"/ormex.log "$ELEC_KEEP"/ 2>/dev/null || true; }

# The 3D view in $WORK/$1.png shows red and blue regions well beyond what the bare molecule
# showed ($2 says after what).
expect_red_and_blue() {
    shot_view "$WORK/$1.png"
    local red blue
    red=$(count_hue "$WORK/$1.png" red)
    blue=$(count_hue "$WORK/$1.png" blue)
    echo "$2: $red red and $blue blue pixels of $AREA (before: $RED0, $BLUE0)"
    keep
    [ "$red" -ge $((AREA / 200 + RED0 * 2)) ] || fail "no red region on the surface after $2 ($red pixels)"
    [ "$blue" -ge $((AREA / 200 + BLUE0 * 2)) ] || fail "no blue region on the surface after $2 ($blue pixels)"
}

private_install
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
start_on "$WORK/1ubi.pdb.gz"

move_load_log 700
shot_view "$WORK/before.png"
RED0=$(count_hue "$WORK/before.png" red)
BLUE0=$(count_hue "$WORK/before.png" blue)
eval "$(xdotool getwindowgeometry --shell "$GRAPHIC")"
AREA=$((WIDTH * HEIGHT))

# Prefs > Surfaces...: draw solid, colour by potential.
set_surfaces_solid potential

# Tools (the fifth title) > Surface > Compute: coloured by the Coulomb potential.
choose_row 4 1 1
expect_no_note "Compute"
expect_red_and_blue coulomb "Tools > Surface > Compute"

# Tools > Compute Electrostatic Potential (row 5): dialog 164, Poisson-Boltzmann (item 13),
# OK.
choose_row 4 5
ELEC=$(wait_window '^Electrostatic Potential$') ||
    fail "Tools > Compute Electrostatic Potential did not open its dialog"
wait_idle "$ELEC"
eval "$(xdotool getwindowgeometry --shell "$ELEC")"
xdotool mousemove $((X + 190)) $((Y + 232)) click 1
wait_idle "$ELEC"
import -window "$ELEC" "$WORK/potential_dialog.png" 2>/dev/null || true
xdotool mousemove $((X + 405)) $((Y + 395)) click 1
# The relaxation runs, then says how many sweeps it needed.
NOTE=$(wait_window '^Note$') || fail "the Poisson-Boltzmann computation did not end with its note"
import -window root "$WORK/converged.png" 2>/dev/null || true
dismiss_notes
expect_red_and_blue pb "the Poisson-Boltzmann potential"
# The new potential recoloured the surface: the picture is not the Coulomb one.
CHANGED=$(differ coulomb pb)
echo "the Poisson-Boltzmann colours changed $CHANGED pixels"
[ "$CHANGED" -ge $((AREA / 100)) ] || fail "the surface kept its Coulomb colours ($CHANGED pixels changed)"
kill -0 "$PID" 2>/dev/null || fail "the program ended"

quit_without_saving
keep
expect_exit "Quit"
echo "PASS: the surface of 1ubi shows red and blue regions by its Coulomb and Poisson-Boltzmann potential"
