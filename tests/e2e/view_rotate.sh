#!/bin/bash
# End-to-end run of the 3D view under Xvfb: the program opens a real entry given on the
# command line, the graphic window shows the molecule (a screenshot with many colours, not
# a blank window), and a drag with the left button (the rotation tool) turns it: the next
# screenshot differs.
#
#   view_rotate.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
DOC="$WORK/1ubi.pdb.gz"
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$DOC"

start_on --log 1 "$DOC"

# Number of distinct colours of a screenshot of the graphic window.
shot() {
    import -window "$GRAPHIC" "$1" 2>/dev/null || fail "no screenshot"
    identify -format '%k' "$1"
}

COLOURS=$(shot "$WORK/before.png")
# The background and at least the element colours of carbon, nitrogen and oxygen.
[ "$COLOURS" -ge 4 ] || fail "the graphic window shows no molecule ($COLOURS colours)"

# Rotate: a left-button drag across the window.
drag_across_view
kill -0 "$PID" 2>/dev/null || fail "the program ended during the drag"

shot "$WORK/after.png" > /dev/null
DIFF=$(changed_pixels "$WORK/before.png" "$WORK/after.png")
[ "$DIFF" -ge 200 ] || fail "the picture did not change after the drag ($DIFF pixels)"

end_program
echo "PASS: the entry is drawn and a drag turns it"
