#!/bin/bash
# End-to-end run of the annealing schedule dialog (159) under Xvfb, as a user opens it: 1ubi
# loaded, every residue selected (Ctrl+A), Tools > Fix Selected Sidechains > Simulated
# Annealing. Each stage's label shows whole ("Heating", "Annealing", "Equilibrating"): its
# band of the dialog is, pixel for pixel, the helper e2e_dialog_text's drawing of the whole
# word at that place in a dialog of the same size (a label cut by its item, or with a field
# over its end, differs). Escape cancels the dialog: no annealing runs and no note about
# its result files comes, but the layer was prepared before the dialog: its polar hydrogens
# are drawn (the loading preferences show a layer's hydrogens).
#
#   anneal_dialog.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

start_on_ubiquitin
move_load_log 800

command_key "$GRAPHIC" ctrl+a
shot_view "$WORK/before.png"
# Tools (the fifth title) > Fix Selected Sidechains (row 11) > Simulated Annealing (row 3).
choose_row 4 11 3
DIALOG=$(wait_window '^Simulated Annealing$') || fail "the annealing dialog did not open"
shot_idle "$DIALOG" "$WORK/anneal_dialog.png"
eval "$(xdotool getwindowgeometry --shell "$DIALOG")"
DIALOG_W=$WIDTH
DIALOG_H=$HEIGHT

# The stage labels: items 4, 5 and 17, 20 pixels from the left, 40, 70 and 100 from the top,
# 110 wide (the fields begin 10 pixels after them).
for stage in "Heating 40" "Annealing 70" "Equilibrating 100"; do
    read -r word top <<< "$stage"
    place="110 20 20 $top"
    crop_band "$WORK/anneal_dialog.png" "$WORK/label_$word.png" "$place"
    helper_band "$word" "$word" "$place" "$DIALOG_W" "$DIALOG_H"
done
keep_shots
[ "$(changed_pixels "$WORK/Heating.png" "$WORK/Equilibrating.png")" -gt 0 ] ||
    fail "the helper draws two labels alike: the comparison reads nothing"
for word in Heating Annealing Equilibrating; do
    DIFF=$(changed_pixels "$WORK/label_$word.png" "$WORK/$word.png")
    [ "$DIFF" -eq 0 ] || fail "the stage label \"$word\" does not show whole ($DIFF pixels differ)"
done

xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
wait_idle "$DIALOG"
xdotool key Escape
wait_gone '^Simulated Annealing$' "Escape did not close the annealing dialog"
expect_no_note "a cancelled annealing dialog"
shot_view "$WORK/after.png"
HYDROGENS=$(changed_pixels "$WORK/before.png" "$WORK/after.png")
echo "the view changed by $HYDROGENS pixels"
[ "$HYDROGENS" -ge 100 ] || fail "no polar hydrogens are drawn after Simulated Annealing"
end_program
echo "PASS: the annealing dialog shows its stage labels whole; a cancel says nothing; the hydrogens were placed first"
