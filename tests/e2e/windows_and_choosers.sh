#!/bin/bash
# End-to-end run of the desktop program under Xvfb as a new user meets it: the load log of
# each file opens where it covers neither the tool window nor a title bar, and inside the
# screen, and the log of a second load takes the first one's window and place; the Layers
# Info, Alignment and Map Infos windows open where they cover no other window but the 3D
# view; a chooser opened from a menu opens over the 3D view below the menu bar, above every
# window, with the keyboard, and leaves no trace of itself or of the menu on the 3D view
# once it closes; Run Script's chooser says what it is for; the File and Display menus
# draw the separator under an item with a submenu; the number fields of Display > Render
# with POV show what is typed.
#
#   windows_and_choosers.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
cp "$HERE/../fixtures/pdb/1hel.pdb.gz" "$WORK/1hel.pdb.gz"
cp "$HERE/../fixtures/maps/1ubi_3A.ccp4.gz" "$WORK/1ubi_3A.ccp4.gz"
cd "$WORK"
start_on "$WORK/1ubi.pdb.gz"

read -r SCREEN_W SCREEN_H <<< "$(xdpyinfo | awk '/dimensions:/{split($2, d, "x"); print d[1], d[2]}')"
TITLE=20 # the title bar a window manager puts above a window

# "LEFT TOP RIGHT BOTTOM" of a window's content on the screen.
box() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$X $Y $((X + WIDTH)) $((Y + HEIGHT))"
}
# The window $1 with its title bar.
framed() {
    local l t r b
    read -r l t r b <<< "$(box "$1")"
    echo "$l $((t - TITLE)) $r $b"
}
# The title bar of the window $1.
title_bar() {
    local l t r b
    read -r l t r b <<< "$(box "$1")"
    echo "$l $((t - TITLE)) $r $t"
}
# The new window $1 (named $2 in messages) lies on the screen and covers neither the tool
# window nor the title bar of any window in the rest of the arguments.
expect_placed() {
    local win=$1 what=$2 other l t r b
    shift 2
    read -r l t r b <<< "$(framed "$win")"
    [ "$l" -ge 0 ] && [ "$t" -ge 0 ] && [ "$r" -le "$SCREEN_W" ] && [ "$b" -le "$SCREEN_H" ] ||
        fail "$what is not inside the ${SCREEN_W}x$SCREEN_H screen: $l $t $r $b"
    if meet "$l $t $r $b" "$(framed "$TOOL")"; then fail "$what covers the tool window"; fi
    for other in "$@"; do
        if meet "$l $t $r $b" "$(title_bar "$other")"; then
            fail "$what covers the title bar of \"$(xdotool getwindowname "$other")\""
        fi
    done
}

