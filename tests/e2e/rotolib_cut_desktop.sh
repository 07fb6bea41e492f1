#!/bin/bash
# End-to-end run of the desktop program under Xvfb with its rotamer library cut in half (a
# private installation whose _stuff_/Rotolib.aa keeps the first half of the build's): every
# line read is good, but the residues of the lost half are missing. The start-up says the
# library is damaged in a note before any window of its own opens (not at the first
# placement of a lost residue, long after), and the program ends once the note is answered.
#
#   rotolib_cut_desktop.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

cp -r "$BIN/usrstuff" "$WORK/usrstuff"
rm -f "$WORK/usrstuff/Default.prf"
mkdir "$WORK/_stuff_"
for entry in "$BIN/_stuff_"/*; do
    [ "$(basename "$entry")" = Rotolib.aa ] || ln -s "$entry" "$WORK/_stuff_/"
done
head -c $(($(stat -c %s "$BIN/_stuff_/Rotolib.aa") / 2)) "$BIN/_stuff_/Rotolib.aa" \
    >"$WORK/_stuff_/Rotolib.aa"

launch
NOTE=$(wait_window '^Note$') || fail "no note said the rotamer library is damaged"
window_id ' x [0-9]+ \)$' >/dev/null && fail "a graphic window opened before the note"
xdotool windowfocus --sync "$NOTE" key Return
expect_exit "the note on the damaged library"
echo "PASS: a rotamer library cut in half is said damaged at the desktop's start-up"
