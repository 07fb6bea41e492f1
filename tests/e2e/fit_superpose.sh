#!/bin/bash
# End-to-end run of the Fit menu under Xvfb: two homologous cytochromes opened with File >
# Open (Ctrl+O, the chooser answered by typing the name) lie apart in the graphic window;
# Fit > Magic Fit (Ctrl+M) aligns their sequences and superposes the second onto the first:
# the picture changes and the drawn molecules cover a smaller box (one fold on top of the
# other). Both layers are then saved as a project (Ctrl+Shift+S): the second layer carries
# its move matrix.
#
#   fit_superpose.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"
source "$(dirname "$0")/fit_lib.bash"

private_install Default.prf recfiles.ini
PROJECT="$WORK/project.pdb"

open_two_cytochromes
BEFORE=$(drawn_box "$WORK/before.png")

command_key "$GRAPHIC" ctrl+m
accept_layer_choice
wait_notes
expect_superposed "Magic Fit"

command_key "$GRAPHIC" ctrl+shift+s
answer_chooser "Save as" "$(basename "$PROJECT")"
wait_file "$PROJECT" || fail "Save > Project wrote nothing"
command_key "$GRAPHIC" ctrl+q
expect_exit "Quit"

# The second layer's move matrix (its second ORMEXT block) is not the identity.
MOVED=$(grep '^ORMEXT' "$PROJECT" | sed -n 6p | awk '{ print $1 }')
[ "$MOVED" != "1.0000000000" ] || fail "the second layer was not moved (ORMEXT $MOVED)"
echo "PASS: Magic Fit superposes the second cytochrome onto the first ($BEFORE -> $AFTER pixels)"
