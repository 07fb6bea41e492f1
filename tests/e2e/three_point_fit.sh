#!/bin/bash
# End-to-end run of the three-point fit tool under Xvfb, looking at the screen: two layers
# hold the same V of bonded atoms, the second turned upside down and shifted to the
# right. The fit tool of the palette is chosen, the three atom pairs are picked alternately
# (first in the static V, then in the V to move, found on the screen as the corners and the
# apex of each V's drawing); after the sixth pick the moving V lies on the static one: the
# right half of the view is empty and the left half looks as before.
#
#   three_point_fit.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install recfiles.ini

# Two arms of four bonds of 1.5 A meeting at the apex B: A (first atom), B (fifth), C (last).
# The static V has its apex up in model y; the moved V is turned by 180 degrees about x (apex
# down) and shifted by 14 A in x and 4.8 A in y.
v_pdb() {
    awk -v x0="$1" -v y0="$2" -v flip="$3" 'BEGIN {
        for (i = 0; i < 9; i++) {
            x = 0.9 * i; y = (i <= 4 ? 1.2 * i : 1.2 * (8 - i))
            if (flip) y = -y
            printf "HETATM%5d  C%-2d TRI A   1    %8.3f%8.3f%8.3f  1.00 20.00           C\n", i + 1, i + 1, x + x0, y + y0, 0
        }
        for (i = 1; i < 9; i++) printf "CONECT%5d%5d\n", i, i + 1
        print "END"
    }'
}
v_pdb 0 0 0 > "$WORK/still.pdb"
v_pdb 14 4.8 1 > "$WORK/moving.pdb"
start_on "$WORK/still.pdb" "$WORK/moving.pdb"
for log in 1 2; do
    id=$(window_id "/inputlog$log\.txt\$") || continue
    move_window "$id" 1100 800
done
# The palette's centre button fits the view to both layers.
click_in "$TOOL" 19 19

eval "$(xdotool getwindowgeometry --shell "$GRAPHIC")"
GW=$WIDTH
GH=$HEIGHT
shot() {
    xdotool mousemove 5 1000 2>/dev/null || true
    shot_idle "$GRAPHIC" "$WORK/$1.png"
}
# The box "LEFT TOP RIGHT BOTTOM" (window pixels) of what is drawn in the half $2 (left or
# right) of the screenshot $1; empty when nothing is drawn there.
half_box() {
    local x0=0
    [ "$2" = right ] && x0=$((GW / 2))
    local bg
    bg=$(convert "$WORK/$1.png" -format '%[pixel:p{2,2}]' info:)
    convert "$WORK/$1.png" -crop "$((GW / 2))x$((GH - 20))+$x0+10" +repage -fuzz 10% \
        -fill black -opaque "$bg" -fill white +opaque black -trim -format '%w %h %X %Y' info: \
        2>/dev/null | tr -d '+' | awk -v x0="$x0" '$1 > 2 { print x0 + $3, 10 + $4, x0 + $3 + $1 - 1, 10 + $4 + $2 - 1 }'
}
# Whether something is drawn within 2 pixels of the point ($2, $3) of the screenshot $1.
drawn_near() {
    local bg
    bg=$(convert "$WORK/$1.png" -format '%[pixel:p{2,2}]' info:)
    convert "$WORK/$1.png" -crop "5x5+$(($2 - 2))+$(($3 - 2))" +repage -fuzz 10% \
        -fill black -opaque "$bg" -fill white +opaque black -format '%[fx:mean>0?1:0]' info:
}
# The three atoms of the V in a half: "AX AY BX BY CX CY", A and C its ends, B its apex.
v_atoms() {
    read -r L T R B <<< "$(half_box "$1" "$2")"
    [ -n "${B:-}" ] || fail "nothing drawn in the $2 half of $1"
    local mid=$(((L + R) / 2))
    if [ "$(drawn_near "$1" "$mid" "$T")" = 1 ]; then
        echo "$L $B $mid $T $R $B" # apex at the top of the box
    else
        echo "$L $T $mid $B $R $T"
    fi
}
pick() { click_in "$GRAPHIC" "$1" "$2"; }

shot before
read -r SAX SAY SBX SBY SCX SCY <<< "$(v_atoms before left)"
read -r MAX MAY MBX MBY MCX MCY <<< "$(v_atoms before right)"
# The static V has its apex on the side opposite to the moving one's.
[ $(( (SBY - SAY) * (MBY - MAY) )) -lt 0 ] || fail "the two V's are not drawn upside down to each other"

# The fit tool: the seventh pick tool of the palette.
click_in "$TOOL" $((160 + 32 * 6)) 19
pick "$SAX" "$SAY"
pick "$MAX" "$MAY"
pick "$SBX" "$SBY"
pick "$MBX" "$MBY"
pick "$SCX" "$SCY"
pick "$MCX" "$MCY"
kill -0 "$PID" 2>/dev/null || fail "the program ended during the three-point fit"
shot after
[ -z "$(half_box after right)" ] || fail "the moving V is still drawn in the right half ($(half_box after right))"
read -r L T R B <<< "$(half_box after left)"
read -r L0 T0 R0 B0 <<< "$(half_box before left)"
for d in $((L - L0)) $((T - T0)) $((R - R0)) $((B - B0)); do
    [ "${d#-}" -le 2 ] || fail "the left half changed: box $L $T $R $B, before $L0 $T0 $R0 $B0"
done

# The fit moved a layer: Quit asks about it, answered Don't Save.
quit_without_saving
wait_notes
expect_exit "Quit"
echo "PASS: the three-point fit puts the moving V onto the static one"
