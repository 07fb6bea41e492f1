#!/bin/bash
# End-to-end run of a residue label on a ribbon under Xvfb, as a new user ticks it: with
# the loading preference "ribbons", ubiquitin opens as solid ribbons; a click in the "labl"
# column of the control panel for Phe 4 (a strand residue drawn as ribbon alone) draws its
# label over the ribbon at once (the picture changes only around Phe 4's place); a second
# click takes it away again (the picture of the ribbons comes back).
#
#   ribbon_labels.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install recfiles.ini
cp "$BIN/examples/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
factory_prefs
# The loading display "ribbons" (3, the sixth line after the 2.3 header).
set_pref 2.3 6 3

start_on "$WORK/1ubi.pdb.gz"
move_load_log 800
# Window > Control Panel (Ctrl+,).
command_key "$GRAPHIC" ctrl+comma
PANEL=$(wait_window '^Control Panel$') || fail "Window > Control Panel opened no window"
xdotool windowraise "$PANEL"
wait_idle

shot() { shot_idle "$1" "$WORK/$2.png"; }
# The darkest intensity (0 to 1) of a part W x H + X + Y of a picture.
darkest() { convert "$WORK/$1.png" -crop "$2" +repage -format '%[fx:minima.intensity]' info:; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

shot "$GRAPHIC" ribbons
shot "$PANEL" panel
# Row 3 of the list (y 124 to 136) is Phe 4: no tick in its "res" column (ribbon alone) and
# none in its "labl" column.
below 0.9 "$(darkest panel 8x10+68+125)" || fail "Phe 4 is drawn as a residue, not as ribbon alone"
below 0.9 "$(darkest panel 8x10+108+125)" || fail "Phe 4 is labelled before the click"

# The "labl" column of Phe 4.
click_in "$PANEL" 115 130
shot "$PANEL" panel_labelled
below "$(darkest panel_labelled 8x10+108+125)" 0.3 || fail "no tick in Phe 4's label column"
shot "$GRAPHIC" labelled
ADDED=$(differ ribbons labelled)
echo "the label changed $ADDED pixels"
[ "$ADDED" -ge 20 ] || fail "no label drawn for Phe 4 on its ribbon ($ADDED pixels)"
[ "$ADDED" -le 2000 ] || fail "more than a label changed ($ADDED pixels)"
expect_no_note "the label"

# A second click takes the label away: the ribbons as before.
click_in "$PANEL" 115 130
shot "$GRAPHIC" unlabelled
[ "$(differ ribbons unlabelled)" -le 5 ] || fail "the label stays after it was unticked"
kill -0 "$PID" 2>/dev/null || fail "the program ended"

end_program
echo "PASS: a residue drawn as ribbon alone shows its label when it is ticked, and loses it"
