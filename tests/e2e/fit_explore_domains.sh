#!/bin/bash
# End-to-end run of Fit > Explore Domain Alternate Fits under Xvfb: two cytochromes opened
# with File > Open lie apart; the search by secondary-structure vectors (the layers accepted
# in the "SelectTwoLayers" window, every residue) opens its "#MATCH" list in a text window,
# whose best line is applied as it opens: the second cytochrome lies on the first. Fit >
# UnFit Current Layer puts it back apart; a click on the list's first solution superposes it
# again.
#
#   fit_explore_domains.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"
source "$(dirname "$0")/fit_lib.bash"

private_install Default.prf recfiles.ini
EXPLORE_DOMAINS=8
UNFIT=17

open_two_cytochromes
BEFORE=$(drawn_box "$WORK/before.png")

choose_fit $EXPLORE_DOMAINS
accept_layer_choice SelectTwoLayers
QUESTION=$(wait_window '^(Question|Caution)$') || fail "the question on the selected residues was not asked"
xdotool windowfocus --sync "$QUESTION" 2>/dev/null || true
# Escape: the question's safe answer, no (every residue takes part).
xdotool key Escape
LIST=$(wait_window '/match\.txt$') || fail "no #MATCH list opened after the search"
move_window "$LIST" 1100 650
expect_no_note "the search"
expect_superposed "the search (its best line applied)"
FIRST=$AFTER

xdotool windowfocus --sync "$GRAPHIC" 2>/dev/null || true
choose_fit $UNFIT
APART=$(drawn_box "$WORK/apart.png")
[ "$APART" -gt $((FIRST * 11 / 10)) ] ||
    fail "UnFit did not put the second cytochrome back apart ($FIRST -> $APART)"

# The first solution: the second text line of the list, 10 pixels a line.
click_in "$LIST" 150 15
expect_superposed "a click on the list's first solution"
kill -0 "$PID" 2>/dev/null || fail "the program ended after the click on the list"

quit_without_saving
expect_exit "Quit"
echo "PASS: the vector search lists its solutions ($BEFORE -> $FIRST pixels), UnFit parts the layers ($APART), a click on a line superposes them again ($AFTER)"
