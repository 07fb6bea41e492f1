#!/bin/bash
# End-to-end run of the script modelling commands under Xvfb, looking at the screen:
# ubiquitin is opened; a script chosen from Edit > Scripts builds the molecular surface,
# keeps it in a surface variable, deletes it and puts it back, computes the Coulomb
# potential onto it and mutates two residues. The 3D view then shows the surface coloured by
# the potential (red and blue where it showed neither), and the script prints the new
# residue names.
#
#   script_modelling.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
mkdir -p "$WORK/scripts"
cat > "$WORK/scripts/modelling.txt" <<'SCRIPT'
please do
build in 0 molecular surface of quality 0;
$S[0] = surface of 0;
delete in 0 molecular surface;
surface of 0 = $S[0];
compute in 0 electrostatic potential using "coulomb" with "full" charges;
$k = select in 0 num 6 to 7;
mutate $k to "WA";
print on stdout;
print get seq of $k;
print "modelled";
thank you
SCRIPT
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"

start_on "$WORK/1ubi.pdb.gz"
move_load_log 700

# Pixels clearly red (r above g and b by 80) and clearly blue (b above r and g by 80).
reds() { count_where "$1" 'r-max(g,b) > 0.31 ? 1 : 0'; }
blues() { count_where "$1" 'b-max(r,g) > 0.31 ? 1 : 0'; }

shot_view "$WORK/before.png"
R0=$(reds "$WORK/before.png")
B0=$(blues "$WORK/before.png")

# Edit (title 1) > Scripts (row 9) > the first script of the folder (the submenu's second
# row); the script's last line reaches the log when it is done.
choose_row 1 9 2
wait_for "Edit > Scripts > modelling.txt did not run the script" grep -q "^modelled$" "$LOG"
grep -q "^WA$" "$LOG" || fail "the residues were not mutated to W and A"

shot_view "$WORK/after.png"
R1=$(reds "$WORK/after.png")
B1=$(blues "$WORK/after.png")
echo "red $R0 -> $R1, blue $B0 -> $B1"
[ "$R1" -ge $((R0 + 2000)) ] || fail "no surface coloured red by the potential ($R0 -> $R1 pixels)"
[ "$B1" -ge $((B0 + 2000)) ] || fail "no surface coloured blue by the potential ($B0 -> $B1 pixels)"
if grep -q "Error:" "$LOG"; then fail "a script error was shown"; fi

quit_without_saving
expect_exit "Quit"
echo "ok"
