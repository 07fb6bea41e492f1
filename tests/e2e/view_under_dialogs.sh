#!/bin/bash
# End-to-end run of the 3D view under the program's modal windows with a window manager
# that does not composite (openbox on Xvfb, as on a plain X session or a remote desktop):
# while the chooser of File > Open (Ctrl+O) is up, and while the question of File > Close
# (Ctrl+W, on a changed layer) is up, the view shows what it showed before everywhere but
# under the dialog: where the chooser first appeared before it was placed, and where each
# dialog was before the user moved it away (xdotool windowmove), there is no stale copy of
# it. Both are then cancelled.
#
#   view_under_dialogs.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
start_wm "$WORK" || exit 1
start_on "$WORK/1ubi.pdb.gz"
xdotool windowraise "$GRAPHIC"

root_shot() { shot_idle root "$WORK/$1.png"; }
# The 3D view's content on the screen.
read -r GX GY GW GH <<< "$(content_box "$GRAPHIC")"
echo "the 3D view is ${GW}x$GH+$GX+$GY"

# The pixels of the 3D view in the screenshot $1 that differ from those of the screenshot
# $2, less those under the dialog $3 (its frame included).
view_changed_outside() {
    local l t r b shot
    read -r l t r b <<< "$(frame_of "$3")"
    for shot in "$1" "$2"; do
        convert "$WORK/$shot.png" -crop "${GW}x$GH+$GX+$GY" +repage -fill black \
            -draw "rectangle $((l - GX)),$((t - GY)) $((r - 1 - GX)),$((b - 1 - GY))" \
            "$WORK/${shot}_view.png"
    done
    changed_pixels "$WORK/$1_view.png" "$WORK/$2_view.png"
}
# The dialog $1 (named $2), up over the view since the screenshot $3 was taken: the view
# shows that picture everywhere but under it, where the dialog opened and again once it
# was moved to (760, 560), towards the bottom right corner of the screen.
expect_no_copy() {
    local dialog=$1 what=$2 before=$3 d
    root_shot "${before}_open"
    d=$(view_changed_outside "${before}_open" "$before" "$dialog")
    echo "$what open: $d pixels of the view differ outside it"
    [ "$d" -le 20 ] || fail "$what left a copy of itself on the view where it first appeared ($d pixels)"
    move_window "$dialog" 760 560
    root_shot "${before}_moved"
    d=$(view_changed_outside "${before}_moved" "$before" "$dialog")
    echo "$what moved: $d pixels of the view differ outside it"
    [ "$d" -le 20 ] || fail "$what left a copy of itself on the view where it was before the move ($d pixels)"
}

# The command key $1 in the view opens the dialog titled $2 (named $3) over it, the
# picture $4 taken before: no copy of it where it opened nor after it moved; Escape
# cancels it.
dialog_leaves_no_copy() {
    local id
    root_shot "$4"
    command_key "$GRAPHIC" "$1"
    id=$(wait_window "$2") || fail "$1 showed no $3"
    expect_no_copy "$id" "$3" "$4"
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key Escape
    wait_gone_id "$id"
}

# 1. File > Open (Ctrl+O): the chooser.
dialog_leaves_no_copy ctrl+o '^Open$' "the chooser" view

# 2. A residue removed (the arrows centre on and select the sixth; Build > Remove Selected
# Residues), then File > Close (Ctrl+W): the question about the changed layer.
for _ in 1 2 3 4 5; do key_in_view Right; done
choose_row 3 12
dialog_leaves_no_copy ctrl+w '^Caution$' "the question" changed

keep_shots
quit_without_saving
expect_exit "Quit without saving"
echo "PASS: the view under a chooser and a question shows no stale copy of them"
