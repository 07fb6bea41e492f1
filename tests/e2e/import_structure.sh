#!/bin/bash
# End-to-end run of File > Import under Xvfb, looking at the screen: the structure archive
# is a local server (tests/net/http_server.py) that serves ubiquitin; File > Import opens the
# Import window, the code 1ubi is typed and the structure button pressed (Return); the entry
# is downloaded into the download folder and opened as a layer in a new graphic window.
#
#   import_structure.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
mkdir -p "$WORK/replies"
zcat "$HERE/../fixtures/pdb/1ubi.pdb.gz" > "$WORK/replies/1ubi.pdb"
coproc SERVER { exec python3 "$HERE/../net/http_server.py" "$WORK/replies" "$WORK/requests.log"; }
SERVER_PID=$SERVER_PID
trap 'kill $SERVER_PID 2>/dev/null || true; cleanup' EXIT
read -r PORT <&"${SERVER[0]}"
[ -n "$PORT" ] || fail "the local archive did not start"
export ORMEX_kStructureArchiveBase="http://127.0.0.1:$PORT"

start_empty
# A start without a document offers the open chooser first: cancelled.
CHOOSER=$(wait_window '^Open$') || fail "no open chooser at a start without a document"
xdotool windowfocus --sync "$CHOOSER" 2>/dev/null || true
wait_idle "$CHOOSER"
xdotool key Escape
# The splash window waits for a key.
SPLASH=$(wait_window '^About Ormex$') || fail "no splash window after the chooser"
command_key "$SPLASH" space
wait_gone '^About Ormex$' "a key did not close the splash window"
shot_idle root "$WORK/before.png"
# File > Import... (row 6).
choose_row 0 6
IMPORT=$(wait_window '^Import$') || fail "the Import window did not appear"
shot_idle root "$WORK/dialog.png"
[ "$(differ before dialog)" -ge 1000 ] || fail "the Import window is not on the screen"
xdotool windowfocus --sync "$IMPORT" 2>/dev/null || true
xdotool type --delay 30 "1ubi"
wait_idle "$IMPORT"
xdotool key Return
GRAPHIC=$(wait_window ' x [0-9]+ \)$') || fail "no graphic window after the import"
wait_idle
grep -q "GET /pdb/files/1ubi.pdb" "$WORK/requests.log" || fail "the archive was not asked"
DOWNLOADED=$(find "$WORK" -path '*download*' -name 1ubi.pdb | head -n 1)
[ -n "$DOWNLOADED" ] || fail "the entry is not in the download folder"
cmp -s "$DOWNLOADED" "$WORK/replies/1ubi.pdb" || fail "the downloaded entry differs from the served one"
dismiss_notes
import -window "$GRAPHIC" "$WORK/view.png" 2>/dev/null || fail "no screenshot of the view"
COLOURS=$(convert "$WORK/view.png" -format '%k' info:)
[ "$COLOURS" -ge 4 ] || fail "the view shows no structure ($COLOURS colours)"
kill -0 "$PID" 2>/dev/null || fail "the program ended"
end_program
echo "PASS: File > Import of 1ubi from the local archive opened it as a layer"
