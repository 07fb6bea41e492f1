#!/bin/bash
# End-to-end run of residue transfer under Xvfb, looking at the screen: the three models of
# an NMR entry load as three layers (the same residues, other conformations); with the
# alignment window in front, every residue of the current layer is selected and copied
# (Edit > Copy); Tab in the control panel makes the next model the current layer, whose
# residues are selected too; Edit > Paste > Residues gives that model the copied
# conformation (the view changes); Edit > Undo draws it as it was.
#
#   residue_transfer.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
cp "$HERE/../fixtures/pdb/1s40_models1-3.pdb.gz" "$WORK/1s40.pdb.gz"
launch_models "$WORK/1s40.pdb.gz"
type_models "$MODELS" 3
wait_view
PANEL=$(wait_window '^Control Panel$') || fail "the control panel did not open"

# Window > Alignment (Ctrl+L): the Paste submenu needs it, and with it in front Edit > Copy
# copies residues rather than the 3D view.
command_key "$GRAPHIC" ctrl+l
ALIGN=$(wait_window '^Alignment') || fail "the alignment window did not open"
wait_idle

# Select (the third title) > All (row 2): the residues of the current layer.
choose_row 2 2
xdotool windowactivate --sync "$ALIGN" 2>/dev/null || xdotool windowfocus --sync "$ALIGN" 2>/dev/null || true
wait_idle
# Edit (the second title) > Copy (row 4).
choose_row 1 4
expect_no_note "the copy"

# Tab in the control panel: the next layer is the current one (the models share one name:
# a paste into the copied layer itself would show a note below).
xdotool windowactivate --sync "$PANEL" 2>/dev/null || xdotool windowfocus --sync "$PANEL" 2>/dev/null || true
wait_idle
xdotool key Tab
wait_idle
choose_row 2 2
shot_view "$WORK/before.png"

# Edit > Paste (row 5) > Residues (row 2): the second model takes the first one's conformation.
choose_row 1 5 2
expect_no_note "the paste"
shot_view "$WORK/pasted.png"
PASTED=$(differ before pasted)
echo "the paste changed $PASTED pixels"
[ "$PASTED" -ge 300 ] || fail "the pasted residues did not appear"

# Edit > Undo (row 1): the model is drawn as before the paste.
choose_row 1 1
expect_no_note "the undo"
shot_view "$WORK/undone.png"
BACK=$(differ before undone)
echo "after the undo: $BACK pixels differ from before the paste"
[ $((BACK * 10)) -le "$PASTED" ] || fail "undo did not put the model back ($BACK vs $PASTED)"

kill -0 "$PID" 2>/dev/null || fail "the program ended"
quit_without_saving
expect_exit "Quit"
echo "PASS: residues copied from one model, pasted into another through the Edit menu, undone"
