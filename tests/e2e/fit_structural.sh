#!/bin/bash
# End-to-end run of the Fit menu's magic fit items under Xvfb: two homologous cytochromes
# opened with File > Open lie apart; Fit > Improve Fit finds no superposed residues and
# says so in a note, Fit > Set Layer Std Dev. into B-factors refuses layers of different
# lengths with a note; Fit > Iterative Magic Fit (Ctrl+Shift+M) superposes the second onto
# the first (the picture changes, the drawn molecules cover a smaller box); Improve Fit
# then goes through without a note and keeps them superposed. (Generate Structural
# Alignment is enabled only with the alignment window, which is not built yet.)
#
#   fit_structural.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"
source "$(dirname "$0")/fit_lib.bash"

private_install Default.prf recfiles.ini

# The id of the note on screen once the program is at rest, empty when none.
note_up() {
    wait_idle
    window_id '^Note$' || true
}

open_two_cytochromes

# Answers the note on screen, failing with $1 when there is none.
expect_note() {
    local note
    note=$(note_up)
    [ -n "$note" ] || fail "no note $1"
    xdotool windowfocus --sync "$note" 2>/dev/null || true
    xdotool key Return
    wait_gone_id "$note"
    kill -0 "$PID" 2>/dev/null || fail "the program ended after the note $1"
}
IMPROVE_FIT=10
STD_DEV=12

# Apart: Improve Fit finds no superposed residues and says so.
choose_fit $IMPROVE_FIT
expect_note "after Improve Fit on layers lying apart"
# The two cytochromes differ in length: no divergence, with a note.
choose_fit $STD_DEV
expect_note "after Set Layer Std Dev. into B-factors on layers of different lengths"

BEFORE=$(drawn_box "$WORK/before.png")
command_key "$GRAPHIC" ctrl+shift+m
accept_layer_choice
[ -z "$(note_up)" ] || fail "a note is shown after Iterative Magic Fit"
expect_superposed "Iterative Magic Fit"

# Superposed: Improve Fit goes through without a note and leaves the picture nearly as it
# was (the magic fit has done the work).
choose_fit $IMPROVE_FIT
[ -z "$(note_up)" ] || fail "a note is shown after Improve Fit on superposed layers"
kill -0 "$PID" 2>/dev/null || fail "the program ended during Improve Fit"
IMPROVED=$(drawn_box "$WORK/improved.png")
[ "$IMPROVED" -lt $((BEFORE * 9 / 10)) ] || fail "Improve Fit undid the superposition ($AFTER -> $IMPROVED pixels)"

# The fit moved a layer: Quit asks about it, answered Don't Save.
quit_without_saving
expect_exit "Quit"
echo "PASS: Improve Fit refused apart, Iterative Magic Fit superposes ($BEFORE -> $AFTER pixels), Improve Fit keeps it ($IMPROVED)"
