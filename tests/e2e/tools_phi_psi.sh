#!/bin/bash
# End-to-end run of Tools > Set Omega/Phi/Psi under Xvfb, looking at the screen: with the
# whole of ubiquitin selected, "Strand" stretches the chain (the view changes broadly);
# "Other..." shows the backbone angles dialog, and Escape closes it leaving the view as it
# was (the cancel answer).
#
#   tools_phi_psi.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
start_on "$WORK/1ubi.pdb.gz"
command_key "$GRAPHIC" ctrl+a
shot_view "$WORK/before.png"

# Tools (the fifth title) > Set Omega/Phi/Psi (row 19) > Strand (row 2).
choose_row 4 19 2
expect_no_note "Strand"
shot_view "$WORK/strand.png"
CHANGED=$(differ before strand)
echo "Strand changed $CHANGED pixels"
[ "$CHANGED" -ge 2000 ] || fail "Set Omega/Phi/Psi > Strand did not change the chain"

# Tools > Set Omega/Phi/Psi > Other... (row 3): the dialog, then Escape.
choose_row 4 19 3
DIALOG=$(wait_window '^Backbone Angles$') || fail "the backbone angles dialog did not open"
shot_idle root "$WORK/dialog.png"
[ "$(changed_pixels "$WORK/menu.png" "$WORK/dialog.png")" -ge 1000 ] || fail "the dialog is not on the screen"
xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
xdotool key Escape
wait_gone '^Backbone Angles$' "Escape did not close the dialog"
shot_view "$WORK/cancelled.png"
[ "$(differ strand cancelled)" -le 10 ] || fail "the cancelled dialog changed the chain"

kill -0 "$PID" 2>/dev/null || fail "the program ended"
quit_without_saving
expect_exit "Quit"
echo "PASS: Tools > Set Omega/Phi/Psi sets the strand and its dialog cancels with Escape"
