#!/bin/bash
# End-to-end run of the question about changed layers under Xvfb, on ubiquitin with one
# residue removed (Build > Remove Selected Residues): File > Close (Ctrl+W) asks "Save /
# Don't Save / Cancel" and Escape keeps the layer on screen; Quit (Ctrl+Q) asks and Cancel
# ("c") keeps the program running; a quit signal asks nothing, ends the program with status
# 0 within 2 seconds and keeps the changed layer in the recovered folder. A second run
# saves the layer from the question ("s") and then quits without a question; a third one
# quits with Don't Save ("d") and keeps nothing. A plain open and quit asks nothing.
#
#   unsaved_layers.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
cp "$HERE/../../data/examples/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"

# Waits for the question; prints its window.
question() {
    local id
    id=$(wait_window '^Caution$') || fail "no question after $1"
    echo "$id"
}

# The question $1 (an id) has closed and the program is at rest: no other question is up
# ($2: after what).
answered() {
    wait_gone_id "$1"
    wait_idle
    no_question "$2"
}

# No question is up ($1: after what).
no_question() {
    if xdotool search --onlyvisible --name '^Caution$' > /dev/null 2>&1; then
        fail "a question is up after $1"
    fi
}

# ---------------------------------------------------------------- 0. nothing changed
start_on "$WORK/1ubi.pdb.gz"
command_key "$GRAPHIC" ctrl+q
expect_exit "Quit with nothing changed"
[ ! -e "$WORK/recovered" ] || fail "an unchanged layer was kept"

# ---------------------------------------------------------------- 1. cancel, signal
start_on_changed_ubiquitin
shot_view "$WORK/before.png"
command_key "$GRAPHIC" ctrl+w
Q=$(question "File > Close")
import -window "$Q" "$WORK/question.png" 2>/dev/null || true
xdotool windowfocus --sync "$Q" key Escape
answered "$Q" "Escape"
shot_view "$WORK/after_escape.png"
[ "$(differ before after_escape)" -le 10 ] || fail "Escape did not keep the layer in the view"
kill -0 "$PID" || fail "the program ended after Escape"

command_key "$GRAPHIC" ctrl+q
Q=$(question "Quit")
xdotool windowfocus --sync "$Q" key c
answered "$Q" "Cancel"
kill -0 "$PID" || fail "Cancel did not keep the program running"

# A quit signal: no question, the program ends at once and keeps the changed layer.
term_ends_at_once "SIGTERM"
expect_kept_ubiquitin "$WORK"
rm -rf "$WORK/recovered"

# ---------------------------------------------------------------- 2. save from the question
start_on_changed_ubiquitin
command_key "$GRAPHIC" ctrl+w
Q=$(question "File > Close")
xdotool windowfocus --sync "$Q" key s
answer_chooser "Save as" "$WORK/kept.pdb"
wait_file "$WORK/kept.pdb" || fail "Save wrote nothing"
answered "$Q" "Save"
N=$(grep '^ATOM' "$WORK/kept.pdb" | cut -c18-27 | sort -u | wc -l)
[ "$N" -eq 75 ] || fail "the saved layer has $N residues, not 75"
# The last layer closed: the 3D view goes with it.
for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name ' x [0-9]+ \)$' 2>/dev/null | grep -qx "$GRAPHIC" || break
    sleep 0.1
done
xdotool search --onlyvisible --name ' x [0-9]+ \)$' 2>/dev/null | grep -qx "$GRAPHIC" &&
    fail "the saved layer was not closed"
GRAPHIC=$BAR
command_key "$GRAPHIC" ctrl+q
expect_exit "Quit after saving"

# ---------------------------------------------------------------- 3. don't save
start_on_changed_ubiquitin
command_key "$GRAPHIC" ctrl+q
Q=$(question "Quit")
xdotool windowfocus --sync "$Q" key d
expect_exit "Don't Save"
[ ! -e "$WORK/recovered" ] || fail "Don't Save kept a copy"
echo "ok"
