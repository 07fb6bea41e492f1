#!/bin/bash
# End-to-end run of the text windows under Xvfb: the program opens a structure and its load
# log appears in a text window (no note); Edit > Find with a PROSITE pattern selects and
# colours the hits (the graphic window turns to the selection colours); Edit > Search For
# Prosite Patterns opens the "#PROSITE" list (its file equal to the golden list) and a click
# on one of its lines searches that pattern; the tool window's text button shows the layer's
# own file, and a click on one of its ATOM lines turns that line red and centres the view on
# the atom (the picture changes). Help > Scripting Language opens its help text, which the
# mouse wheel scrolls three lines a notch and a click in the scroll bar's track one page (the
# lines shown less one): the lines seen after each move are those seen before, moved up.
#
#   text_windows.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
DOC="$WORK/1ubi.pdb.gz"
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$DOC"
GOLDEN="$HERE/../fixtures/golden/find/1ubi_prosite.txt"

start_wm "$WORK" || exit 1
start_on --log 1 "$DOC"

# Screenshots of a window, and measures of them. The graphic window is raised first (text
# windows open in front of it) and its top rows, under the load log, are left out.
shot() { shot_idle "$1" "$2"; }
gshot() {
    xdotool windowraise "$GRAPHIC"
    shot "$GRAPHIC" "$1"
    convert "$1" -crop +0+100 +repage "$1"
}
# Pixels of a picture close to a colour: pure cyan (the selection colour), pure red (the
# element colour of oxygen, the current line of a text).
pixels_near() {
    convert "$1" -fuzz 30% -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:round(mean*w*h)]' info:
}
cyan_pixels() { pixels_near "$1" '#00FFFF'; }
red_pixels() { pixels_near "$1" '#FF0000'; }

# --- Edit > Find with a PROSITE pattern ([LIVM]-{P}-K: Ile-Gln-Lys 61-63 of ubiquitin).
gshot "$WORK/g0.png"
[ "$(cyan_pixels "$WORK/g0.png")" -lt 20 ] || fail "the molecule shows the selection colour before any search"
[ "$(red_pixels "$WORK/g0.png")" -gt 50 ] || fail "the molecule does not show its oxygens in red"
xdotool windowfocus --sync "$GRAPHIC" 2>/dev/null || true
xdotool key ctrl+f
FIND=$(wait_window '^Find$') || fail "Edit > Find did not show its dialog"
xdotool windowfocus --sync "$FIND" 2>/dev/null || true
wait_idle "$FIND"
xdotool type --delay 20 '[LIVM]-{P}-K'
xdotool key Return
wait_gone '^Find$' "Return did not close the Find dialog"
gshot "$WORK/g1.png"
[ "$(cyan_pixels "$WORK/g1.png")" -gt 50 ] || fail "the hits of the pattern are not shown in the selection colour"
[ "$(red_pixels "$WORK/g1.png")" -lt 20 ] || fail "the molecule is not coloured by selection after the search"

# --- Edit (the second title) > Search For Prosite Patterns (row 13), through the open menu.
choose_row 1 13
LIST=$(wait_window '/proslist2\.txt$') || fail "the PROSITE list did not open in a text window"
RESULT=$(ls "$WORK"/temp/run-*/proslist2.txt)
cmp -s "$RESULT" "$GOLDEN" || fail "the PROSITE list differs from $GOLDEN: $(cat "$RESULT")"
# The run's window lookups (e2e_lib.bash) ask a helper: with the view, the tool window, the
# find dialog and the text window up, it finds what xdotool, xwininfo and xprop find.
probe_agrees_with_tools '/proslist2\.txt$' || fail "the window lookups of the helper differ from the X tools'"
# A click on the list's second result ([ST]-x(2)-[DE]: Thr-Leu-Ser-Asp 55-58) searches it.
xdotool windowraise "$LIST"
click_in "$LIST" 120 25
gshot "$WORK/g2.png"
[ "$(changed_pixels "$WORK/g1.png" "$WORK/g2.png")" -gt 30 ] || fail "a click on the PROSITE list changed nothing"
[ "$(cyan_pixels "$WORK/g2.png")" -gt 50 ] || fail "the PROSITE list's pattern shows no hit"

