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
move_load_log 700

shot_view "$WORK/before.png"
R0=$(count_colour "$WORK/before.png" 'rgb(255,0,0)')
B0=$(convert "$WORK/before.png" -fuzz 3% -fill white +opaque black -fill black -opaque black -format '%[fx:int(mean*w*h+0.5)]' info:)

# Edit (the second title) > Scripts (row 9) > the first script of the folder (the submenu's
# second row); the script says in the log when it is done.
choose_row 1 9 2
wait_for "Edit > Scripts > colour.txt did not run the script" grep -q "^coloured$" "$LOG"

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
