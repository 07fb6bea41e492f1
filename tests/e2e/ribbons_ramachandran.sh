#!/bin/bash
# End-to-end run of ribbons and the Ramachandran plot under Xvfb, looking at the screen:
#  1. With the loading preference "ribbons", ubiquitin opens as solid ribbons (a shaded,
#     many-coloured picture); Window > Ramachandran Plot (Ctrl+R) opens the plot with its
#     white frame and the yellow outline of a core region; the layer is saved (Ctrl+S).
#  2. With the factory preferences the saved file opens as ribbons again: the same picture.
#  3. A file with every residue selected shows the residues' crosses in the plot; a drag of
#     one cross turns the backbone (the 3D view changes) and Edit > Undo (Ctrl+Z) turns it
#     back (the view returns close to where it was): the layer saved after the undo holds
#     every atom where the layer saved before the drag has it, to the last digit (the undo
#     used to leave the dragged residue's carbonyl oxygen 0.2 A away).
#
#   ribbons_ramachandran.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install recfiles.ini
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
cp "$HERE/../fixtures/pdb/1ubi_ribbons_selected.pdb.gz" "$WORK/selected.pdb.gz"
FACTORY="$WORK/factory.prf"
factory_prefs
cp "$WORK/usrstuff/Default.prf" "$FACTORY"

# The preferences with the loading display $1 (the sixth line after the 2.3 header).
use_display() {
    awk -v d="$1" '/^ORMEX2.3 Preferences/ { n = NR } { if (n && NR == n + 6) print d; else print }' \
        "$FACTORY" > "$WORK/usrstuff/Default.prf"
}


# Sends a command key to a window.
command_key() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    wait_idle
    xdotool key "$2"
}

shot() { shot_idle "$1" "$2"; }
# Share of the picture that is not the background (the colour of its bottom-right corner),
# in percent.
coverage() {
    local bg
    bg=$(convert "$1" -format '%[pixel:p{w-3,h-3}]' info:)
    convert "$1" -fuzz 3% -fill black -opaque "$bg" -fill white +opaque black -format '%[fx:int(100*mean+0.5)]' info:
}
colours() { identify -format '%k' "$1"; }
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }
# (Quit asks about a changed layer: answered Don't Save.)
quit_program() {
    quit_without_saving
    expect_exit "$1"
}

# ---------------------------------------------------------------- 1. ribbons on loading
use_display 3
start_on "$WORK/1ubi.pdb.gz"
shot "$GRAPHIC" "$WORK/ribbons.png"
[ "$(colours "$WORK/ribbons.png")" -ge 20 ] || fail "no shaded ribbons ($(colours "$WORK/ribbons.png") colours)"
[ "$(coverage "$WORK/ribbons.png")" -ge 5 ] || fail "the ribbons cover almost nothing"

command_key "$GRAPHIC" ctrl+r
PLOT=$(wait_window '^Ramachandran Plot$') || fail "Window > Ramachandran Plot opened no window"
shot "$PLOT" "$WORK/plot1.png"
# 300 x 300: the frame runs from (40, 40) to (260, 260); zone 2's vertex (-100, -50) of a
# core region lies at (88, 180).
[ "$(pixel "$WORK/plot1.png" 200 260)" = "255,255,255" ] || fail "no frame in the plot ($(pixel "$WORK/plot1.png" 200 260))"
[ "$(pixel "$WORK/plot1.png" 88 180)" = "255,255,0" ] || fail "no core region outline ($(pixel "$WORK/plot1.png" 88 180))"

command_key "$GRAPHIC" ctrl+s
answer_chooser "Save as" "saved.pdb"
wait_file "$WORK/saved.pdb" || fail "the layer was not saved"
quit_program "the first run"

