#!/bin/bash
# End-to-end run of the energy menu under Xvfb: a real entry is opened and Tools > Energy
# Minimization... is chosen with its key (Ctrl+N) while no residue is selected: the command
# is served (the item is enabled through the command table) and answers with its note
# ("No residues selected for minimization"), which appears on the screen over the graphic
# window and closes with Return. Tools > Compute Energy (Force Field) then opens the terms
# dialog: its last box, the non-bonded cut-off (off in the factory setting), is ticked on
# the screen, and the report the command shows ("energy.E1") has a non-bonded sum other than
# the one of the same command without the box ("energy.E2"). The program then quits without
# saving.
#
#   energy_minimise.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

start_on_ubiquitin
[ -z "$(xdotool search --onlyvisible --name '^Note$' 2>/dev/null || true)" ] || fail "the load note did not close"

xdotool windowfocus --sync "$GRAPHIC" 2>/dev/null || true
import -window root "$WORK/before.png" 2>/dev/null || fail "no screenshot"
xdotool key ctrl+n
NOTE=$(wait_window '^Note$') || fail "Energy Minimization... showed no note without a selection"
shot_idle root "$WORK/after.png"
DIFF=$(changed_pixels "$WORK/before.png" "$WORK/after.png")
[ "$DIFF" -ge 1000 ] || fail "the note is not on the screen ($DIFF pixels changed)"
xdotool windowfocus --sync "$NOTE" 2>/dev/null || true
xdotool key Return
wait_gone '^Note$' "the note did not close"
kill -0 "$PID" 2>/dev/null || fail "the program ended"

# Tools (the fifth title) > Compute Energy (Force Field) (row 8): the terms dialog; item 12
# (the cut-off box, at 30, 222 of the dialog's own layout) is ticked, then OK (210, 262).
# $1: the report's number.
energy_with_box_hit() {
    choose_row 4 8
    TERMS=$(wait_window '^Energy Terms$') || fail "Compute Energy (Force Field) opened no terms dialog"
    wait_idle "$TERMS"
    import -window "$TERMS" "$WORK/terms_before_$1.png" 2>/dev/null || fail "no screenshot"
    click_in "$TERMS" 38 230
    import -window "$TERMS" "$WORK/terms_after_$1.png" 2>/dev/null || fail "no screenshot"
    local changed
    changed=$(differ "terms_before_$1" "terms_after_$1")
    [ "$changed" -ge 10 ] || fail "the cut-off box did not change on the screen ($changed pixels)"
    click_in "$TERMS" 245 272
    wait_gone '^Energy Terms$' "the terms dialog did not close"
    wait_window "/energy\\.E$1\$" > /dev/null || fail "the report energy.E$1 was not shown"
}
# The non-bonded column of the report's total line.
nonbonded_total() {
    local f
    f=$(find "$WORK" -name "energy.E$1" | head -1)
    [ -n "$f" ] || fail "no report file energy.E$1"
    awk '/^KJ\/mol/ { print $6 }' "$f"
}
xdotool windowfocus --sync "$GRAPHIC" 2>/dev/null || true
energy_with_box_hit 1
CUT=$(nonbonded_total 1)
xdotool windowfocus --sync "$GRAPHIC" 2>/dev/null || true
energy_with_box_hit 2
ALL=$(nonbonded_total 2)
echo "non-bonded sum with the cut-off $CUT, every pair $ALL"
[ -n "$CUT" ] && [ -n "$ALL" ] && [ "$CUT" != "$ALL" ] ||
    fail "the cut-off did not change the non-bonded sum ($CUT, $ALL)"
kill -0 "$PID" 2>/dev/null || fail "the program ended"

# The preparation for the force field changed the layer (terminal groups, hydrogens): the
# quit asks about it and is answered Don't Save.
quit_without_saving
expect_exit "Quit"
echo "PASS: Tools > Energy Minimization... is served and tells that nothing is selected; the force-field energy takes the terms dialog's cut-off box"
