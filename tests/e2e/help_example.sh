#!/bin/bash
# End-to-end run of the script help's example under Xvfb, as a new user takes it from the
# help: the example entry (1ubi) is opened, the EXAMPLE script is copied as it stands from the
# installed help text into the scripts folder and chosen from Edit > Scripts; the 3D view
# then shows ribbons with red helices and yellow strands, and the only alert is the script's
# last one: the example works offline on the entry already open.
#
#   help_example.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install
mkdir -p "$WORK/scripts"
# The script of the EXAMPLE section: from its "please do" to the blank line after it.
awk '/^EXAMPLE$/ { e = 1 } e && /^  please do$/ { n = 1 } n && /^$/ { exit } n { sub(/^ +/, ""); print }' \
    "$BIN/_stuff_/ScriptingLanguage.hlp" > "$WORK/scripts/example.txt"
grep -q '^thank you$' "$WORK/scripts/example.txt" || fail "no example script in the help text"
cp "$BIN/examples/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"

start_on "$WORK/1ubi.pdb.gz"
move_load_log 700
shot_view "$WORK/before.png"

# Edit (the second title) > Scripts (row 9) > the first script of the folder (row 2).
# The script's end says "Thank you for using ormex." in a note (an error would have said
# more before it): OK closes it, and no other note follows.
choose_row 1 9 2
answer_alert '^Note$' Return "the script did not say that it ended"
expect_no_note "the example script"
shot_view "$WORK/after.png"

yellow() { count_where "$1" 'r>0.3&&g>0.3&&b<0.5*min(r,g)'; }
# (Before the script, the red is that of the oxygen atoms.)
RED0=$(count_hue "$WORK/before.png" red)
RED=$(count_hue "$WORK/after.png" red)
YELLOW=$(yellow "$WORK/after.png")
echo "red $RED0 -> $RED, yellow $YELLOW pixels"
[ "$RED" -ge $((RED0 + 3000)) ] || fail "no red helix ribbon ($RED0 -> $RED pixels)"
[ "$YELLOW" -ge 3000 ] || fail "no yellow strand ribbons ($YELLOW pixels)"
kill -0 "$PID" 2>/dev/null || fail "the program ended"

end_program
echo "PASS: the help's example script runs from Edit > Scripts on the example entry: red helices, yellow strands"