# --- The layer's own file in a text window, and a click on one of its ATOM lines (the tool
# window, TOOL, was found by start_on).
click_text_icon
SOURCE=$(wait_window '/tempfile[0-9]+\.asc$') || fail "the layer's file did not open in a text window"
# The window is made smaller (it covers the graphic window); then it pages down to the
# file's ATOM records.
xdotool windowsize "$SOURCE" 420 300
# Whether the window $1 is $2 pixels wide.
resized() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    [ "$WIDTH" = "$2" ]
}
wait_for "the text window did not take the width it was given" resized "$SOURCE" 420
wait_idle
zcat "$DOC" > "$WORK/source.pdb"
FIRST_ATOM=$(( $(grep -n -m1 '^ATOM' "$WORK/source.pdb" | cut -d: -f1) - 1 ))
eval "$(xdotool getwindowgeometry --shell "$SOURCE")"
[ "$HEIGHT" -eq 300 ] || fail "the text window was not resized to a multiple of 10 lines ($HEIGHT)"
VISIBLE=$(( HEIGHT / 10 - 2 ))
PAGES=$(( FIRST_ATOM / VISIBLE ))
xdotool windowfocus --sync "$SOURCE" 2>/dev/null || true
for _ in $(seq 1 "$PAGES"); do xdotool key Next; done
wait_idle
ROW=$(( FIRST_ATOM - PAGES * VISIBLE + 3 ))
[ "$ROW" -lt "$VISIBLE" ] || fail "the ATOM line is not on the page shown"
xdotool windowraise "$SOURCE"
click_in "$SOURCE" 120 $(( ROW * 10 + 5 ))
shot "$SOURCE" "$WORK/t.png"
convert "$WORK/t.png" -crop "300x10+0+$(( ROW * 10 ))" +repage "$WORK/row.png"
[ "$(red_pixels "$WORK/row.png")" -gt 30 ] || fail "the clicked ATOM line is not drawn in red"
# The view is compared with the one before the click below the text window.
gshot "$WORK/g4.png"
convert "$WORK/g2.png" -crop +0+250 +repage "$WORK/g2low.png"
convert "$WORK/g4.png" -crop +0+250 +repage "$WORK/g4low.png"
[ "$(changed_pixels "$WORK/g2low.png" "$WORK/g4low.png")" -gt 2000 ] || fail "the view did not centre on the clicked atom"
if xdotool search --onlyvisible --name '^(Note|Caution)$' > /dev/null 2>&1; then
    fail "a note was shown: $(sed -n '$p' "$LOG")"
fi

# --- Help (the twelfth title) > Scripting Language (row 11), made 300 pixels high: 28 lines
# shown above its horizontal bar.
choose_row 11 11
HELP=$(wait_window '/ScriptingLanguage\.hlp$') || fail "the scripting help did not open"
xdotool windowsize "$HELP" 500 300
wait_for "the help window did not take the width it was given" resized "$HELP" 500
xdotool windowraise "$HELP"
SHOWN=28
shot "$HELP" "$WORK/h0.png"
# The lines $3 (first) to $4 (last, exclusive) of the picture $1, text only (no scroll bar),
# into $2; less the two pixel rows at the top, where the line above reaches with its
# descenders (the 6x10 font draws each line from 1 to 11 pixels below its row's top).
rows() { convert "$1" -crop "480x$(( ($4 - $3) * 10 - 2 ))+0+$(( $3 * 10 + 2 ))" +repage "$2"; }
# Two notches of the wheel over the text, a person's pace apart: six lines up.
xdotool mousemove --window "$HELP" 200 100 click --delay 150 --repeat 2 5
shot "$HELP" "$WORK/h1.png"
rows "$WORK/h0.png" "$WORK/h0_low.png" 6 "$SHOWN"
rows "$WORK/h1.png" "$WORK/h1_high.png" 0 $(( SHOWN - 6 ))
[ "$(changed_pixels "$WORK/h0.png" "$WORK/h1.png")" -gt 500 ] || fail "the wheel did not scroll the help text"
[ "$(changed_pixels "$WORK/h0_low.png" "$WORK/h1_high.png")" -eq 0 ] ||
    fail "two notches of the wheel did not scroll the help text by six lines"
# A click in the track below the thumb, held as a person holds it: one page down (27 lines);
# nine notches up then show the text as before the click.
xdotool mousemove --window "$HELP" 492 240 mousedown 1 sleep 0.12 mouseup 1
shot "$HELP" "$WORK/h2.png"
[ "$(changed_pixels "$WORK/h1.png" "$WORK/h2.png")" -gt 500 ] || fail "a click in the track did not scroll the help text"
rows "$WORK/h1.png" "$WORK/h1_last.png" $(( SHOWN - 1 )) "$SHOWN"
rows "$WORK/h2.png" "$WORK/h2_first.png" 0 1
[ "$(changed_pixels "$WORK/h1_last.png" "$WORK/h2_first.png")" -eq 0 ] ||
    fail "after a click in the track the last line shown is not the first one"
xdotool mousemove --window "$HELP" 200 100 click --delay 150 --repeat 9 4
shot "$HELP" "$WORK/h3.png"
rows "$WORK/h1.png" "$WORK/h1_all.png" 0 "$SHOWN"
rows "$WORK/h3.png" "$WORK/h3_all.png" 0 "$SHOWN"
[ "$(changed_pixels "$WORK/h1_all.png" "$WORK/h3_all.png")" -eq 0 ] ||
    fail "a click in the track did not scroll by a page of $(( SHOWN - 1 )) lines"
expect_no_note "the scrolls of the help text"
keep_shots

xdotool windowfocus --sync "$BAR"
xdotool key ctrl+q
expect_exit "Quit"
echo "PASS: load log, Find, PROSITE list, ATOM-line clicks, wheel and track of text windows"
