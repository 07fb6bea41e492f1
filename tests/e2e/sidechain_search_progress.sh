#!/bin/bash
# End-to-end run of the exhaustive side-chain search's progress under Xvfb, as a user meets
# it: on 1ubi, six residues selected (PHE 4 to THR 9, by a script of Edit > Scripts: 18,576
# rotamer combinations, half a minute of work), Tools > Fix Selected Sidechains > Exhaustive
# Search. While it runs, its progress window ("Completion") shows the bar partly filled and
# then longer, and its text (the combinations tried) changes with it; Esc stops the search at
# once and the program comes to rest with no note. The search started again is ended by
# SIGTERM within two seconds, with status 2 (the signal stopped its work).
#
#   sidechain_search_progress.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
mkdir -p "$WORK/scripts"
cat > "$WORK/scripts/select.txt" <<'SCRIPT'
please do
select in 0 num 4 to 9;
print on stdout;
print "selected";
thank you
SCRIPT
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
start_on "$WORK/1ubi.pdb.gz"
move_load_log 700

# Edit (title 1) > Scripts (row 9) > the script (the submenu's second row).
choose_row 1 9 2
wait_for "the selection script did not run" grep -q "^selected$" "$LOG"
wait_idle

# The progress window (350 x 50): its bar inside the frame from x 17 to 318, looked at on its
# middle row (y 33); its text above the frame (y 0 to 22).
BAR_COLUMNS=302
# A picture of the progress window $1 into $WORK/$2.png, its text into $WORK/$2_text.png;
# FILLED: the filled columns of the bar. Status 1 while the window is not drawn (a window just
# shown may still be black: its white below the bar, row 45, is the sign).
look_at_progress() {
    local white
    import -window "$1" "$WORK/$2.png" 2>/dev/null || return 1
    white=$(convert "$WORK/$2.png" -crop 300x1+20+45 +repage -colorspace gray \
        -format '%[fx:mean > 0.9]' info:) || return 1
    [ "$white" = 1 ] || return 1
    FILLED=$(convert "$WORK/$2.png" -crop "${BAR_COLUMNS}x1+17+33" +repage -colorspace gray \
        -threshold 50% -negate -format '%[fx:int(mean*w*h+0.5)]' info:)
    convert "$WORK/$2.png" -crop 334x22+16+0 +repage "$WORK/$2_text.png"
}

# Tools (the fifth title) > Fix Selected Sidechains (row 11) > Exhaustive Search (row 2).
# The two looks are at one window: the placement of the polar hydrogens before the search
# may show a progress window of its own on a loaded machine.
choose_row 4 11 2
wait_window '^Completion$' > /dev/null || fail "the exhaustive search showed no progress window"
PROGRESS=""
begun() {
    PROGRESS=$(window_id '^Completion$') && look_at_progress "$PROGRESS" first && [ "$FILLED" -ge 1 ]
}
grown() {
    if [ "$(window_id '^Completion$')" != "$PROGRESS" ] || [ -z "$FIRST" ]; then
        FIRST=""
        begun && FIRST=$FILLED
        return 1
    fi
    look_at_progress "$PROGRESS" later && [ "$FILLED" -gt "$FIRST" ]
}
wait_for "the bar of the exhaustive search did not begin to fill" begun
FIRST=$FILLED
wait_for "the bar of the exhaustive search did not grow" grown
LATER=$FILLED
keep_shots
echo "the bar: $FIRST, then $LATER of $BAR_COLUMNS columns"
[ "$LATER" -lt "$BAR_COLUMNS" ] || fail "the bar was full at the second look: the search is too short to watch"
TEXT=$(changed_pixels "$WORK/first_text.png" "$WORK/later_text.png")
[ "$TEXT" -gt 0 ] || fail "the bar grew but the window's text (the combinations tried) did not change"

# Esc in the progress window stops the search: the window closes and the program rests.
xdotool windowfocus --sync "$PROGRESS" 2>/dev/null || true
xdotool key Escape
STOPPED=$SECONDS
wait_gone '^Completion$' "the progress window stayed open after Esc"
ELAPSED=$((SECONDS - STOPPED))
[ "$ELAPSED" -le 10 ] || fail "the search ended $ELAPSED s after Esc"
expect_no_note "the search stopped by Esc"

# The search again, ended by SIGTERM while its progress window shows.
choose_row 4 11 2
wait_window '^Completion$' > /dev/null || fail "the exhaustive search started again showed no progress window"
quit_by_term "the exhaustive search" 2
echo "PASS: the exhaustive search's bar filled ($FIRST, then $LATER of $BAR_COLUMNS columns) and its count moved; Esc stopped it; SIGTERM ended it in $SIGNAL_CPU_MS ms of processor time"
