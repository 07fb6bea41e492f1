#!/bin/bash
# End-to-end run under Xvfb of Build > Ligate Backbone on a residue that is linked already,
# on ubiquitin: Met 1, centred by the right arrow, is mutated into a tryptophan with the
# mutation tool and the change accepted (one undo step); then the ligate tool picks the same
# residue, linked to its next residue already, which changes nothing on screen; Edit > Undo
# still undoes the mutation: the residue read from the file is drawn again.
#
#   ligate_undo.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

start_on_ubiquitin
move_load_log 800

MUTATE_X=383 # the mutation button of the tool window (pick tool 7)

graphic_shot() { shot_idle "$GRAPHIC" "$WORK/$1.png"; }

# Centre on the CA of the first residue (Met 1).
key_in_view Right
graphic_shot before

# The mutation tool: pick the residue, Trp (the 18th item of the pop-up at the pointer),
# then the mutation button again asks and Return accepts.
click_in "$TOOL" "$MUTATE_X" 19
pick_middle
choose_popup_row 18
click_in "$TOOL" "$MUTATE_X" 19
answer_question Return
graphic_shot accepted
[ "$(differ before accepted)" -ge 30 ] || fail "the mutation did not change the view"
expect_no_note "the mutation"

# Build (the fourth title) > Ligate Backbone (row 5), then a pick of the same residue: it is
# linked to Gln 2 already and is the first residue, so nothing is linked.
choose_row 3 5
pick_middle
graphic_shot ligated
[ "$(differ accepted ligated)" -le 10 ] || fail "the ligate pick changed the view"
expect_no_note "the ligate pick"

# Edit (the second title) > Undo (row 1): the mutation is undone.
choose_row 1 1
graphic_shot undone
BACK=$(differ before undone)
AWAY=$(differ accepted undone)
echo "undo: $BACK pixels from the start, $AWAY from the mutant"
[ $((BACK * 4)) -le "$AWAY" ] ||
    fail "Edit > Undo did not undo the mutation after a ligate pick that linked nothing ($BACK vs $AWAY)"
expect_no_note "the undo"

kill -0 "$PID" 2>/dev/null || fail "the program ended"
end_program
echo "PASS: a ligate pick that links nothing leaves the mutation before it to Edit > Undo"
