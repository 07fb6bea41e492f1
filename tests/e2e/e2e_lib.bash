# The start every end-to-end script shares, sourced right after `set -euo pipefail` by
#   tests/e2e/NAME.sh PATH/TO/ormex
# It sets ORMEX (the program), HERE (tests/e2e), BIN (the program's folder), WORK (a private
# folder removed at exit, with the program if it still runs), LOG and PID, and starts an X
# server of its own for the run (display.bash), whatever DISPLAY says: runs never share a
# server, so none can find it resetting or gone. (Named .bash so that the build does not
# register it as a test of its own.)

ORMEX=$(readlink -f "${1:?usage: $(basename "$0") PATH/TO/ormex}")
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=$(dirname "$ORMEX")
source "$HERE/display.bash"

fail() { echo "FAIL: $*" >&2; [ -f "${LOG:-/dev/null}" ] && sed 's/^/  ormex: /' "$LOG" >&2; exit 1; }

WORK=$(mktemp -d)
LOG="$WORK/ormex.log"
PID=""
cleanup() {
    [ -n "$PID" ] && kill "$PID" 2>/dev/null || true
    stop_display
    rm -rf "$WORK"
}
trap cleanup EXIT
start_display "$WORK" || exit 1

# A private installation in $WORK: the data folders of the build and a copy of usrstuff,
# less the files named as arguments (e.g. Default.prf for a run on default preferences).
private_install() {
    ln -s "$BIN/_stuff_" "$WORK/_stuff_"
    cp -r "$BIN/usrstuff" "$WORK/usrstuff"
    local name
    for name in "$@"; do rm -f "$WORK/usrstuff/$name"; done
}

# Waits until a window whose title matches $1 is visible; prints its id.
wait_window() {
    local id=""
    for _ in $(seq 1 200); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1 || true)
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        kill -0 "$PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# No note or caution alert is up ($1 says after what, for the message).
expect_no_note() {
    if xdotool search --onlyvisible --name '^(Note|Caution)$' > /dev/null 2>&1; then
        fail "a note is shown after $1"
    fi
}

# After a load: the load log ("inputlog$1.txt") shows in a text window and no note is up.
expect_load_log() {
    wait_window "/inputlog$1\.txt\$" > /dev/null || fail "the load log did not open in a text window"
    expect_no_note "the load"
}

# Number of pixels that differ between the screenshots (files) $1 and $2.
changed_pixels() {
    local d
    d=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
    d=${d%% *}
    echo "${d%.*}"
}

# The same for the screenshots $WORK/$1.png and $WORK/$2.png.
differ() { changed_pixels "$WORK/$1.png" "$WORK/$2.png"; }

# Waits until the file $1 exists and is not empty (ten seconds at most).
wait_file() {
    for _ in $(seq 1 100); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# File > Save > Project (Ctrl+Shift+S in the graphic window) into the file $1, then Quit.
save_project_and_quit() {
    command_key "$GRAPHIC" ctrl+shift+s
    answer_chooser "Save as" "$1"
    wait_file "$1" || fail "Save > Project wrote nothing"
    sleep 0.5
    command_key "$GRAPHIC" ctrl+q
    expect_exit "Quit"
}

# Notes a run expects are answered with Return.
dismiss_notes() {
    local note
    for _ in $(seq 1 10); do
        note=$(xdotool search --onlyvisible --name '^(Note|Caution)$' 2>/dev/null | head -1 || true)
        [ -z "$note" ] && break
        xdotool windowfocus --sync "$note" key Return
        sleep 0.5
    done
}

# Waits for the program ($PID) to end; fails unless it ends with status 0. $1 says after
# what, for the message.
expect_exit() {
    for _ in $(seq 1 150); do
        kill -0 "$PID" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$PID" 2>/dev/null; then fail "$1: the program is still running"; fi
    local rc=0
    wait "$PID" || rc=$?
    PID=""
    [ "$rc" -eq 0 ] || fail "$1: exit status $rc"
}

# Answers the chooser titled $1 with the file $2: the chooser opens in the program's working
# folder, so the file's name is typed.
answer_chooser() {
    local id
    id=$(wait_window "^$1\$") || fail "the chooser \"$1\" did not appear"
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    sleep 0.3
    xdotool type --delay 20 "$(basename "$2")"
    sleep 0.3
    xdotool key Return
}

# Closes the notes a load may show (the load log's place while text windows are missing),
# watching for two seconds since they can come late.
wait_notes() {
    local id
    for _ in $(seq 1 20); do
        id=$(xdotool search --onlyvisible --name '^Note$' 2>/dev/null | tail -n 1 || true)
        if [ -n "$id" ]; then
            xdotool windowfocus --sync "$id" 2>/dev/null || true
            xdotool key Return
            sleep 0.2
        fi
        sleep 0.1
    done
}

# Sends a command key ($2, as xdotool names it) to the window $1.
command_key() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key "$2"
}

