#!/bin/bash
# End-to-end run of a long ligand superposition under Xvfb: two chains of 200 carbons (the
# second turned and shifted) are fitted with Fit > Fit Molecules (from selection); every
# bonded triplet of one pairs with every triplet of the other, so the search runs long
# enough to show the progress window "Completion". Esc stops it: the "#MATCHHET" list of what
# was found opens at once and the program goes on.
#
#   ligand_search_cancel.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"
source "$(dirname "$0")/fit_lib.bash"

private_install recfiles.ini

# A zigzag chain of 200 carbons with bonds of 1.5 A, named " C" and two base-36 digits; $1 1
# turns it by 90 degrees about z and shifts it.
chain_pdb() {
    awk -v turn="$1" 'BEGIN {
        digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
        for (i = 0; i < 200; i++) {
            x = 1.25 * i; y = (i % 2) * 0.83; z = 0.4 * sin(i / 7)
            if (turn) { t = x; x = -y + 10; y = t - 120 }
            name = "C" substr(digits, int(i / 36) + 1, 1) substr(digits, i % 36 + 1, 1)
            printf "HETATM%5d  %-3s CHN A   1    %8.3f%8.3f%8.3f  1.00 20.00           C\n", i + 1, name, x, y, z
        }
        for (i = 1; i < 200; i++) printf "CONECT%5d%5d\n", i, i + 1
        print "END"
    }'
}
chain_pdb 0 > "$WORK/chain.pdb"
chain_pdb 1 > "$WORK/turned.pdb"
start_on "$WORK/chain.pdb" "$WORK/turned.pdb"
select_all_marked

choose_fit 9
accept_layer_choice
PROGRESS=$(wait_window '^Completion$') || fail "no progress window during the long search"
xdotool windowfocus --sync "$PROGRESS" 2>/dev/null || true
xdotool key Escape
STOPPED=$(date +%s)
LIST=$(wait_window '/match[0-9]+\.txt$') || fail "no #MATCHHET list after Esc"
ELAPSED=$(($(date +%s) - STOPPED))
[ "$ELAPSED" -le 10 ] || fail "the list opened $ELAPSED s after Esc"
kill -0 "$PID" 2>/dev/null || fail "the program ended after Esc"
wait_gone '^Completion$' "the progress window stayed open"

# The superposition moved a layer: Quit asks about it, answered Don't Save.
quit_without_saving
wait_notes
expect_exit "Quit"
echo "PASS: Esc stops a long ligand superposition and lists what was found (after $ELAPSED s)"
