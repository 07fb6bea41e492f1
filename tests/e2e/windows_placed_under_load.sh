#!/bin/bash
# End-to-end run of where the windows land on a loaded machine: the run (its X server, openbox,
# the program) keeps to two processors, which two busy processes keep busy, and openbox runs
# at a lower priority than they do, as a window manager on a loaded machine gets the processor
# last. The program opens forty copies of an entry at once: each load's log opens in the place
# of the previous load's log. The window manager places each window in steps (its frame made at
# the screen's corner, the window put into it, the frame moved where the window asked to be),
# and the program must take none of these steps for a move of the user's: the last log stands
# wholly on the screen, below the menu bar, as the 3D view, the tool window and the control
# panel do, and a click on File opens the File menu. (The log of a load took the place the
# previous log's window had reached on the way, and landed with its content at the screen's
# corner and its title bar above the screen, or its frame over the menu bar's File title.)
#
#   windows_placed_under_load.sh PATH/TO/ormex
set -euo pipefail

# Two of the processors this run may use (one when it has only one), for the whole run.
CPUS=()
while IFS= read -r range; do
    if [[ $range =~ ^([0-9]+)-([0-9]+)$ ]]; then
        for ((c = BASH_REMATCH[1]; c <= BASH_REMATCH[2] && ${#CPUS[@]} < 2; c++)); do CPUS+=("$c"); done
    elif [[ $range =~ ^[0-9]+$ ]] && [ ${#CPUS[@]} -lt 2 ]; then
        CPUS+=("$range")
    fi
done <<< "$(awk '/^Cpus_allowed_list:/{print $2}' /proc/self/status | tr ',' '\n')"
[ ${#CPUS[@]} -gt 0 ] || { echo "FAIL: no processor to run on" >&2; exit 1; }
CPU_LIST=$(IFS=,; echo "${CPUS[*]}")
taskset -p -c "$CPU_LIST" $$ > /dev/null

source "$(dirname "$0")/e2e_lib.bash"

# The two busy processes (on the run's processors: they inherit its affinity), ended with the
# run.
BUSY_PIDS=()
stop_busy() {
    local pid
    for pid in "${BUSY_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${BUSY_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap 'stop_busy; cleanup' EXIT
for _ in 1 2; do
    sh -c 'while :; do :; done' &
    BUSY_PIDS+=($!)
done
echo "on processors $CPU_LIST, with two busy processes"

private_install Default.prf recfiles.ini
DOCS=()
for ((i = 1; i <= 40; i++)); do
    DOCS+=("$WORK/copy_$i.pdb.gz")
    cp "$BIN/examples/1ubi.pdb.gz" "${DOCS[-1]}"
done
start_wm "$WORK" || exit 1
renice -n 10 -p "$WM_PID" > /dev/null
start_on "${DOCS[@]}"
LOGWIN=$(wait_window '/inputlog40\.txt$') || fail "the log of the last load did not open"
PANEL=$(wait_window '^Control Panel$') || fail "the control panel did not open"
wait_idle

# The window $1 lies on the screen with its frame, below the menu bar ($BAR_BOTTOM).
read -r _ BAR_Y _ BAR_H <<< "$(content_box "$BAR")"
BAR_BOTTOM=$((BAR_Y + BAR_H))
read -r SCREEN_W SCREEN_H <<< "$(xdpyinfo | awk '/dimensions:/{split($2, d, "x"); print d[1], d[2]}')"
below_bar() {
    local l t r b
    read -r l t r b <<< "$(frame_of "$1")"
    [ "$l" -ge 0 ] && [ "$t" -ge "$BAR_BOTTOM" ] && [ "$r" -le "$SCREEN_W" ] && [ "$b" -le "$SCREEN_H" ]
}
# Each window, once the window manager has come to rest (it may still be placing the last log).
for pair in "$LOGWIN:the log of the last load" "$GRAPHIC:the 3D view" "$TOOL:the tool window" \
    "$PANEL:the control panel"; do
    win=${pair%%:*}
    what=${pair#*:}
    poll below_bar "$win" ||
        fail "$what is not on the screen below the menu bar: its frame spans $(frame_of "$win"), its content $(content_box "$win")"
    echo "$what: frame $(frame_of "$win")"
done

# The File title of the menu bar takes the click.
open_file_menu
read -r MW MH MX MY <<< "$MENU"
[ "$MX" -lt 100 ] && [ "$MY" -ge 15 ] && [ "$MY" -le 60 ] ||
    fail "the menu that opened is not File's: ${MW}x$MH at $MX,$MY"
xdotool key Escape
wait_for "Esc did not close the File menu" no_menu_open

quit_without_saving
expect_exit "Quit"
echo "PASS: on a loaded machine every window stands where it asked to be, below the menu bar"
