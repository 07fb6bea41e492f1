#!/bin/bash
# End-to-end run of the molecular surface under Xvfb, looking at the screen: ubiquitin is
# opened; Prefs > Surfaces... (dialog 139) is set to draw surfaces solid; Tools > Surface >
# Compute covers the molecule with its surface; Window > Surface and Cavities (Ctrl+Shift+U)
# opens the list of the surface's pieces; a click on the tick of the first row (the outer
# surface) hides that piece and the view goes back to the bare molecule.
#
#   surface_window.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"
# SURF_KEEP=FOLDER keeps the pictures and the log there.
keep() { [ -n "${SURF_KEEP:-}" ] && cp "$WORK"/*.png "$WORK"/ormex.log "$SURF_KEEP"/ 2>/dev/null || true; }

private_install
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
start_on "$WORK/1ubi.pdb.gz"

move_load_log 700

# Prefs (the ninth title) > Surfaces... (row 12).
choose_row 8 12
DIALOG=$(wait_window '^Surfaces$') || fail "Prefs > Surfaces... did not open the surfaces dialog"
# The radio button "Solid" (item 6) of the drawing kind, then OK.
wait_idle "$DIALOG"
eval "$(xdotool getwindowgeometry --shell "$DIALOG")"
xdotool mousemove $((X + 240)) $((Y + 42)) click 1
shot_idle "$DIALOG" "$WORK/dialog.png"
# OK (item 1).
xdotool mousemove $((X + 385)) $((Y + 375)) click 1
wait_gone '^Surfaces$' "the surfaces dialog did not close"
shot_idle root "$WORK/afterok.png"
keep

shot_view "$WORK/before.png"
# Tools (the fifth title) > Surface (row 1) > Compute (row 1).
choose_row 4 1 1
expect_no_note "Compute"
shot_view "$WORK/surface.png"
COVER=$(changed_pixels "$WORK/before.png" "$WORK/surface.png")
eval "$(xdotool getwindowgeometry --shell "$GRAPHIC")"
AREA=$((WIDTH * HEIGHT))
echo "surface changed $COVER of $AREA pixels"
# A solid surface covers the molecule and more: far more pixels than its bonds took.
keep
[ "$COVER" -ge $((AREA / 12)) ] || fail "no solid surface is drawn ($COVER pixels changed)"

# Window > Surface and Cavities.
command_key "$GRAPHIC" ctrl+shift+u
CAV=$(wait_window '^Surface and Cavities$') || fail "the surfaces and cavities window did not open"
shot_idle "$CAV" "$WORK/cavities.png"
# The rows are drawn: the window is not blank.
COLOURS=$(convert "$WORK/cavities.png" -format '%k' info:)
[ "$COLOURS" -ge 3 ] || fail "the surfaces and cavities window is blank ($COLOURS colours)"

# Hide the outer surface: the tick of row 0.
eval "$(xdotool getwindowgeometry --shell "$CAV")"
xdotool mousemove $((X + 32)) $((Y + 20)) click 1
shot_view "$WORK/hidden.png"
BACK=$(changed_pixels "$WORK/before.png" "$WORK/hidden.png")
GONE=$(changed_pixels "$WORK/surface.png" "$WORK/hidden.png")
echo "after hiding: $BACK pixels differ from before, $GONE from the surface"
[ "$GONE" -ge $((COVER / 2)) ] || fail "hiding the outer piece left the surface drawn ($GONE pixels changed)"
[ "$BACK" -le $((COVER / 4)) ] || fail "the view did not go back to the bare molecule ($BACK pixels)"
kill -0 "$PID" 2>/dev/null || fail "the program ended"

quit_without_saving
keep
expect_exit "Quit"
echo "PASS: the surface of 1ubi is drawn solid, listed in its window, and a piece hides"
