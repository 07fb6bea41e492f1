#!/bin/bash
# End-to-end run of Display > Stereo View under Xvfb, looking at the screen: ubiquitin in
# mono, then stereo side by side (the factory kind): the molecule is drawn twice, once in each
# half of the view; the item again gives the mono picture back. Then the quad-buffered
# hardware kind is chosen in the stereo dialog (Prefs > Stereo Display...): Xvfb has no
# stereo visual, so after the monitor warning a note says so, the windows stay where they
# were and the pair is drawn side by side; the item again ends stereo.
#
#   display_stereo.sh PATH/TO/ormex
# STEREO_KEEP=FOLDER keeps the pictures there.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
start_on "$WORK/1ubi.pdb.gz"
move_load_log 700

# Pixels of the picture $1 that are not the background (the colour of its bottom-right
# corner) in the columns $2 (first) to $3 (last).
ink() {
    local bg w h
    bg=$(convert "$1" -format '%[pixel:p{w-1,h-1}]' info:)
    h=$(convert "$1" -format '%h' info:)
    convert "$1" -crop "$(($3 - $2 + 1))x${h}+$2+0" +repage -fill black -opaque "$bg" \
        -fill white +opaque black -format '%[fx:int(mean*w*h+0.5)]' info:
}
# The ink of the picture $1 in its left half, middle fifth and right half, as "L M R".
halves() {
    local w
    w=$(convert "$1" -format '%w' info:)
    echo "$(ink "$1" 0 $((w / 2 - 1))) $(ink "$1" $((w * 2 / 5)) $((w * 3 / 5 - 1))) $(ink "$1" $((w / 2)) $((w - 1)))"
}
# Side by side: both halves hold the molecule (within a factor 1.5 of each other), and the
# middle fifth of the window, where the mono picture has its centre, holds little of it.
expect_side_by_side() {
    local L M R
    read -r L M R <<< "$(halves "$1")"
    echo "$2: left $L, middle $M, right $R"
    [ "$L" -ge 1500 ] && [ "$R" -ge 1500 ] || fail "$2: the pair is not in both halves ($L, $R)"
    [ $((2 * L)) -le $((3 * R)) ] && [ $((2 * R)) -le $((3 * L)) ] ||
        fail "$2: the halves do not hold the same picture ($L, $R)"
    [ $((4 * M)) -le "$L" ] || fail "$2: the middle of the view is not empty ($M of $L)"
}

shot_view "$WORK/mono.png"
read -r L0 M0 R0 <<< "$(halves "$WORK/mono.png")"
echo "mono: left $L0, middle $M0, right $R0"
[ $((4 * M0)) -gt "$L0" ] || fail "the mono picture is not centred ($M0 in the middle)"

# Display (the seventh title) > Stereo View (row 5).
choose_row 6 5
expect_no_note "Stereo View"
shot_view "$WORK/side.png"
expect_side_by_side "$WORK/side.png" "side by side"
choose_row 6 5
shot_view "$WORK/mono_again.png"
[ "$(differ mono mono_again)" -le 50 ] || fail "stereo off did not give the mono picture back"

# Prefs (the ninth title) > Stereo Display... (row 24): "Hardware, quad-buffered", OK.
eval "$(xdotool getwindowgeometry --shell "$GRAPHIC")"
GEOMETRY="$X $Y $WIDTH $HEIGHT"
choose_row 8 24
DIALOG=$(wait_window '^Stereo Display$') || fail "the stereo dialog did not open"
wait_idle "$DIALOG"
# The radio button "Hardware, quad-buffered" (item 7), third of the kinds.
xdotool mousemove --window "$DIALOG" 22 121 click 1
xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
wait_idle "$DIALOG"
xdotool key Return
wait_gone '^Stereo Display$' "OK did not close the stereo dialog"

choose_row 6 5
NOTE=$(wait_window '^Note$') || fail "no warning before hardware stereo"
wait_idle "$NOTE"
xdotool windowfocus --sync "$NOTE" key Return
wait_gone_id "$NOTE"
NOTE=$(wait_window '^Note$') || fail "no note that the display has no hardware stereo"
wait_idle "$NOTE"
xdotool windowfocus --sync "$NOTE" key Return
wait_gone_id "$NOTE"
wait_idle
GRAPHIC=$(wait_window ' x [0-9]+ \)$') || fail "the graphic window is gone after the fallback"
find_palette
eval "$(xdotool getwindowgeometry --shell "$GRAPHIC")"
[ "$X $Y $WIDTH $HEIGHT" = "$GEOMETRY" ] ||
    fail "the graphic window did not come back to its place ($X $Y $WIDTH $HEIGHT, was $GEOMETRY)"
shot_view "$WORK/fallback.png"
expect_side_by_side "$WORK/fallback.png" "quad-buffered without stereo buffers"
choose_row 6 5
expect_no_note "Stereo View off"
shot_view "$WORK/mono_last.png"
[ "$(differ mono mono_last)" -le 50 ] || fail "stereo off after the fallback did not give the mono picture back"

if [ -n "${STEREO_KEEP:-}" ]; then cp "$WORK"/*.png "$STEREO_KEEP"/; fi
kill -0 "$PID" 2>/dev/null || fail "the program ended"
quit_without_saving
expect_exit "Quit"
echo "PASS: Display > Stereo View side by side, and the quad-buffered kind falls back to it on a display without stereo"
