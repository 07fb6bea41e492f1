#!/bin/bash
# End-to-end run of a note whose message names a long path, looking at the screen: the
# program is started on a damaged gzip file in a folder about 600 characters deep, and its
# note ("PATH is a damaged or incomplete gzip file: it cannot be opened.", some 700
# characters) must show the whole message, wrapped: the note lies on the screen, its text
# stays inside the note (the path, one word of 600 characters for FLTK, is broken where it
# reaches the text's width instead of running out of the window) and it takes as many lines
# as the whole text needs (at least 4 pixels a character over the 388-pixel text width: a
# text cut at 255 characters, or a path left unbroken, takes far fewer).
#
#   long_message.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install
folder="$WORK"
while [ ${#folder} -lt 600 ]; do folder="$folder/structures-of-the-crystallography-lab"; done
mkdir -p "$folder"
file="$folder/damaged.pdb.gz"
# The gzip magic bytes and a header, then bytes that are no deflate stream.
printf '\037\213\010\000\000\000\000\000\000\003this is no deflate stream' > "$file"
message="$file is a damaged or incomplete gzip file: it cannot be opened."

start_wm "$WORK" || exit 1
launch "$file"
NOTE=$(wait_window '^Note$') || fail "no note said the file cannot be opened"
shot_idle "$NOTE" "$WORK/note.png"
keep_shots
expect_on_screen "$NOTE" "the note"

eval "$(xdotool getwindowgeometry --shell "$NOTE")"
echo "the note: ${WIDTH}x$HEIGHT for a message of ${#message} characters"
# The text's item: 16 pixels in from the sides, from 12 pixels below the top to the buttons
# (36 pixels above the bottom, 24 tall).
text_w=$((WIDTH - 32))
text_h=$((HEIGHT - 12 - 48))
[ "$text_h" -gt 0 ] || fail "the note (${WIDTH}x$HEIGHT) has no room for its text"
# Pixels of text (dark on the light grey of the note) as 1, the rest 0.
ink() { convert "$WORK/note.png" -crop "$1" +repage -colorspace Gray -threshold 50% -negate "${@:2}"; }
# No text in the right margin of the note: the words stay within the text's width.
margin=$(ink "14x${text_h}+$((WIDTH - 14))+12" -format '%[fx:int(mean*w*h+0.5)]' info:)
[ "$margin" -eq 0 ] || fail "the text runs out of its item into the note's right margin ($margin pixels)"
# The text's lines: runs of rows that hold text.
lines=$(ink "${text_w}x${text_h}+16+12" -scale "1x${text_h}!" -depth 8 txt:- |
    awk -F'[(),]' 'NR > 1 { on = ($3 + 0 > 0) } NR > 1 && on && !was { n++ } NR > 1 { was = on } END { print n + 0 }')
least=$(((${#message} * 4 + text_w - 1) / text_w))
echo "the text: $lines lines (the whole message needs $least at least)"
[ "$lines" -ge "$least" ] ||
    fail "the note shows $lines lines of text: the whole message (${#message} characters) needs $least at least"

xdotool windowfocus --sync "$NOTE" key Return
wait_gone '^Note$' "the note did not close"
end_program
echo "PASS: a note naming a path of 600 characters shows the whole message, wrapped within the note"
