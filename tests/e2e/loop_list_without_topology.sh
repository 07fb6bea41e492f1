#!/bin/bash
# End-to-end run of Build > Scan Loop Database... under Xvfb on an entry with groups no
# force-field topology describes: 3nzl's residues 7 to 45 with their two selenomethionines
# (MSE 11 and 33) and a malonate beside the loop (tests/fixtures/pdb/cases/README.md). The
# anchors are LEU 12 and THR 20 (the right arrow centres the view on the next group, the
# click in the middle of the view picks it); the list of 112 loops is ranked (every line
# scored with the force field) before it opens. The loop passes HIS 19, whose tautomer
# follows the loop, and MSE and the malonate have no topology, so the force field writes a
# problem file: the list window opens, with at most one problem-file window beside it (one
# per list, not one per change of tautomer, which would fill the window table) and no note.
#
#   loop_list_without_topology.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
DOC="$WORK/3nzl_mse_ligand.pdb"
zcat "$HERE/../fixtures/pdb/3nzl_mse_ligand.pdb.gz" > "$DOC"
launch "$DOC"
# The load tells first that the hetero groups have no CONECT records (their bonds are
# guessed from distances): a person answers it.
NOTE=$(wait_window '^Note$') || fail "the load did not tell about the hetero groups' bonds"
xdotool windowfocus --sync "$NOTE" key Return
wait_gone_id "$NOTE"
wait_view

move_load_log 800

# ---------------------------------------------------------------- the anchors
# Groups 0, 1, ... are HIS 7, HIS 8, ...: five steps centre LEU 12 (the centred group
# follows it when the tool adds the N-terminal group before HIS 7), eight more THR 20.
for _ in $(seq 1 5); do key_in_view Right; done
choose_menu 3 2 # Build > Scan Loop Database...
pick_middle
for _ in $(seq 1 8); do key_in_view Right; done
pick_middle

# ---------------------------------------------------------------- the list
LIST=$(wait_window '/_loops_1$') || fail "the list of loops did not open in a text window"
expect_no_note "the ranking of the list"
# the loop between the anchors meant: its residues are the list's fourth line
LISTFILE=$(find "$WORK" -name _loops_1 | head -n 1)
[ -n "$LISTFILE" ] || fail "no list file _loops_1"
[ "$(sed -n 4p "$LISTFILE")" = PPEQWSH ] || fail "the list is not of LEU 12 to THR 20: $(sed -n 4p "$LISTFILE")"
echo "list: $(head -n 1 "$LISTFILE")"
PROBLEMS=$(xdotool search --onlyvisible --name '/error_list[0-9]+\.txt$' 2>/dev/null | wc -l)
echo "problem-file windows: $PROBLEMS"
[ "$PROBLEMS" -le 1 ] || fail "$PROBLEMS windows of problem files opened for one list"
move_window "$LIST" 0 0
xdotool windowraise "$LIST"
shot_idle "$LIST" "$WORK/list.png"
[ "$(convert "$WORK/list.png" -threshold 50% -negate -format '%[fx:int(mean*w*h+0.5)]' info:)" -ge 200 ] ||
    fail "the list window shows no text"
kill -0 "$PID" 2>/dev/null || fail "the program ended"
echo "PASS: the list of loops of an entry with groups without topology opened, with one problem file"