# Starts the program on the arguments given (documents; none for an empty start), with
# $WORK as its working folder (where its choosers open) and its private installation there;
# its output is added to $LOG (a second run of one script keeps what the first said). Sets
# PID; what to wait for is the caller's.
launch() {
    (cd "$WORK" && ORMEX_HOME="$WORK" exec "$ORMEX" "$@") >> "$LOG" 2>&1 &
    PID=$!
}

# Starts the program with no document and waits for its menu bar; sets PID and BAR.
start_empty() {
    launch
    BAR=$(wait_window '^Ormex$') || fail "the menu bar did not appear"
}

# Starts the program on the documents given and waits for its windows; sets PID, GRAPHIC
# (the 3D view), TOOL (the tool window) and BAR (the menu bar). The notes the load shows are
# answered; with "--log N" first, none may show: the load log of the first document
# ("inputlogN.txt") must open in a text window instead.
start_on() {
    local log=""
    if [ "${1:-}" = "--log" ]; then log=$2; shift 2; fi
    launch "$@"
    wait_view ${log:+--log "$log"}
}

# Waits for the windows of the documents the program is opening (after launch, or after the
# models dialog); sets GRAPHIC, TOOL and BAR. The notes the load shows are answered; with
# "--log N", none may show and the load log "inputlogN.txt" must open instead.
wait_view() {
    GRAPHIC=$(wait_window ' x [0-9]+ \)$') || fail "the graphic window did not appear"
    sleep 1
    if [ "${1:-}" = "--log" ]; then expect_load_log "$2"; else dismiss_notes; fi
    sleep 1
    find_palette
}

# Starts the program on the file of several models $1 and waits for its models dialog, where
# the caller says how many to read (type_models) before wait_view; sets PID and MODELS.
launch_models() {
    launch "$1"
    MODELS=$(wait_window '^Models$') || fail "the models dialog did not appear"
    sleep 0.5
}

# Waits for the load log's text window and moves it to (1200, $1), off the 3D view.
move_load_log() {
    local log
    log=$(wait_window '/inputlog[0-9]+\.txt$') || fail "the load log did not open"
    xdotool windowmove "$log" 1200 "$1" 2>/dev/null || true
    sleep 0.5
}

# Types $2 into the field of the models dialog $1 (a file of several models) and presses
# Return.
type_models() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key ctrl+a
    xdotool type --delay 20 "$2"
    xdotool key Return
}

