#!/bin/bash
# End-to-end run of Preferences > Alignments... under Xvfb: two cytochromes aligned (Fit >
# Iterative Magic Fit) and shown in the alignment window (Ctrl+L); the dialog "Alignment
# Preferences" opens from the Prefs menu, its "Small font" box is ticked and OK rebuilds
# the alignment window with the smaller letters: the picture changes and the letters take
# fewer pixels.
#
#   align_prefs.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"
source "$(dirname "$0")/fit_lib.bash"

private_install Default.prf recfiles.ini
open_aligned_cytochromes

# Pixels of the alignment window's picture that differ from its background (the pixel at
# 215, 5 on the blank first line).
ink() {
    local bg
    bg=$(convert "$WORK/$1.png" -format '%[pixel:p{215,5}]' info:)
    convert "$WORK/$1.png" -fill black -opaque "$bg" -fill white +opaque black \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}
shot_align before
BEFORE=$(ink before)

# Prefs (the ninth title) > Alignments...: the 17th item that can be chosen (the four file
# items, the seven settings dialogs, surfaces, maps and energies, H-bonds and Ramachandran
# come before it; the electrostatic potential's item is off without a map), the 18th should
# that item be served; a window the 17th opened instead is closed with Escape.
DIALOG=""
for k in 17 18; do
    choose_menu 8 "$k"
    wait_idle
    DIALOG=$(window_id '^Alignment Preferences$' || true)
    [ -n "$DIALOG" ] && break
    xdotool key Escape
    wait_idle
done
[ -n "$DIALOG" ] || fail "Prefs > Alignments... did not open the alignment preferences"
# "Small font" (item 33, at 20, 270 in the dialog), then OK.
xdotool mousemove --window "$DIALOG" 30 280 click 1
xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
wait_idle "$DIALOG"
xdotool key Return
wait_gone '^Alignment Preferences$' "OK did not close the alignment preferences"
ALIGN=$(wait_window '^Alignment$') || fail "the alignment window is gone after the preferences"
shot_align after
AFTER=$(ink after)
DIFF=$(changed_pixels "$WORK/before.png" "$WORK/after.png")
[ "$DIFF" -ge 500 ] || fail "the alignment window did not change with the small font ($DIFF pixels)"
[ "$AFTER" -lt "$BEFORE" ] || fail "the small font did not draw smaller letters ($BEFORE -> $AFTER pixels)"

quit_without_saving
expect_exit "Quit"
echo "PASS: Prefs > Alignments... with the small font redraws the alignment window ($BEFORE -> $AFTER pixels of ink)"
