#!/bin/bash
# End-to-end run of residue labels over solid atoms under Xvfb: ubiquitin drawn with
# Display > Render in Solid 3D (sticks, no ribbon), Phe 4 labelled from the control panel's
# "labl" column, at 9 points (the preference) and then at 14 (typed into Prefs > Labels...).
# Each time the label shows whole: as many pixels of the label colour (magenta, which no
# atom has) as the glyphs of "PHE4" in the font of that size have set, none hidden by the
# sticks of the residue drawn around it, and each of them bordered by the background colour
# or by the text itself (the one-pixel outline), never by a stick.
#
#   labels_solid.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install recfiles.ini
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
factory_prefs
# The label size (9 points) and the label colour (1, 0, 1): lines 58 and 61 to 63 after the
# 1.3 header.
set_pref 1.3 58 9
set_pref 1.3 61 1.000
set_pref 1.3 62 0.000
set_pref 1.3 63 1.000

start_wm "$WORK" || exit 1
start_on "$WORK/1ubi.pdb.gz"
move_load_log 800
# Display > Render in Solid 3D (Ctrl+3).
command_key "$GRAPHIC" ctrl+3
wait_idle
# Window > Control Panel (Ctrl+,).
command_key "$GRAPHIC" ctrl+comma
PANEL=$(wait_window '^Control Panel$') || fail "Window > Control Panel opened no window"
xdotool windowraise "$PANEL"
wait_idle

shot() { shot_idle "$1" "$WORK/$2.png"; }
shot "$GRAPHIC" solid
# The "labl" column of Phe 4 (row 3 of the list).
click_in "$PANEL" 115 130
shot "$GRAPHIC" labelled9

# Checks the label in the picture $1 against the solid view without it and the glyphs of
# "PHE4" in the font file $2 (src/platform/fonts); prints what it found.
FONTS="$HERE/../../src/platform/fonts"
check_label() {
    convert "$WORK/solid.png" "$WORK/solid.ppm"
    convert "$WORK/$1.png" "$WORK/$1.ppm"
    python3 - "$WORK/solid.ppm" "$WORK/$1.ppm" "$FONTS/$2" PHE4 <<'PY'
import re, sys

def ppm(path):
    data = open(path, "rb").read()
    parts = data.split(maxsplit=4)
    return int(parts[1]), int(parts[2]), parts[4]

w, h, before = ppm(sys.argv[1])
w2, h2, after = ppm(sys.argv[2])
if (w, h) != (w2, h2):
    sys.exit("the view changed size")
# The pixels the glyphs of the text set in the font's bitmaps (b<code>: rows of bytes).
source = open(sys.argv[3]).read()
bitmaps = {int(k): v for k, v in re.findall(r"const u8 b(\d+)\[\] = \{([^}]*)\}", source)}
expected = sum(bin(int(b, 16)).count("1") for ch in sys.argv[4]
               for b in bitmaps[ord(ch)].replace("\n", " ").replace(",", " ").split())
at = lambda px, x, y: tuple(px[3 * (y * w + x):3 * (y * w + x) + 3])
label = (255, 0, 255)
background = at(before, 5, 5)
if any(at(before, x, y) == label for y in range(h) for x in range(w)):
    sys.exit("the label colour is in the view before the label")
glyph = {(x, y) for y in range(h) for x in range(w) if at(after, x, y) == label}
bare = 0
for (x, y) in glyph:
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            n = (x + dx, y + dy)
            if n not in glyph and 0 <= n[0] < w and 0 <= n[1] < h and at(after, *n) != background:
                bare += 1
print(f"{len(glyph)} label pixels of {expected}, {bare} neighbours neither text nor background")
if len(glyph) != expected:
    sys.exit(f"the label shows {len(glyph)} of the {expected} pixels of its glyphs")
if bare:
    sys.exit(f"{bare} pixels around the label are neither its text nor the background")
PY
}
check_label labelled9 fonts_font13.cpp || fail "the 9-point label is not whole and outlined"

# Prefs > Labels... (row 9): the label size field, focused and selected, takes 14.
choose_row 8 9
DIALOG=$(wait_window '^Labels$') || fail "Prefs > Labels... did not open its dialog"
xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
wait_idle "$DIALOG"
xdotool type --delay 120 14
xdotool key Return
wait_gone '^Labels$' "OK did not close the labels dialog"
shot "$GRAPHIC" labelled14
check_label labelled14 fonts_font20.cpp || fail "the 14-point label is not whole and outlined"
expect_no_note "the labels"

keep_shots
end_program
echo "PASS: residue labels over solid sticks show whole, outlined in the background colour"