# Finds the tool window (TOOL) and the menu bar (BAR) among the windows titled "Ormex", by
# their heights, and brings the palette and the 3D view (GRAPHIC, when set) forward: the load
# log's text window opens over the left of the tool window and the top left corner of the
# view, and a user would bring them forward before using them.
find_palette() {
    TOOL=""
    BAR=""
    local id
    for id in $(xdotool search --onlyvisible --name '^Ormex$' 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        [ "$HEIGHT" -eq 55 ] && TOOL=$id
        [ "$HEIGHT" -eq 28 ] && BAR=$id
    done
    [ -n "$TOOL" ] && [ -n "$BAR" ] || fail "no tool window or menu bar"
    [ -n "${GRAPHIC:-}" ] && xdotool windowraise "$GRAPHIC"
    xdotool windowraise "$TOOL"
    sleep 0.3
}

# A drag with the left button across the graphic window ($GRAPHIC), from (200, 200) to the
# right along the row $1 (210 when not given): the rotation tool turns the view.
drag_across_view() {
    local row=${1:-210} x
    xdotool mousemove --window "$GRAPHIC" 200 200
    sleep 0.3
    xdotool mousedown 1
    sleep 0.5
    for x in 220 240 260 280 300; do
        xdotool mousemove --window "$GRAPHIC" "$x" "$row"
        sleep 0.1
    done
    sleep 0.2
    xdotool mouseup 1
    sleep 1
}

# Walks the menus with the keyboard from the menu bar ($BAR): opens the title number $1
# (0 = File; Right to the next title), goes down to the $2-th item that can be chosen and,
# when $3 is given, into its submenu to its $3-th item; then Return. $WORK/menu.png shows
# the menus just before the choice.
choose_menu() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$BAR")"
    xdotool windowfocus --sync "$BAR" 2>/dev/null || true
    xdotool mousemove $((X + 18)) $((Y + 14)) click 1
    sleep 0.8
    local i
    for ((i = 0; i < $1; i++)); do xdotool key Right; sleep 0.1; done
    for ((i = 0; i < $2; i++)); do xdotool key Down; sleep 0.05; done
    if [ $# -ge 3 ]; then
        xdotool key Right
        sleep 0.3
        for ((i = 1; i < $3; i++)); do xdotool key Down; sleep 0.05; done
    fi
    import -window root "$WORK/menu.png" 2>/dev/null || true
    xdotool key Return
    sleep 1.5
}

# Walks the menus with the pointer from the menu bar ($BAR): opens the title number $1
# (0 = File; Right to the next title), clicks the item on row $2 (the menu's items less its
# separators, 1 = the first) and, when $3 is given, the item on row $3 of that item's
# submenu. Unlike choose_menu the row of an item does not depend on which items above it can
# be chosen, so new commands elsewhere in the menu do not move it. Each open menu is a
# window of its own with rows of MENU_ROW_HEIGHT pixels. $WORK/menu.png shows the menus
# just before the click.
MENU_ROW_HEIGHT=21
choose_row() {
    local X Y WIDTH HEIGHT SCREEN WINDOW i menu sub
    eval "$(xdotool getwindowgeometry --shell "$BAR")"
    xdotool windowfocus --sync "$BAR" 2>/dev/null || true
    xdotool mousemove $((X + 18)) $((Y + 14)) click 1
    sleep 0.8
    for ((i = 0; i < $1; i++)); do xdotool key Right; sleep 0.1; done
    sleep 0.5
    menu=$(top_menu_window) || fail "no menu opened under title $1"
    read -r WIDTH HEIGHT X Y <<< "$menu"
    [ $(((HEIGHT - 3) % MENU_ROW_HEIGHT)) -eq 0 ] ||
        fail "the menu under title $1 is $HEIGHT pixels high: its rows are not $MENU_ROW_HEIGHT pixels"
    xdotool mousemove $((X + 30)) $((Y + 1 + MENU_ROW_HEIGHT * ($2 - 1) + MENU_ROW_HEIGHT / 2))
    sleep 0.8
    if [ $# -ge 3 ]; then
        sub=$(top_menu_window) || fail "the submenu of row $2 did not open"
        [ "$sub" != "$menu" ] || fail "the submenu of row $2 did not open"
        read -r WIDTH HEIGHT X Y <<< "$sub"
        xdotool mousemove $((X + 30)) $((Y + 1 + MENU_ROW_HEIGHT * ($3 - 1) + MENU_ROW_HEIGHT / 2))
        sleep 0.5
    fi
    import -window root "$WORK/menu.png" 2>/dev/null || true
    xdotool click 1
    sleep 1.5
}

# The topmost open menu: the first window without a name among the screen's top-level
# windows (topmost first) that is taller than a menu title; prints WIDTH HEIGHT X Y.
top_menu_window() {
    xwininfo -root -children 2>/dev/null |
        sed -n 's/^ *0x[0-9a-f]* (has no name): () *\([0-9]*\)x\([0-9]*\)+\([0-9-]*\)+\([0-9-]*\) .*/\1 \2 \3 \4/p' |
        awk '$2 > 30 { print; found = 1; exit } END { exit !found }'
}

# Window > Alignment (Ctrl+L in the 3D view): waits for the window and moves it below the
# view; sets ALIGN.
open_alignment_window() {
    command_key "$GRAPHIC" ctrl+l
    ALIGN=$(wait_window '^Alignment$') || fail "Window > Alignment showed no window"
    xdotool windowmove "$ALIGN" 0 560 2>/dev/null || true
    sleep 1
}

# A picture of the 3D view ($GRAPHIC) in $1, the pointer moved off it first.
shot_view() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$BAR")"
    xdotool mousemove $((X + 5)) $((Y + 700)) 2>/dev/null || true
    sleep 0.5
    import -window "$GRAPHIC" "$1" 2>/dev/null || fail "no screenshot of $1"
}

# Number of pixels of the image $1 within 8% of the colour $2.
count_colour() {
    convert "$1" -fuzz 8% -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:int(mean*w*h+0.5)]' info:
}

