#!/bin/bash
# End-to-end run of the script display commands under Xvfb, looking at the screen:
# haemoglobin is opened; a script chosen from Edit > Scripts colours chain A red and hides
# chain D, and the 3D view shows the red chain and fewer drawn pixels of the rest.
#
#   script_colour.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install
mkdir -p "$WORK/scripts"
cat > "$WORK/scripts/colour.txt" <<'SCRIPT'
please do
color res, side of chain "A" in red;
hide in 0 res, side, ribbon of chain "D";
print on stdout;
print "coloured";
thank you
SCRIPT
cp "$HERE/../fixtures/pdb/2hhb.pdb.gz" "$WORK/2hhb.pdb.gz"

start_on "$WORK/2hhb.pdb.gz"
wait_notes
LOGWIN=$(wait_window '/inputlog[0-9]+\.txt$') || true
[ -n "$LOGWIN" ] && xdotool windowmove "$LOGWIN" 1200 700 2>/dev/null || true
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$BAR")"

shot_view "$WORK/before.png"
R0=$(count_colour "$WORK/before.png" 'rgb(255,0,0)')
B0=$(convert "$WORK/before.png" -fuzz 3% -fill white +opaque black -fill black -opaque black -format '%[fx:int(mean*w*h+0.5)]' info:)

wait_log() {
    for _ in $(seq 1 50); do
        grep -q "$1" "$LOG" && return 0
        sleep 0.1
    done
    return 1
}
# Edit (row 8: Scripts) > the first script of the folder; tried again when the script's
# line does not reach the log (menus open slowly in a slow build).
ran=0
for _try in 1 2 3; do
    xdotool mousemove $((X + 60)) $((Y + 14)) click 1
    sleep 1
    xdotool mousemove $((X + 100)) $((Y + 39 + 21 * 8))
    sleep 1
    xdotool mousemove $((X + 540)) $((Y + 39 + 21 * 9)) click 1
    if wait_log "^coloured$"; then ran=1; break; fi
    xdotool key Escape
    sleep 0.5
done
[ "$ran" = 1 ] || fail "Edit > Scripts > colour.txt did not run the script"
sleep 1

shot_view "$WORK/after.png"
R1=$(count_colour "$WORK/after.png" 'rgb(255,0,0)')
B1=$(convert "$WORK/after.png" -fuzz 3% -fill white +opaque black -fill black -opaque black -format '%[fx:int(mean*w*h+0.5)]' info:)
echo "red $R0 -> $R1, drawn $B0 -> $B1"
[ "$R1" -ge $((R0 + 300)) ] || fail "chain A is not red ($R0 -> $R1 pixels)"
[ "$B1" -lt "$B0" ] || fail "hiding chain D drew no fewer pixels ($B0 -> $B1)"
if grep -q "Error:" "$LOG"; then fail "a script error was shown"; fi

quit_without_saving
expect_exit "Quit"
echo "ok"
