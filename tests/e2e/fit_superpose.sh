#!/bin/bash
# End-to-end run of the Fit menu under Xvfb: two homologous cytochromes opened with File >
# Open (Ctrl+O, the chooser answered by typing the name) lie apart in the graphic window;
# Fit > Magic Fit (Ctrl+M) aligns their sequences and superposes the second onto the first:
# the picture changes and the drawn molecules cover a smaller box (one fold on top of the
# other). Both layers are then saved as a project (Ctrl+Shift+S): the second layer carries
# its move matrix.
#
#   fit_superpose.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
cp "$HERE/../fixtures/align/d1cih__.pdb.gz" "$WORK/cytA.pdb.gz"
cp "$HERE/../fixtures/align/d1lfma_.pdb.gz" "$WORK/cytB.pdb.gz"
PROJECT="$WORK/project.pdb"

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

BAR=$(wait_window '^Ormex$') || fail "the menu bar did not appear"
command_key "$BAR" ctrl+o
answer_chooser "Open" "cytA.pdb.gz"
GRAPHIC=$(wait_window ' x [0-9]+ \)$') || fail "the graphic window did not appear after File > Open"
wait_notes
# The start-up splash, shown after the first load, goes when the pointer moves.
xdotool mousemove 5 300
sleep 0.5
xdotool mousemove --window "$GRAPHIC" 100 100
sleep 1
command_key "$GRAPHIC" ctrl+o
answer_chooser "Open" "cytB.pdb.gz"
sleep 1
wait_notes
sleep 1
BEFORE=$(drawn_box "$WORK/before.png")

command_key "$GRAPHIC" ctrl+m
sleep 2
wait_notes
AFTER=$(drawn_box "$WORK/after.png")
kill -0 "$PID" 2>/dev/null || fail "the program ended during Magic Fit"
DIFF=$(compare -metric AE "$WORK/before.png" "$WORK/after.png" null: 2>&1 || true)
DIFF=${DIFF%% *}
[ "${DIFF%.*}" -ge 500 ] || fail "the picture did not change after Magic Fit ($DIFF pixels)"
[ "$AFTER" -lt $((BEFORE * 9 / 10)) ] ||
    fail "the molecules do not cover a smaller box after Magic Fit ($BEFORE before, $AFTER after)"

command_key "$GRAPHIC" ctrl+shift+s
answer_chooser "Save as" "$(basename "$PROJECT")"
for _ in $(seq 1 100); do [ -s "$PROJECT" ] && break; sleep 0.1; done
[ -s "$PROJECT" ] || fail "Save > Project wrote nothing"
sleep 0.5
command_key "$GRAPHIC" ctrl+q
expect_exit "Quit"

# The second layer's move matrix (its second ORMEXT block) is not the identity.
MOVED=$(grep '^ORMEXT' "$PROJECT" | sed -n 6p | awk '{ print $1 }')
[ "$MOVED" != "1.0000000000" ] || fail "the second layer was not moved (ORMEXT $MOVED)"
echo "PASS: Magic Fit superposes the second cytochrome onto the first ($BEFORE -> $AFTER pixels)"
