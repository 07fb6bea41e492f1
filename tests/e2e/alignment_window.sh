#!/bin/bash
# End-to-end run of the alignment window under Xvfb, looking at the screen: two homologous
# cytochromes are opened and aligned (Fit > Iterative Magic Fit); Window > Alignment
# (Ctrl+L) shows both sequences; hovering over a residue blinks it in the 3D view; a click with
# Shift selects it and its column partner (marked in the window; Return later shows the selection alone in the 3D
# view); the blank key inserts a gap before
# it (the line shifts), Backspace takes the gap out again (the window is as before), the
# blank key inserts it once more; File > Save > Sequence Alignment (Gapped FASTA) writes
# the two sequences with that gap in the first; a click on the scroll bar's arrow scrolls the
# columns.
#
#   alignment_window.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"
source "$(dirname "$0")/fit_lib.bash"

private_install Default.prf recfiles.ini
open_aligned_cytochromes

# The 3D view as it is, the pointer left where it is (hovering).
shot_view() { shot_idle "$GRAPHIC" "$WORK/$1.png"; }
# Pixels of the sequence area (x 210 on, above the bottom strip) of an alignment screenshot
# that differ from its background (the pixel at 215, 5 on the blank first line): the letters.
letters() {
    local bg
    bg=$(convert "$WORK/$1.png" -format '%[pixel:p{215,5}]' info:)
    convert "$WORK/$1.png" -crop +210+0 +repage -gravity South -chop 0x16 -fill black \
        -opaque "$bg" -fill white +opaque black -format '%[fx:int(mean*w*h+0.5)]' info:
}
# Pixels that differ between two alignment screenshots, the bottom strip (the hover text)
# left out.
differ_lines() {
    convert "$WORK/$1.png" -gravity South -chop 0x16 "$WORK/$1.lines.png"
    convert "$WORK/$2.png" -gravity South -chop 0x16 "$WORK/$2.lines.png"
    changed_pixels "$WORK/$1.lines.png" "$WORK/$2.lines.png"
}

shot_align before
[ "$(letters before)" -gt 200 ] || fail "the alignment window shows no residues"
shot_view view_before

# The first sequence line (the reference) is the third line: tops 0, 11, 22. Hovering over
# a residue blinks it in the 3D view (the picture keeps changing while the pointer rests).
xdotool mousemove --window "$ALIGN" 265 27
xdotool mousemove --window "$ALIGN" 266 27
blinked() {
    import -window "$GRAPHIC" "$WORK/view_hover.png" 2>/dev/null && [ "$(differ view_before view_hover)" -gt 5 ]
}
wait_for "hovering over a residue did not blink it in the 3D view" blinked
# Shift: the selection is carried along the column to the other layer.
xdotool keydown shift click 1 keyup shift
shot_align clicked
[ "$(differ_lines before clicked)" -gt 20 ] || fail "the click did not mark the residue in the alignment window"
xdotool windowfocus --sync "$ALIGN" 2>/dev/null || true
xdotool key space
shot_align gap
[ "$(differ_lines clicked gap)" -gt 50 ] || fail "the blank key inserted no gap"
xdotool key BackSpace
shot_align nogap
[ "$(differ_lines clicked nogap)" -lt 20 ] || fail "Backspace did not take the gap out again"
xdotool key space
wait_idle
# Return shows the selection alone in the 3D view: the clicked residue is selected there.
shot_view view_all
xdotool key Return
shot_view view_selection
[ "$(differ view_all view_selection)" -gt 100 ] || fail "Return in the alignment window did not show the selection in the 3D view"

# File (the first title) > Save (row 15) > Sequence Alignment (amino acids; Gapped
# FASTA)... (row 8 of its submenu), found through the menus' windows: the File menu is as
# wide as its longest item, a recent file's path among them.
choose_row 0 15 8
answer_chooser "Save as" "aligned.fasta"
wait_file "$WORK/aligned.fasta" || fail "the alignment was not saved"
python3 - "$WORK/aligned.fasta" <<'EOF' || fail "the saved alignment is not the one shown"
import sys
records, name = {}, None
for line in open(sys.argv[1]):
    line = line.strip()
    if line.startswith('>'):
        name = line[1:]
        records[name] = ''
    elif name:
        records[name] += line
seqs = list(records.values())
assert len(seqs) == 2, records
assert len(seqs[0]) == len(seqs[1]), 'rows of different lengths'
# the first layer has a gap in column 6 (before the clicked residue of column 5 + 1 moved)
assert seqs[0][5] == '-', seqs[0][:12]
assert seqs[0].replace('-', '') and seqs[1].replace('-', '')
EOF

# A click on the horizontal scroll bar's right arrow (the bar fills the bottom strip from
# x 250 to the vertical bar's 15 pixels) scrolls the sequences one column to the left.
eval "$(xdotool getwindowgeometry --shell "$ALIGN")"
shot_align unscrolled
xdotool mousemove --window "$ALIGN" $((WIDTH - 15 - 4)) $((HEIGHT - 7)) click 1
shot_align scrolled
[ "$(differ_lines unscrolled scrolled)" -gt 50 ] || fail "a click on the scroll bar's arrow did not scroll the alignment"

# The fit moved a layer: Quit asks about it, answered Don't Save.
quit_without_saving
expect_exit "Quit"
echo "PASS: the alignment window shows both sequences; a click selects, the keys insert and remove a gap, the gapped FASTA holds it"