# The new window $1 (named $2) covers none of the windows in the rest of the arguments,
# title bars included.
expect_uncovering() {
    local win=$1 what=$2 other
    shift 2
    for other in "$@"; do
        if meet "$(framed "$win")" "$(framed "$other")"; then
            fail "$what covers \"$(xdotool getwindowname "$other")\": $(framed "$win") over $(framed "$other")"
        fi
    done
}
# The chooser $1 (opened from the menu $2) lies over the 3D view, centred on it across and
# below the menu bar, above the 3D view and the other windows of the program (the rest of
# the arguments) in the screen's stacking order, and has the keyboard.
expect_chooser_over_view() {
    local chooser=$1 what=$2 l t r b gl gt gr gb bar_bottom order id
    shift 2
    read -r l t r b <<< "$(box "$chooser")"
    read -r gl gt gr gb <<< "$(box "$GRAPHIC")"
    read -r _ _ _ bar_bottom <<< "$(box "$BAR")"
    [ "$t" -ge "$bar_bottom" ] || fail "$what: the chooser opens over the menu bar (top $t)"
    [ $(((l + r) / 2 - (gl + gr) / 2)) -le 2 ] && [ $(((gl + gr) / 2 - (l + r) / 2)) -le 2 ] ||
        fail "$what: the chooser ($l $t $r $b) is not centred across the 3D view ($gl $gt $gr $gb)"
    [ "$l" -ge "$gl" ] && [ "$r" -le "$gr" ] && [ "$b" -le "$gb" ] ||
        fail "$what: the chooser ($l $t $r $b) is not over the 3D view ($gl $gt $gr $gb)"
    # xwininfo lists the top-level windows topmost first.
    order=$(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p')
    for id in "$GRAPHIC" "$@"; do
        [ "$(printf '%s\n' "$order" | grep -n -x "$(printf '0x%x' "$chooser")" | cut -d: -f1)" -lt \
            "$(printf '%s\n' "$order" | grep -n -x "$(printf '0x%x' "$id")" | cut -d: -f1)" ] ||
            fail "$what: the chooser opened behind \"$(xdotool getwindowname "$id")\""
    done
    focused_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
    wait_for "$what: the chooser did not take the keyboard" focused_is "$chooser"
}

# 1. The first load log.
LOG1=$(wait_window '/inputlog1\.txt$') || fail "the load log did not open"
PANEL=$(wait_window '^Control Panel$') || fail "the control panel did not open"
expect_placed "$LOG1" "the first load log" "$GRAPHIC" "$PANEL"

# 2. File > Open PDB File... with the mouse, the chooser cancelled: the 3D view shows neither
# the menu nor the chooser afterwards.
graphic_shot() { shot_idle "$GRAPHIC" "$WORK/$1.png"; }
graphic_shot before_chooser
# File (the first title) > Open PDB File... (row 1).
choose_row 0 1
CHOOSER=$(wait_window '^Open$') || fail "File > Open PDB File... showed no chooser titled Open"
shot_idle "$CHOOSER" "$WORK/chooser.png"
expect_chooser_over_view "$CHOOSER" "File > Open PDB File..." "$TOOL" "$PANEL" "$LOG1"
xdotool key Escape
wait_gone '^Open$' "Escape did not close the chooser"
graphic_shot after_chooser
[ "$(differ before_chooser after_chooser)" -le 10 ] ||
    fail "the chooser or the menu stayed painted on the 3D view"

# 3. Run Script's chooser is titled for it.
# File > Run Script... (row 5).
choose_row 0 5
RUN=$(wait_window '^Run Script$') || fail "File > Run Script... showed no chooser titled Run Script"
xdotool windowfocus --sync "$RUN" 2>/dev/null || true
wait_idle "$RUN"
xdotool key Escape
wait_gone '^Run Script$' "Escape did not close the Run Script chooser"

# 3b. KeldaModel (the tenth title) > Load Raw Sequence from Amino Acids... (row 1), the 3D
# view brought to the front first: the chooser opens above it all the same.
xdotool windowraise "$GRAPHIC"
wait_idle
choose_row 9 1
RAW=$(wait_window '^Open$') || fail "Load Raw Sequence showed no chooser"
wait_idle "$RAW"
expect_chooser_over_view "$RAW" "KeldaModel > Load Raw Sequence" "$TOOL" "$PANEL" "$LOG1"
xdotool key Escape
wait_gone '^Open$' "Escape did not close the Load Raw Sequence chooser"

# 4. A second file: its load log takes the first one's window and place.
read -r LOG1_L LOG1_T _ _ <<< "$(box "$LOG1")"
command_key "$GRAPHIC" ctrl+o
answer_chooser "Open" "1hel.pdb.gz"
LOG2=$(wait_window '/inputlog2\.txt$') || fail "the second load log did not open"
wait_idle
wait_gone '/inputlog1\.txt$' "the first load log stayed open beside the second"
read -r LOG2_L LOG2_T _ _ <<< "$(box "$LOG2")"
[ "$LOG2_L $LOG2_T" = "$LOG1_L $LOG1_T" ] ||
    fail "the second load log opened at $LOG2_L $LOG2_T, not in the first one's place $LOG1_L $LOG1_T"
expect_placed "$LOG2" "the second load log" "$GRAPHIC" "$PANEL"

# 5. Window > Layers Info (Ctrl+I): whole on the screen, over no window but the 3D view.
command_key "$GRAPHIC" ctrl+i
LAYERS=$(wait_window '^Layers Info$') || fail "the layers window did not open"
wait_idle
expect_placed "$LAYERS" "the layers window" "$GRAPHIC" "$PANEL" "$LOG2"
expect_uncovering "$LAYERS" "the layers window" "$TOOL" "$PANEL" "$LOG2"

# 6. Window > Alignment (Ctrl+L), and the map window once a CCP4 map is loaded: over no
# window but the 3D view.
command_key "$GRAPHIC" ctrl+l
ALIGN=$(wait_window '^Alignment$') || fail "Window > Alignment showed no window"
wait_idle
expect_placed "$ALIGN" "the alignment window" "$GRAPHIC" "$PANEL" "$LOG2" "$LAYERS"
expect_uncovering "$ALIGN" "the alignment window" "$TOOL" "$PANEL" "$LOG2" "$LAYERS"
find_palette
load_ccp4_map "$WORK/1ubi_3A.ccp4.gz"
# Window (the eleventh title) > Electron Density and Potential Maps (row 6).
choose_row 10 6
MAPS=$(wait_window '^Map Infos$') || fail "the map window did not open"
wait_idle
expect_placed "$MAPS" "the map window" "$GRAPHIC" "$PANEL" "$LOG2" "$LAYERS" "$ALIGN"
expect_uncovering "$MAPS" "the map window" "$TOOL" "$PANEL" "$LOG2" "$LAYERS" "$ALIGN"

# 7. The separators of the File and Display menus: the line under an item with a submenu
# (File > Load Electron Density Map, Discard and Save Remote Job, rows 9, 13 and 16;
# Display > Labels, row 3) is the line under a plain item (File > Import..., row 6;
# Display > Show Axis, row 6), and not the bottom of a row without one (row 2). Rows are
# taken from the menu's own window, each MENU_ROW_HEIGHT pixels high.
# The pixels of the menu's picture ($WORK/menu.png) along the bottom of the row $1.
row_line() {
    local W H X Y
    read -r W H X Y <<< "$MENU"
    convert "$WORK/menu.png" -crop "$((W - 40))x3+$((X + 20))+$((Y + 1 + MENU_ROW_HEIGHT * $1 - 2))" \
        +repage -colorspace gray -format '%[fx:int(1000*mean+0.5)]' info:
}
for case in "0 File 6 9 13 16" "6 Display 6 3"; do
    read -r title name plainrow subrows <<< "$case"
    open_title "$title"
    wait_idle
    import -window root "$WORK/menu.png" 2>/dev/null || fail "no picture of the $name menu"
    cp "$WORK/menu.png" "$WORK/menu_$name.png"
    [ "$(row_line "$plainrow")" != "$(row_line 2)" ] ||
        fail "the $name menu shows no separator under row $plainrow"
    for subrow in $subrows; do
        [ "$(row_line "$subrow")" = "$(row_line "$plainrow")" ] ||
            fail "the $name menu draws no separator under row $subrow as under row $plainrow ($(row_line "$subrow") against $(row_line "$plainrow"))"
    done
    xdotool key Escape
    wait_for "the $name menu did not close" no_menu_open
done

# 8. Display (the seventh title) > Render with POV (row 18): the width typed shows whole.
# The text of the width field (x 115 to 175, y 44 to 62, inside its 2-pixel border) with
# the cursor after it: "LEFT WIDTH" of its dark pixels.
ink_box() {
    convert "$1" -crop 54x12+118+47 +repage -threshold 50% -trim -format '%X %w' info: |
        tr -d '+'
}
choose_row 6 18
POV=$(wait_window '^Render with POV-Ray$') || fail "Display > Render with POV showed no dialog"
wait_idle "$POV"
shot_idle "$POV" "$WORK/pov_before.png"
xdotool windowfocus --sync "$POV" 2>/dev/null || true
# The field's text is selected when the dialog opens: "8" takes its place, then "888" more.
xdotool type --delay 30 "8"
wait_change "$POV" "$WORK/pov_before.png" "$WORK/pov_one.png" 1 "typing into the width field"
xdotool type --delay 30 "888"
wait_change "$POV" "$WORK/pov_one.png" "$WORK/pov_four.png" 1 "typing more into the width field"
read -r ONE_X ONE_W <<< "$(ink_box "$WORK/pov_one.png")"
read -r FOUR_X FOUR_W <<< "$(ink_box "$WORK/pov_four.png")"
[ "$FOUR_X" -le $((ONE_X + 1)) ] && [ "$FOUR_W" -ge $((3 * ONE_W)) ] ||
    fail "the width field does not show the four digits typed: ink at $FOUR_X, $FOUR_W wide, against $ONE_X, $ONE_W wide for one digit"
xdotool key Escape
wait_gone '^Render with POV-Ray$' "Escape did not close the POV dialog"

kill -0 "$PID" 2>/dev/null || fail "the program ended"
import -window root "$WORK/screen.png" 2>/dev/null || true
keep_shots
end_program
echo "PASS: new windows leave the tool window and title bars uncovered, choosers leave no trace"
