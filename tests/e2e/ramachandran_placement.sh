#!/bin/bash
# End-to-end run under a window manager (openbox) on a 1280 x 1024 screen with preferences
# that keep windows larger than the screen has room for below its menu bar: the Ramachandran
# plot 990 x 990 at the top of the screen (the room is 979 pixels high with the frame), the
# tool window lower (top 100) and the 3D view 1240 x 880 under it. Ubiquitin with every
# residue selected, then Window > Ramachandran Plot from the menu bar: the 3D view and the
# plot lie on the screen with their frames, the plot opens square and smaller than it was
# kept, its frame, a core region's corner and the residues' marks drawn for the size it has,
# and at quit the preferences keep that size.
#
#   ramachandran_placement.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install recfiles.ini Default.prf
cp "$HERE/../fixtures/pdb/1ubi_ribbons_selected.pdb.gz" "$WORK/selected.pdb.gz"
factory_prefs
# The lines after a section's header: the plot's top, left, width and height are lines 42
# to 45 of section 2.0; the tool window's top line 86 and the 3D view's width and height
# lines 92 and 93 of section 3.2.
line_of() { awk -v s="ORMEX$1 Preferences" -v k="$2" '$0 == s { n = NR } n && NR == n + k { print; exit }' "$3"; }
set_pref 2.0 42 20
set_pref 2.0 43 32
set_pref 2.0 44 990
set_pref 2.0 45 990
set_pref 3.2 86 100
set_pref 3.2 92 1240
set_pref 3.2 93 880
[ "$(line_of 2.0 44 "$WORK/usrstuff/Default.prf")" = 990 ] || fail "the preferences' layout moved"

start_wm "$WORK" || exit 1

start_on "$WORK/selected.pdb.gz"
wait_idle
expect_on_screen "$GRAPHIC" "the 3D view"

# Window (the eleventh title) > Ramachandran Plot (row 5).
choose_row 10 5
PLOT=$(wait_window '^Ramachandran Plot$') || fail "Window > Ramachandran Plot opened no window"
wait_idle "$PLOT"
expect_on_screen "$PLOT" "the plot"
eval "$(xdotool getwindowgeometry --shell "$PLOT")"
echo "the plot: $WIDTH x $HEIGHT"
[ "$HEIGHT" -lt 990 ] || fail "the plot kept its 990 pixels on a screen without room for them"
[ "$WIDTH" -eq "$HEIGHT" ] || fail "the plot is $WIDTH x $HEIGHT: not square as it was kept"
[ "$HEIGHT" -ge 400 ] || fail "the plot was made far smaller than the screen needs ($HEIGHT pixels)"

# The plot drawn for its size: W = H = HEIGHT - 80, its frame (white on black) at 40 and
# W + 40, zone 2's corner (-100, -50) of a core region yellow at x = 40 + W 80/360,
# y = 40 + H 230/360, and the residues' marks inside the frame.
shot_idle "$PLOT" "$WORK/plot.png"
import -window root "$WORK/screen.png" 2>/dev/null || true
keep_shots
W=$((WIDTH - 80))
H=$((HEIGHT - 80))
pixel() { convert "$WORK/plot.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:; }
for xy in "$((W + 40)) $((40 + 3 * H / 4))" "$((40 + 3 * W / 4)) $((H + 40))" "40 $((40 + H / 3))"; do
    read -r x y <<< "$xy"
    [ "$(pixel "$x" "$y")" = "255,255,255" ] || fail "no frame line at ($x, $y) of the plot: $(pixel "$x" "$y")"
done
[ "$(pixel $((W + 42)) $((40 + 3 * H / 4)))" = "0,0,0" ] || fail "the plot's frame is not at W + 40 = $((W + 40))"
ZX=$((40 + W * 80 / 360))
ZY=$((40 + H * 230 / 360))
[ "$(pixel "$ZX" "$ZY")" = "255,255,0" ] || fail "no core region's corner at ($ZX, $ZY): $(pixel "$ZX" "$ZY")"
# Marks: white pixels inside the frame, off its midlines, the zones (yellow, blue) left out.
MARKS=$(convert "$WORK/plot.png" -crop "$((W / 2 - 4))x$((H / 2 - 4))+42+42" +repage \
    -fill black +opaque white -fill white -opaque white -format '%[fx:int(mean*w*h+0.5)]' info:)
echo "$MARKS white pixels of residue marks in the upper left quarter"
[ "$MARKS" -ge 20 ] || fail "no residue marks in the plot's upper left quarter ($MARKS pixels)"

# At quit the preferences keep the size the plot has.
quit_without_saving
expect_exit "Quit"
SAVED="$(line_of 2.0 44 "$WORK/usrstuff/Default.prf") x $(line_of 2.0 45 "$WORK/usrstuff/Default.prf")"
[ "$SAVED" = "$WIDTH x $HEIGHT" ] || fail "the preferences keep the plot at $SAVED, not the $WIDTH x $HEIGHT it had"
echo "PASS: a plot and a 3D view kept larger than the screen open on it, the plot square and drawn for its size"
