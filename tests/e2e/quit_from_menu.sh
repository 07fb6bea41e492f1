#!/bin/bash
# End-to-end run of the desktop program: it shows its menu bar (the window "Ormex" along the
# top of the screen), and its File menu's Quit ends it cleanly, chosen by the command key
# (Ctrl+Q) and, in a second run, through the open File menu.
#
#   quit_from_menu.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

# A private installation, so that the run's preferences stay out of the build.
private_install
cp "$HERE/../../data/examples/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"

# Starts the program on a structure and waits for its windows; sets PID and BAR.
start() {
    start_on --log 1 "$WORK/1ubi.pdb.gz"
}

# Waits for the program to end with status 0 and no fatal message.
ended() {
    expect_exit "$1"
    if grep -q "Fatal" "$LOG"; then fail "$1: a fatal message was shown"; fi
}

# 1. The command key, typed in the menu bar.
start
xdotool windowfocus --sync "$BAR"
xdotool key ctrl+q
ended "Ctrl+Q"

# 2. The mouse opens File on the menu bar; the open menu takes Quit's key.
start
open_file_menu
xdotool key ctrl+q
ended "File > Quit"
echo "ok"
