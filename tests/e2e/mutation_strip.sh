#!/bin/bash
# End-to-end run of the mutation tool's rotamer arrows under Xvfb on the bundled example entry
# (1ubi), as a new user takes them from the help. The load log that opens with the entry says
# what the layer holds and that its 81 waters were left out by the loading preferences. After a
# mutation the message strip draws two arrows; a click on the right one places the next rotamer
# (the side chain and the strip's "R: n/m" text change), a click on the left one goes back to
# the first rotamer (the picture of the mutation again). The '*' key steps forward as the right
# arrow does, typed as Shift+8 on the main keys as well as on the keypad; Shift with the
# keypad's '*' steps back (each rotamer is known by the strip's picture of its "R: n/m" text).
# Edit > Undo while the mutation waits undoes the step recorded before it (the centring: the
# view moves back) and leaves the mutation waiting, arrows and all; the Mutate button then asks,
# and Escape cancels the mutation.
#
#   mutation_strip.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
start_on_example
grep -qx 'Left out: 81 waters, as the loading preference "Skip waters" asks (Prefs > Loading Protein...).' \
    "$LOGFILE" || fail "the load log does not say that the waters were left out: $(cat "$LOGFILE")"
grep -qx 'Layer 0 holds 77 groups, 602 atoms and 0 hydrogens.' "$LOGFILE" ||
    fail "the load log does not say what the layer holds"
move_load_log 800

MUTATE_X=383 # the mutation button of the tool window (pick tool 7)

graphic_shot() { shot_idle "$GRAPHIC" "$WORK/$1.png"; }
tool_shot() { shot_idle "$TOOL" "$WORK/$1.png"; }
# The columns of the strip's row 43 (the middle of its arrows) drawn black, left to right:
# the arrows are the only black between the prompt box and the answer box.
black_columns() {
    convert "$WORK/$1.png" -crop 300x1+150+43 +repage txt:- |
        awk -F'[,:]' '/#000000|black/ { print $1 + 150 }'
}

# The centring on Met 1 (one undo step), then the mutation of it into a tryptophan.
key_in_view Right
graphic_shot centred
tool_shot tool_idle
[ -z "$(black_columns tool_idle)" ] || fail "arrows in the strip before any mutation"
click_in "$TOOL" "$MUTATE_X" 19
pick_middle
choose_popup_row 18
graphic_shot mutated
tool_shot tool_mutated
expect_no_note "the mutation"
COLUMNS=$(black_columns tool_mutated)
[ -n "$COLUMNS" ] || fail "no rotamer arrows in the strip after the mutation"
LEFT=$(echo "$COLUMNS" | head -1)
RIGHT=$(echo "$COLUMNS" | tail -1)
echo "rotamer arrows drawn from x $LEFT to x $RIGHT"
[ $((RIGHT - LEFT)) -ge 10 ] || fail "one arrow only, from $LEFT to $RIGHT"

# The right arrow: the next rotamer.
click_in "$TOOL" "$RIGHT" 43
graphic_shot next
tool_shot tool_next
[ "$(differ mutated next)" -ge 20 ] || fail "the right arrow did not place another rotamer"
[ "$(differ tool_mutated tool_next)" -ge 5 ] || fail "the strip's rotamer text did not change"

# The left arrow: back to the first rotamer, drawn as right after the mutation.
click_in "$TOOL" "$LEFT" 43
graphic_shot back
tool_shot tool_back
BACK=$(differ mutated back)
AWAY=$(differ next back)
echo "left arrow: $BACK pixels from the first rotamer, $AWAY from the second"
[ $((BACK * 4)) -le "$AWAY" ] || fail "the left arrow did not go back to the first rotamer"
[ "$(differ tool_mutated tool_back)" -le 2 ] || fail "the strip does not show the first rotamer again"

# The '*' key, as a person types it: Shift+8 on the main keys steps forward (to the second
# rotamer, drawn as after the right arrow, then to a third), the keypad's '*' forward again,
# Shift with the keypad's '*' back to the third.
key_in_view shift+8
tool_shot tool_star1
[ "$(differ tool_next tool_star1)" -le 2 ] ||
    fail "Shift+8 (the main keys' '*') did not step to the next rotamer"
key_in_view shift+8
tool_shot tool_star2
[ "$(differ tool_next tool_star2)" -ge 5 ] && [ "$(differ tool_mutated tool_star2)" -ge 5 ] ||
    fail "a second Shift+8 did not step on to a third rotamer"
key_in_view KP_Multiply
tool_shot tool_star3
[ "$(differ tool_star2 tool_star3)" -ge 5 ] && [ "$(differ tool_next tool_star3)" -ge 5 ] &&
    [ "$(differ tool_mutated tool_star3)" -ge 5 ] || fail "the keypad's '*' did not step forward"
key_in_view shift+KP_Multiply
tool_shot tool_star4
[ "$(differ tool_star2 tool_star4)" -le 2 ] ||
    fail "Shift with the keypad's '*' did not step back to the third rotamer"

# Edit (the second title) > Undo (row 1) while the mutation waits: the centring is undone
# (the view moves), the mutation still waits (its arrows stay in the strip).
choose_row 1 1
graphic_shot undone
tool_shot tool_undone
[ "$(differ back undone)" -ge 200 ] || fail "Edit > Undo did not undo the centring"
[ -n "$(black_columns tool_undone)" ] || fail "the mutation no longer waits after Edit > Undo"
expect_no_note "the undo"

# The Mutate button asks; Escape takes the safe answer, cancel: the arrows go.
click_in "$TOOL" "$MUTATE_X" 19
answer_question Escape
tool_shot tool_cancelled
[ -z "$(black_columns tool_cancelled)" ] || fail "the arrows stay after the mutation was cancelled"
kill -0 "$PID" 2>/dev/null || fail "the program ended"

end_program
echo "PASS: rotamer arrows and '*' keys step forward and back; Edit > Undo leaves the pending mutation; cancel"
