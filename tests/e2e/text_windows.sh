#!/bin/bash
# End-to-end run of the text windows under Xvfb: the program opens a structure and its load
# log appears in a text window (no note); Edit > Find with a PROSITE pattern selects and
# colours the hits (the graphic window turns to the selection colours); Edit > Search For
# Prosite Patterns opens the "#PROSITE" list (its file equal to the golden list) and a click
# on one of its lines searches that pattern; the tool window's text button shows the layer's
# own file, and a click on one of its ATOM lines turns that line red and centres the view on
# the atom (the picture changes).
#
#   text_windows.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
DOC="$WORK/1ubi.pdb.gz"
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$DOC"
GOLDEN="$HERE/../fixtures/golden/find/1ubi_prosite.txt"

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
# A click on the list's second result ([ST]-x(2)-[DE]: Thr-Leu-Ser-Asp 55-58) searches it.
xdotool windowraise "$LIST"
click_in "$LIST" 120 25
gshot "$WORK/g2.png"
[ "$(changed_pixels "$WORK/g1.png" "$WORK/g2.png")" -gt 30 ] || fail "a click on the PROSITE list changed nothing"
[ "$(cyan_pixels "$WORK/g2.png")" -gt 50 ] || fail "the PROSITE list's pattern shows no hit"

# --- The layer's own file in a text window, and a click on one of its ATOM lines (the tool
# window, TOOL, was found by start_on).
xdotool windowraise "$TOOL"
click_in "$TOOL" 25 47
SOURCE=$(wait_window '/tempfile[0-9]+\.asc$') || fail "the layer's file did not open in a text window"
# The window is made smaller (it covers the graphic window); then it pages down to the
# file's ATOM records.
xdotool windowsize "$SOURCE" 420 300
resized() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$SOURCE")"
    [ "$WIDTH" = 420 ]
}
wait_for "the text window did not take the width it was given" resized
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

xdotool windowfocus --sync "$BAR"
xdotool key ctrl+q
expect_exit "Quit"
echo "PASS: load log, Find, PROSITE list and ATOM-line clicks in text windows"
