#!/bin/bash
# End-to-end run of the Fit menu's structural items under Xvfb: two homologous cytochromes
# opened with File > Open lie apart; Fit > Generate Structural Alignment (Ctrl+G) finds no
# superposed residues and says so in a note; Fit > Iterative Magic Fit (Ctrl+Shift+M)
# superposes the second onto the first (the picture changes, the drawn molecules cover a
# smaller box); the structural alignment then succeeds without a note.
#
#   fit_structural.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
cp "$HERE/../fixtures/align/d1cih__.pdb.gz" "$WORK/cytA.pdb.gz"
cp "$HERE/../fixtures/align/d1lfma_.pdb.gz" "$WORK/cytB.pdb.gz"

(cd "$WORK" && ORMEX_HOME="$WORK" exec "$ORMEX") > "$LOG" 2>&1 &
PID=$!

# The area (pixels) of the box around what is drawn in a screenshot of the graphic window.
drawn_box() {
    import -window "$GRAPHIC" "$1" 2>/dev/null || fail "no screenshot"
    local colours
    colours=$(identify -format '%k' "$1")
    [ "$colours" -ge 4 ] || fail "the graphic window shows no molecule ($colours colours)"
    convert "$1" -fuzz 3% -trim -format '%w %h' info: | awk '{ print $1 * $2 }'
}

# The id of the note on screen, empty when none (waits up to two seconds for it).
note_up() {
    local id=""
    for _ in $(seq 1 20); do
        id=$(xdotool search --onlyvisible --name '^Note$' 2>/dev/null | tail -n 1 || true)
        [ -n "$id" ] && break
        sleep 0.1
    done
    echo "$id"
}

BAR=$(wait_window '^Ormex$') || fail "the menu bar did not appear"
command_key "$BAR" ctrl+o
answer_chooser "Open" "cytA.pdb.gz"
GRAPHIC=$(wait_window ' x [0-9]+ \)$') || fail "the graphic window did not appear after File > Open"
wait_notes
xdotool mousemove 5 300
sleep 0.5
xdotool mousemove --window "$GRAPHIC" 100 100
sleep 1
command_key "$GRAPHIC" ctrl+o
answer_chooser "Open" "cytB.pdb.gz"
sleep 1
wait_notes
sleep 1

# Apart: no structural alignment, a note.
command_key "$GRAPHIC" ctrl+g
NOTE=$(note_up)
[ -n "$NOTE" ] || fail "no note after Generate Structural Alignment on layers lying apart"
xdotool windowfocus --sync "$NOTE" 2>/dev/null || true
xdotool key Return
sleep 0.5
kill -0 "$PID" 2>/dev/null || fail "the program ended after Generate Structural Alignment"

BEFORE=$(drawn_box "$WORK/before.png")
command_key "$GRAPHIC" ctrl+shift+m
sleep 2
[ -z "$(note_up)" ] || fail "a note is shown after Iterative Magic Fit"
AFTER=$(drawn_box "$WORK/after.png")
kill -0 "$PID" 2>/dev/null || fail "the program ended during Iterative Magic Fit"
DIFF=$(compare -metric AE "$WORK/before.png" "$WORK/after.png" null: 2>&1 || true)
DIFF=${DIFF%% *}
[ "${DIFF%.*}" -ge 500 ] || fail "the picture did not change after Iterative Magic Fit ($DIFF pixels)"
[ "$AFTER" -lt $((BEFORE * 9 / 10)) ] ||
    fail "the molecules do not cover a smaller box after Iterative Magic Fit ($BEFORE before, $AFTER after)"

# Superposed: the structural alignment goes through without a note.
command_key "$GRAPHIC" ctrl+g
[ -z "$(note_up)" ] || fail "a note is shown after Generate Structural Alignment on superposed layers"

command_key "$GRAPHIC" ctrl+q
expect_exit "Quit"
echo "PASS: structural alignment refused apart, Iterative Magic Fit superposes ($BEFORE -> $AFTER pixels), then aligns"
