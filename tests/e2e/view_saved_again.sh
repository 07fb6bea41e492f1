#!/bin/bash
# End-to-end run of the desktop program under Xvfb: a multi-model entry (the first three
# models of 1s40) opened, zoomed with the mouse wheel and saved as a project; the project
# opened in a new run shows the molecule at the size it was saved with, and saved again it
# gives the same view record and the same file.
#
#   view_saved_again.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
cp "$HERE/../fixtures/pdb/1s40_models1-3.pdb.gz" "$WORK/nmr.pdb.gz"
FIRST="$WORK/first.pdb"
SECOND="$WORK/second.pdb"

# The width in pixels of the drawn molecule in a screenshot of the graphic window.
molecule_width() {
    shot_idle "$GRAPHIC" "$WORK/shot.png"
    convert "$WORK/shot.png" -fuzz 8% -trim -format '%w' info: 2>/dev/null
}

# The choosers open in the program's working folder: the run's own.
cd "$WORK"
# The file holds three models: the models dialog asks how many to read (OK: all three).
launch "$WORK/nmr.pdb.gz"
MODELS=$(wait_window '^Models$') || fail "the models dialog did not appear"
xdotool windowfocus --sync "$MODELS" key Return
GRAPHIC=$(wait_window ' x [0-9]+ \)$') || fail "the graphic window did not appear"
dismiss_notes
find_palette
xdotool mousemove --window "$GRAPHIC" 200 200
FITTED=$(molecule_width)
xdotool click 4 click 4
ZOOMED=$(molecule_width)
[ "$ZOOMED" -gt "$FITTED" ] || fail "the wheel did not zoom in ($FITTED -> $ZOOMED pixels wide)"
save_project_and_quit "$FIRST"

start_on "$FIRST"
REOPENED=$(molecule_width)
[ $((REOPENED - ZOOMED)) -le 2 ] && [ $((ZOOMED - REOPENED)) -le 2 ] ||
    fail "the reopened project shows the molecule $REOPENED pixels wide, saved at $ZOOMED"
save_project_and_quit "$SECOND"

V1=$(grep -A1 '^ORMEXV default;' "$FIRST" | head -2 | tail -1)
V2=$(grep -A1 '^ORMEXV default;' "$SECOND" | head -2 | tail -1)
[ "$V1" = "$V2" ] || fail "the view record changed: '$V1' then '$V2'"
# The two saves differ only in the layer names' file paths, if at all.
cmp -s <(grep -v '^REMARK' "$FIRST") <(grep -v '^REMARK' "$SECOND") ||
    fail "the second save differs from the first: $(diff <(grep -v '^REMARK' "$FIRST") <(grep -v '^REMARK' "$SECOND") | head -4)"
echo "PASS: a zoomed multi-model project reopens at its saved size and saves the same again"
