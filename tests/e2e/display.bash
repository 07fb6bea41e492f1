# A private X display for one end-to-end run: start_display starts an Xvfb server of its
# own (the first free display number, chosen by the server itself), waits until it answers
# and exports DISPLAY; stop_display ends it. The server runs with -noreset: without it a
# server resets whenever its last client leaves, and a program started during the reset
# cannot open the display. start_wm runs a small window manager (openbox) on it, as a
# person's session has one.
# (Named .bash so that the build does not register it as a test.)

XVFB_PID=""
WM_PID=""

# nap SECONDS: a pause between two looks of a wait, without starting a process (a `sleep`
# costs a process start, tens of milliseconds of a processor on a loaded machine): a read
# with a time-out on a pipe nothing is ever written to.
exec {NAP_FD}<> <(:)
nap() { read -r -t "$1" -u "$NAP_FD" _ || true; }

# $1: a folder for the server's files (removed by the caller). The screen is 1280 x 1024, or
# the size E2E_SCREEN gives ("WIDTHxHEIGHT").
start_display() {
    local dir=$1 number="" i
    : > "$dir/display"
    Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1280x1024}x24" -nolisten tcp -noreset 3>"$dir/display" \
        > "$dir/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for i in $(seq 1 600); do
        number=$(tr -dc '0-9' < "$dir/display")
        [ -n "$number" ] && break
        kill -0 "$XVFB_PID" 2>/dev/null || break
        nap 0.1
    done
    if [ -z "$number" ]; then
        echo "FAIL: the X server did not start" >&2
        sed 's/^/  Xvfb: /' "$dir/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$number"
    unset XAUTHORITY
    wait_display || { echo "FAIL: the display $DISPLAY does not answer" >&2; return 1; }
}

# Waits until the display answers a client (at most 60 s).
wait_display() {
    local i
    for i in $(seq 1 600); do
        xdpyinfo > /dev/null 2>&1 && return 0
        nap 0.1
    done
    return 1
}

# Starts openbox on the display and waits until it manages the screen. Its own settings
# move, resize and lower a window with Alt and the mouse, taking every Alt+click (an
# Option-click of the program); the run's settings give those to Super, as GNOME has them
# (docs/platform.md).
start_wm() {
    local dir=$1 i config=()
    if [ -f /etc/xdg/openbox/rc.xml ]; then
        sed -E 's/(mousebind button=")A-(Left|Right|Middle)"/\1W-\2"/' /etc/xdg/openbox/rc.xml > "$dir/openbox-rc.xml"
        config=(--config-file "$dir/openbox-rc.xml")
    fi
    openbox --sm-disable "${config[@]}" > "$dir/openbox.log" 2>&1 &
    WM_PID=$!
    for i in $(seq 1 600); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        kill -0 "$WM_PID" 2>/dev/null || break
        nap 0.1
    done
    echo "FAIL: the window manager did not start" >&2
    return 1
}

stop_display() {
    if [ -n "$WM_PID" ]; then kill "$WM_PID" 2>/dev/null || true; wait "$WM_PID" 2>/dev/null || true; fi
    if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
    WM_PID=""
    XVFB_PID=""
}