# ---------------------------------------------------------------- 2. kept through saving
use_display 2
start_on "$WORK/saved.pdb"
shot "$GRAPHIC" "$WORK/reopened.png"
[ "$(coverage "$WORK/reopened.png")" -ge 5 ] || fail "the reopened file shows no ribbons"
DIFF=$(changed_pixels "$WORK/ribbons.png" "$WORK/reopened.png")
TOTAL=$(identify -format '%[fx:w*h]' "$WORK/ribbons.png")
[ "$DIFF" -le $((TOTAL / 100)) ] || fail "the reopened file looks different ($DIFF pixels)"
quit_program "the second run"

# ---------------------------------------------------------------- 3. drag and undo
start_on "$WORK/selected.pdb.gz"
command_key "$GRAPHIC" ctrl+r
PLOT=$(wait_window '^Ramachandran Plot$') || fail "no Ramachandran window in the third run"
shot "$PLOT" "$WORK/plot3.png"
convert "$WORK/plot3.png" "$WORK/plot3.ppm"
# The centre of a white cross (a residue's mark) inside the frame, away from the midlines.
CROSS=$(python3 - "$WORK/plot3.ppm" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
parts = data.split(maxsplit=4)
w, h = int(parts[1]), int(parts[2])
px = parts[4]
def white(x, y):
    i = 3 * (y * w + x)
    return px[i] > 200 and px[i + 1] > 200 and px[i + 2] > 200
for y in range(60, 240):
    for x in range(60, 240):
        if abs(x - 150) < 4 or abs(y - 150) < 4:
            continue
        if all(white(x + dx, y + dy) for dx, dy in ((0, 0), (1, 0), (-1, 0), (0, 1), (0, -1))) and \
           not any(white(x + dx, y + dy) for dx, dy in ((1, 1), (-1, -1), (1, -1), (-1, 1))):
            print(x, y)
            sys.exit(0)
sys.exit(1)
EOF
) || fail "no residue marks in the plot"
read -r CX CY <<< "$CROSS"

# The layer as it is before the drag, saved.
command_key "$GRAPHIC" ctrl+s
answer_chooser "Save as" "before_drag.pdb"
wait_file "$WORK/before_drag.pdb" || fail "the layer was not saved before the drag"
shot "$GRAPHIC" "$WORK/before.png"
# The cross dragged 30 pixels down and right: the backbone turns in the 3D view.
drag_in "$PLOT" "$CX" "$CY" $((CX + 30)) $((CY + 30)) "$GRAPHIC"
kill -0 "$PID" 2>/dev/null || fail "the program ended during the drag in the plot"
shot "$GRAPHIC" "$WORK/after.png"
MOVED=$(changed_pixels "$WORK/before.png" "$WORK/after.png")
[ "$MOVED" -ge 200 ] || fail "the drag did not turn the backbone ($MOVED pixels changed)"

command_key "$GRAPHIC" ctrl+z
shot "$GRAPHIC" "$WORK/undone.png"
BACK=$(changed_pixels "$WORK/before.png" "$WORK/undone.png")
[ "$BACK" -le $((MOVED / 4)) ] || fail "Undo did not turn it back ($BACK pixels differ, $MOVED after the drag)"
# The layer after the undo, saved: every atom where it was (the atom lines up to the
# coordinates' last column).
command_key "$GRAPHIC" ctrl+s
answer_chooser "Save as" "undone.pdb"
wait_file "$WORK/undone.pdb" || fail "the layer was not saved after the undo"
atoms() { grep -E '^(ATOM  |HETATM)' "$1" | cut -c 1-54; }
[ "$(atoms "$WORK/before_drag.pdb" | wc -l)" -ge 600 ] || fail "the saved layer holds no atoms"
if ! diff <(atoms "$WORK/before_drag.pdb") <(atoms "$WORK/undone.pdb") > "$WORK/atoms.diff"; then
    head -6 "$WORK/atoms.diff" >&2
    fail "after Undo $(grep -c '^>' "$WORK/atoms.diff") atoms are not where they were before the drag"
fi
quit_program "the third run"
echo "PASS: ribbons on loading and after reopening, the plot, its drag and an undo that puts every atom back"