# Quits with Ctrl+Q from the 3D view, answering each question without saving: "d" (Don't
# Save) for the question about changed layers, else "n" (No). A letter hits the button of
# an alert whose label starts with it.
quit_without_saving() {
    xdotool windowfocus --sync "$GRAPHIC" 2>/dev/null || true
    xdotool key ctrl+q
    sleep 1
    local q
    for _ in $(seq 1 10); do
        q=$(xdotool search --onlyvisible --name '^(Question|Caution|Note)$' 2>/dev/null | head -1 || true)
        [ -z "$q" ] && break
        xdotool windowfocus --sync "$q" key d 2>/dev/null || true
        sleep 0.5
        xdotool search --onlyvisible --name '^(Question|Caution|Note)$' 2>/dev/null | grep -qx "$q" &&
            { xdotool windowfocus --sync "$q" key n 2>/dev/null || true; sleep 0.5; }
    done
}

# File > Load Electron Density Map (row 9) > CCP4 (row 2) of the map $1, the map dialog's
# OK taken as it stands.
load_ccp4_map() {
    choose_row 0 9 2
    answer_chooser "Open" "$1"
    local dialog
    dialog=$(wait_window '^Electron Density Map$') || fail "the map dialog did not appear"
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool key Return
    sleep 1.5
    expect_no_note "the map load"
}

# A key ($1, as xdotool names it) in the graphic window ($GRAPHIC), given time to act.
key_in_view() {
    xdotool windowfocus --sync "$GRAPHIC" 2>/dev/null || true
    xdotool key "$1"
    sleep 0.8
}

# A click at the middle of the graphic window, where the view is centred: the atom the
# arrow keys centred on is picked there.
pick_middle() {
    local X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$GRAPHIC")"
    xdotool mousemove --window "$GRAPHIC" $((WIDTH / 2)) $((HEIGHT / 2))
    sleep 0.3
    xdotool click 1
    sleep 0.8
}

# Pixels of the picture $1 of a clearly red (or blue, $2) hue: the channel well above the
# other two, whatever the shading.
hue_fx() {
    if [ "$1" = red ]; then echo 'r>0.3&&g<0.7*r&&b<0.7*r'; else echo 'b>0.3&&r<0.7*b&&g<0.7*b'; fi
}
count_hue() {
    convert "$1" -fx "$(hue_fx "$2")" -format '%[fx:int(mean*w*h+0.5)]' info:
}

# Prefs (the ninth title) > Surfaces... (row 12, dialog 139): surfaces drawn solid (item 6)
# and, with "potential" as $1, coloured by potential (item 15); then OK. The dialog's
# picture goes to $WORK/surfaces_dialog.png.
set_surfaces_solid() {
    local X Y WIDTH HEIGHT SCREEN WINDOW DIALOG
    choose_row 8 12
    DIALOG=$(wait_window '^Surfaces$') || fail "Prefs > Surfaces... did not open the surfaces dialog"
    eval "$(xdotool getwindowgeometry --shell "$DIALOG")"
    xdotool mousemove $((X + 240)) $((Y + 42)) click 1
    sleep 0.3
    if [ "${1:-}" = potential ]; then
        xdotool mousemove $((X + 280)) $((Y + 202)) click 1
        sleep 0.3
    fi
    import -window "$DIALOG" "$WORK/surfaces_dialog.png" 2>/dev/null || true
    xdotool mousemove $((X + 385)) $((Y + 375)) click 1
    sleep 1
    [ -z "$(xdotool search --onlyvisible --name '^Surfaces$' 2>/dev/null || true)" ] ||
        fail "the surfaces dialog did not close"
}

# Answers the colour picker titled $1 with the colour $2 $3 $4 (0 to 255): a click in its
# first field, the three values typed with Tab between them, then Return.
answer_colour_picker() {
    local picker value
    picker=$(wait_window "^$1\$") || fail "the colour picker did not open"
    sleep 0.5
    xdotool mousemove --window "$picker" 175 52 click 1
    sleep 0.2
    for value in "$2" "$3" "$4"; do
        xdotool key ctrl+a
        xdotool type "$value"
        xdotool key Tab
    done
    sleep 0.2
    xdotool key Return
    sleep 1
}
