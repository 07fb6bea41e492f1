# The start every end-to-end script shares, sourced right after `set -euo pipefail` by
#   tests/e2e/NAME.sh PATH/TO/ormex
# It sets ORMEX (the program), HERE (tests/e2e), BIN (the program's folder), WORK (a private
# folder removed at exit, with the program if it still runs), LOG and PID, and starts an X
# server of its own for the run (display.bash), whatever DISPLAY says: runs never share a
# server, so none can find it resetting or gone. (Named .bash so that the build does not
# register it as a test of its own.)

ORMEX=$(readlink -f "${1:?usage: $(basename "$0") PATH/TO/ormex}")
# tests/e2e, where this file lies (a benchmark under bench/ sources it too).
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BIN=$(dirname "$ORMEX")
source "$HERE/display.bash"

fail() { echo "FAIL: $*" >&2; [ -f "${LOG:-/dev/null}" ] && sed 's/^/  ormex: /' "$LOG" >&2; exit 1; }

WORK=$(mktemp -d)
LOG="$WORK/ormex.log"
# Runs share nothing: each has its own home (the toolkit's, the GL driver's and the window
# manager's files), temporary folder and X server.
mkdir -p "$WORK/home" "$WORK/tmp"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_CACHE_HOME="$WORK/home/.cache" \
    XDG_DATA_HOME="$WORK/home/.local/share" TMPDIR="$WORK/tmp"
unset XDG_RUNTIME_DIR
PID=""
cleanup() {
    [ -n "$PID" ] && kill "$PID" 2>/dev/null || true
    stop_probe
    stop_display
    rm -rf "$WORK"
}
trap cleanup EXIT
start_display "$WORK" || exit 1

# The helper that reads window pictures (e2e_probe, beside the program) runs for the whole
# run, connected to its server: a look at a picture is a request to it, not two process
# starts (xwd and md5sum, the fall-back when the helper is not there).
start_probe() {
    [ -x "$BIN/e2e_probe" ] || return 0
    coproc E2E_PROBE { exec "$BIN/e2e_probe" 2> "$WORK/probe.log"; }
}
stop_probe() {
    if [ -n "${E2E_PROBE_PID:-}" ]; then
        kill "$E2E_PROBE_PID" 2>/dev/null || true
        wait "$E2E_PROBE_PID" 2>/dev/null || true
    fi
}
start_probe

# A private installation in $WORK: the data folders of the build and a copy of usrstuff,
# less the files named as arguments (e.g. Default.prf for a run on default preferences).
private_install() {
    ln -s "$BIN/_stuff_" "$WORK/_stuff_"
    cp -r "$BIN/usrstuff" "$WORK/usrstuff"
    local name
    for name in "$@"; do rm -f "$WORK/usrstuff/$name"; done
}

# The factory preferences in $WORK/usrstuff/Default.prf when the installation has none (a
# fresh build has no preferences file until something saved one): a headless run of
# Prefs > Reset To Default Preferences (menu 133, item 4) writes them.
factory_prefs() {
    [ ! -f "$WORK/usrstuff/Default.prf" ] || return 0
    printf 'menu 133 4\n' > "$WORK/reset.replay"
    (cd "$WORK" && ORMEX_HOME="$WORK" "$ORMEX" --headless --replay "$WORK/reset.replay") >> "$LOG" 2>&1 ||
        fail "the factory preferences could not be written"
}
# Sets the line $2 after the header of the section $1 ("ORMEX$1 Preferences") of
# $WORK/usrstuff/Default.prf to $3.
set_pref() {
    awk -v s="ORMEX$1 Preferences" -v k="$2" -v v="$3" '$0 == s { n = NR } { if (n && NR == n + k) print v; else print }' \
        "$WORK/usrstuff/Default.prf" > "$WORK/prefs.tmp"
    mv "$WORK/prefs.tmp" "$WORK/usrstuff/Default.prf"
}

# The factory preferences with the 3D view $1 x $2 pixels under the tool window at its factory
# place (lines 86 and 87, and 90 to 93, of section 3.2): a view lower than the factory one
# leaves room below it for the alignment window's lines.
set_view_size() {
    factory_prefs
    set_pref 3.2 86 40
    set_pref 3.2 87 20
    set_pref 3.2 90 115
    set_pref 3.2 91 20
    set_pref 3.2 92 "$1"
    set_pref 3.2 93 "$2"
}

# Every wait polls what the screen, the window list or the log shows, and a run that waits
# in vain fails naming what did not come. A wait gives up once the program has done nothing
# for E2E_TIMEOUT seconds (generous: sanitizer builds on a loaded machine are slow); while
# the program works (uses processor time: a long computation) it waits on, up to four times
# that in all.
E2E_TIMEOUT=${E2E_TIMEOUT:-90}

# poll [--any] COMMAND...: runs the command until it succeeds (its output is the caller's),
# every tenth of a second, for at most E2E_TIMEOUT seconds of the program's idleness (see
# above); answers 1 when the time is up or, unless --any, when the program (PID, when set)
# has ended meanwhile.
poll() {
    local _watch=1 _end=$((SECONDS + E2E_TIMEOUT)) _last=$((SECONDS + 4 * E2E_TIMEOUT))
    local _ticks=-1 _us=${EPOCHREALTIME/./}
    if [ "$1" = --any ]; then _watch=0; shift; fi
    until "$@"; do
        if [ -n "${PID:-}" ]; then
            if [ "$_watch" = 1 ] && ! kill -0 "$PID" 2>/dev/null; then return 1; fi
            program_load
            # Working: more than a tenth of a processor since the last look.
            if [ "$_ticks" -ge 0 ] &&
                [ $((LOAD_TICKS - _ticks)) -gt $((1 + (${EPOCHREALTIME/./} - _us) / 100000)) ]; then
                _end=$((SECONDS + E2E_TIMEOUT))
            fi
            _ticks=$LOAD_TICKS
            _us=${EPOCHREALTIME/./}
        fi
        [ "$SECONDS" -lt "$_end" ] && [ "$SECONDS" -lt "$_last" ] || return 1
        nap 0.1
    done
}

# wait_for WHAT COMMAND...: poll, failing the run with "WHAT" when the command never succeeds.
wait_for() {
    local what=$1
    shift
    poll "$@" && return 0
    if [ -n "${PID:-}" ] && ! kill -0 "$PID" 2>/dev/null; then fail "the program ended while waiting: $what"; fi
    fail "$what (waited until the program had done nothing for ${E2E_TIMEOUT} s)"
}

# The ids of the visible windows whose title matches the extended regular expression $1
# (case ignored), as `xdotool search --onlyvisible --name` lists them, into WINDOW_IDS
# (space-separated, in the caller's shell). The helper answers it without a process start
# per look; xdotool does when the helper is not there.
find_windows() {
    if probe_ask "search $1"; then
        WINDOW_IDS=$PROBE_ANSWER
        [ "$WINDOW_IDS" != error ] || WINDOW_IDS=""
    else
        WINDOW_IDS=$(xdotool search --onlyvisible --name "$1" 2>/dev/null || true)
        WINDOW_IDS=${WINDOW_IDS//$'\n'/ }
    fi
}
# Whether the helper's window searches, places and frames are what xdotool, xwininfo and xprop
# give on the screen as it is now (the runs rely on the helper's order: the newest window
# last); the differences go to standard error. Needs the helper (status 0 without it).
probe_agrees_with_tools() {
    [ -n "${E2E_PROBE_PID:-}" ] || return 0
    local pattern theirs id mine_box tool_box mine_frame tool_frame ok=0
    for pattern in '' '^Ormex$' 'ormex' '^(Note|Caution)$' '\.txt$' '[' "$@"; do
        find_windows "$pattern"
        theirs=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null || true)
        theirs=${theirs//$'\n'/ }
        if [ "$WINDOW_IDS" != "$theirs" ]; then
            echo "search '$pattern': the helper lists '$WINDOW_IDS', xdotool '$theirs'" >&2
            ok=1
        fi
    done
    find_windows ''
    for id in $WINDOW_IDS 1; do
        probe_ask "box $id"
        mine_box=$PROBE_ANSWER
        [ "$mine_box" != none ] || mine_box="   "
        tool_box=$(xwininfo -id "$id" 2>/dev/null |
            awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}')
        probe_ask "extents $id"
        mine_frame=$PROBE_ANSWER
        tool_frame=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ,)
        if [ "$mine_box|$mine_frame" != "$tool_box|$tool_frame" ]; then
            echo "window $id: the helper gives '$mine_box' framed '$mine_frame', xwininfo and xprop '$tool_box' framed '$tool_frame'" >&2
            ok=1
        fi
    done
    return $ok
}
# The id of the visible window whose title matches $1 (the newest), or status 1.
window_id() {
    find_windows "$1"
    [ -n "$WINDOW_IDS" ] && echo "${WINDOW_IDS##* }"
}
# Whether no visible window has a title matching $1.
no_window() {
    find_windows "$1"
    [ -z "$WINDOW_IDS" ]
}

# Waits until a window whose title matches $1 is visible; prints its id.
wait_window() { poll window_id "$1"; }

# Waits until no visible window has a title matching $1; fails with $2 otherwise.
wait_gone() { wait_for "$2" no_window "$1"; }

# Whether two boxes "LEFT TOP RIGHT BOTTOM" (screen pixels, right and bottom outside) share a
# pixel.
meet() {
    local a b
    read -r -a a <<< "$1"
    read -r -a b <<< "$2"
    [ "${a[0]}" -lt "${b[2]}" ] && [ "${b[0]}" -lt "${a[2]}" ] &&
        [ "${a[1]}" -lt "${b[3]}" ] && [ "${b[1]}" -lt "${a[3]}" ]
}

# "LEFT TOP RIGHT BOTTOM" of the window $1 with its frame: its content on the screen
# (content_box) widened by the frame extents a window manager put on it (none without one).
frame_of() {
    local X Y W H l=0 r=0 t=0 b=0 e
    read -r X Y W H <<< "$(content_box "$1")"
    if probe_ask "extents $1"; then
        e=$PROBE_ANSWER
    else
        e=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ,)
    fi
    [ -n "$e" ] && read -r l r t b <<< "$e"
    echo "$((X - l)) $((Y - t)) $((X + W + r)) $((Y + H + b))"
}

# The window $1 (named $2 in messages) lies on the screen (its size from xdpyinfo) with its
# frame.
expect_on_screen() {
    local l t r b w h
    read -r w h <<< "$(xdpyinfo | awk '/dimensions:/{split($2, d, "x"); print d[1], d[2]}')"
    read -r l t r b <<< "$(frame_of "$1")"
    echo "$2: frame $l $t $r $b"
    [ "$l" -ge 0 ] && [ "$t" -ge 0 ] && [ "$r" -le "$w" ] && [ "$b" -le "$h" ] ||
        fail "$2 is not on the ${w}x$h screen: its frame spans $l $t $r $b"
}

# The CPU time (clock ticks) the program's threads (those of the process $1 when given) have
# used into LOAD_TICKS, and into LOAD_RUNNING 1 when one of them is running (or waiting for
# a processor) at this moment. (Read by the shell itself: a loaded machine starts processes
# slowly.)
program_load() {
    local f line
    LOAD_TICKS=0
    LOAD_RUNNING=0
    for f in /proc/"${1:-${PID:-none}}"/task/*/stat; do
        { read -r line < "$f"; } 2>/dev/null || continue
        # The fields after the thread's name: state, ..., utime (12th), stime (13th).
        set -- ${line##*) }
        [ "$1" = R ] && LOAD_RUNNING=1
        LOAD_TICKS=$((LOAD_TICKS + ${12} + ${13}))
    done
}
# Sends the signal $1 to the program and waits until it ends (at most the waits' time-out);
# sets SIGNAL_CPU_MS, the processor time its threads spent after the signal, and
# SIGNAL_WALL_MS, the clock's time, and SIGNAL_ASLEEP_MS, the time its main thread slept. The
# processor time and the sleep are what a loaded machine does not inflate: its clock also
# counts the time the program waits for a processor.
signal_and_wait() {
    local sig=$1 ticks0 ticks start_ns end_ns run0=0 queued0=0 run=0 queued=0 start_us seen_us
    program_load
    ticks0=$LOAD_TICKS
    ticks=$ticks0
    # The main thread's time on a processor and waiting for one, in nanoseconds (schedstat).
    { read -r run0 queued0 _ < "/proc/$PID/schedstat"; } 2>/dev/null || true
    run=$run0 queued=$queued0
    start_ns=$(date +%s%N)
    start_us=$((start_ns / 1000))
    seen_us=$start_us
    kill -s "$sig" "$PID"
    _signalled_gone() {
        program_load
        [ "$LOAD_TICKS" -gt 0 ] && ticks=$LOAD_TICKS
        local r q
        if { read -r r q _ < "/proc/$PID/schedstat"; } 2>/dev/null; then
            run=$r queued=$q seen_us=${EPOCHREALTIME/./}
        fi
        ! kill -0 "$PID" 2>/dev/null
    }
    poll --any _signalled_gone || true
    end_ns=$(date +%s%N)
    SIGNAL_CPU_MS=$(((ticks - ticks0) * 10))
    SIGNAL_WALL_MS=$(((end_ns - start_ns) / 1000000))
    # Up to the last look at the program, the time its main thread spent neither on a processor
    # nor waiting for one: asleep, in a wait of its own (a loaded machine lengthens the other
    # two, not this one).
    SIGNAL_ASLEEP_MS=$(((seen_us - start_us) / 1000 - (run - run0 + queued - queued0) / 1000000))
}
# SIGTERM to the program ($1 names what it does, in the message): it must end with exit
# status $2 (0 by default: a program at rest; 2 when the signal stops its work before it is
# done) within 3 s of processor time after the signal ("within two seconds" of a release
# build, with the sanitizer build's allowance; the processor time, since the clock of a
# loaded machine also counts the wait for a processor), its preferences and recent files
# saved.
quit_by_term() {
    local what=$1 want=${2:-0} rc=0 ms
    signal_and_wait TERM
    kill -0 "$PID" 2>/dev/null && fail "still running ${E2E_TIMEOUT} s after SIGTERM"
    wait "$PID" || rc=$?
    PID=""
    ms=$SIGNAL_CPU_MS
    echo "SIGTERM: $ms ms of processor time, $SIGNAL_WALL_MS ms on the clock"
    [ "$rc" -eq "$want" ] || fail "exit status $rc after SIGTERM (not $want)"
    [ "$ms" -le 3000 ] || fail "SIGTERM took $ms ms of processor time to end $what"
    [ -s "$WORK/usrstuff/Default.prf" ] || fail "the preferences were not saved"
    [ -s "$WORK/usrstuff/recfiles.ini" ] || fail "the recent files were not saved"
}
# probe_ask REQUEST: the helper's answer to the request (e2e_probe.cpp) into PROBE_ANSWER, in
# the caller's shell; status 1 when the helper is not running.
probe_ask() {
    [ -n "${E2E_PROBE_PID:-}" ] && [ -n "${E2E_PROBE[1]:-}" ] && kill -0 "$E2E_PROBE_PID" 2>/dev/null &&
        echo "$1" >&"${E2E_PROBE[1]}" && read -r -t 60 PROBE_ANSWER <&"${E2E_PROBE[0]}"
}

# A digest of the pixels of the window $1 (the whole screen: root) into PICTURE_SUM (set
# in the caller's shell: a command substitution would cost a process start per look); with
# "X Y W H" as $2, of that part of the window.
picture_sum() {
    PICTURE_SUM=""
    local part
    if probe_ask "sum $1${2:+ $2}"; then
        PICTURE_SUM=$PROBE_ANSWER
    elif [ -n "${2:-}" ]; then
        read -r -a part <<< "$2"
        PICTURE_SUM=$(import -window "$1" -crop "${part[2]}x${part[3]}+${part[0]}+${part[1]}" rgb:- 2>/dev/null | md5sum)
    elif [ "$1" = root ]; then
        PICTURE_SUM=$(xwd -silent -root 2>/dev/null | md5sum)
    else
        PICTURE_SUM=$(xwd -silent -id "$1" 2>/dev/null | md5sum)
    fi
}

# One look, of a series, at whether the program is at rest: none of its threads runs, it
# has used next to no CPU time since the last look (its 1/30 s timer takes about 2 % of a
# processor; a program at work takes most of one) and the picture of the window $1 is the
# same as then. Input sent before was handled: xdotool ends after the X server took its
# requests, so the events are queued to the program, which then runs. REST_LAST holds the
# last look ("" starts a series), REST_WHY why the last look found no rest.
at_rest() {
    program_load
    if [ "$LOAD_RUNNING" = 1 ]; then
        REST_LAST=""
        REST_WHY="a thread of the program was running"
        return 1
    fi
    local prev us0 t0 p0 us1=${EPOCHREALTIME/./} t1=$LOAD_TICKS
    prev=$REST_LAST
    if [ -n "$prev" ]; then
        read -r us0 t0 p0 <<< "$prev"
        # At most a tenth of a processor (a clock tick is 10 ms), and a tick of rounding. A
        # program at work is not looked at: its picture is taken once it has been quiet.
        if [ $((t1 - t0)) -gt $((1 + (us1 - us0) / 100000)) ]; then
            REST_LAST="$us1 $t1 -"
            REST_WHY="the program used $((t1 - t0)) ticks of CPU time in $(((us1 - us0) / 1000)) ms"
            return 1
        fi
    fi
    picture_sum "$1"
    # Rest spans at least 0.3 s (the earlier look stays the reference until then): what the
    # program shows on a short timer (a description under the pointer) has come by then.
    if [ -n "$prev" ] && [ "$p0" = "$PICTURE_SUM" ] && [ $((us1 - us0)) -lt 300000 ]; then
        REST_WHY="the program was quiet for less than 0.3 s"
        return 1
    fi
    REST_LAST="$us1 $t1 $PICTURE_SUM"
    [ -n "$prev" ] && [ "$p0" != - ] || return 1
    REST_WHY="the picture of the window $1 kept changing"
    [ "$p0" = "$PICTURE_SUM" ]
}
# Two pictures of the window $1 a moment apart are the same.
holds_still() {
    local p0
    picture_sum "$1"
    p0=$PICTURE_SUM
    nap 0.1
    picture_sum "$1"
    [ "$p0" = "$PICTURE_SUM" ]
}

# Waits until the program has handled what it was sent and its windows are drawn: the
# program at rest and the window $1 (the whole screen when not given) still. A program
# that has ended is at rest too (whether it should have is the caller's to check).
wait_idle() {
    REST_LAST=""
    REST_WHY=""
    poll at_rest "${1:-root}" && return 0
    if [ -n "${PID:-}" ] && ! kill -0 "$PID" 2>/dev/null; then return 0; fi
    import -window root "$WORK/not_at_rest.png" 2>/dev/null || true
    [ -z "${E2E_KEEP:-}" ] || cp "$WORK"/*.png "$E2E_KEEP"/ 2>/dev/null || true
    fail "the program did not come to rest: last, $REST_WHY"
}

# Pictures of the window $1 into the file $3 until it differs from the picture $2 in at least
# $4 pixels (1 when not given) and holds still; fails saying "$5: ..." when it does not.
wait_change() {
    local win=$1 ref=$2 out=$3 min=${4:-1} what=${5:-the picture}
    changed_enough() {
        import -window "$win" "$out" 2>/dev/null || return 1
        [ "$(changed_pixels "$ref" "$out")" -ge "$min" ] && holds_still "$win"
    }
    poll changed_enough || fail "$what: the picture did not change by $min pixels"
    import -window "$win" "$out" 2>/dev/null || fail "no screenshot into $out"
}

# No note or caution alert is up once the program is at rest ($1 says after what, for the
# message).
expect_no_note() {
    wait_idle
    no_window '^(Note|Caution)$' || fail "a note is shown after $1"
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

# The picture (file $2) of the content of the window $1 as the screen shows it, with the
# rectangles "LEFT TOP RIGHT BOTTOM" ($3 and on, screen pixels: the frames of windows over
# it) filled black: what the window itself shows outside them.
window_outside() {
    local X Y W H l t r b id=$1 file=$2 draw=()
    shift 2
    read -r X Y W H <<< "$(content_box "$id")"
    for box in "$@"; do
        read -r l t r b <<< "$box"
        draw+=(-draw "rectangle $((l - X)),$((t - Y)) $((r - X - 1)),$((b - Y - 1))")
    done
    import -window root -crop "${W}x$H+$X+$Y" +repage "$file" 2>/dev/null &&
        convert "$file" -fill black "${draw[@]}" "$file" ||
        fail "no picture of the window $id"
}

# The same for the screenshots $WORK/$1.png and $WORK/$2.png.
differ() { changed_pixels "$WORK/$1.png" "$WORK/$2.png"; }

# The part "W H LEFT TOP" ($3) of the picture $1 into the picture $2.
crop_band() {
    local w h x y
    read -r w h x y <<< "$3"
    convert "$1" -crop "${w}x$h+$x+$y" +repage "$2"
}

# Reading a static text of one of the program's dialogs: the helper e2e_dialog_text shows a
# dialog of the same size ($4 x $5), drawn by the program's own desktop back end, titled $1,
# with the text $2 in a static text at "WIDTH 20 LEFT TOP" ($3); that band of it goes into
# $WORK/$1.png, to be compared with the same band of the program's dialog (crop_band).
helper_band() {
    local title=$1 text=$2 place=$3 helper id w x y
    read -r w _ x y <<< "$place"
    (cd "$WORK" && exec "$BIN/e2e_dialog_text" "$title" "$4" "$5" "$x" "$y" "$w" "$text") \
        >> "$LOG" 2>&1 &
    helper=$!
    id=$(wait_window "^$title\$") || fail "the helper's dialog \"$title\" did not appear"
    shot_idle "$id" "$WORK/$title-dialog.png"
    crop_band "$WORK/$title-dialog.png" "$WORK/$title.png" "$place"
    xdotool windowfocus --sync "$id" key Escape 2>/dev/null || true
    wait "$helper" 2>/dev/null || true
}

# Waits until the file $1 exists and is not empty, then until the program is at rest (it
# has written the whole file).
wait_file() {
    poll test -s "$1" || return 1
    wait_idle
}

# File > Save > Project (Ctrl+Shift+S in the graphic window) into the file $1, then Quit.
save_project_and_quit() {
    command_key "$GRAPHIC" ctrl+shift+s
    answer_chooser "Save as" "$1"
    wait_file "$1" || fail "Save > Project wrote nothing"
    command_key "$GRAPHIC" ctrl+q
    expect_exit "Quit"
}

# The id of the note or caution alert on screen, or status 1.
alert_up() { window_id '^(Note|Caution)$'; }

# Notes a run expects are answered with Return, each once the program is at rest.
dismiss_notes() {
    local note
    for _ in $(seq 1 10); do
        wait_idle
        kill -0 "$PID" 2>/dev/null || break
        note=$(alert_up) || break
        xdotool windowfocus --sync "$note" key Return
        wait_gone_id "$note"
    done
}

# Waits until the window $1 (an id) is no longer visible.
wait_gone_id() { wait_for "the window $1 did not close" window_closed "$1"; }

# Waits for the program ($PID) to end; fails unless it ends with status 0. $1 says after
# what, for the message.
expect_exit() {
    gone() { ! kill -0 "$PID" 2>/dev/null; }
    poll --any gone || fail "$1: the program is still running"
    local rc=0
    wait "$PID" || rc=$?
    PID=""
    [ "$rc" -eq 0 ] || fail "$1: exit status $rc"
}

# Sends SIGTERM to the program ($PID) and fails unless it ends within 2 s with status 0; $1
# says which run, for the message.
term_ends_at_once() {
    local _
    kill -TERM "$PID"
    for _ in $(seq 1 20); do
        kill -0 "$PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$PID" 2>/dev/null && fail "$1: the program did not end within 2 s of the quit signal"
    expect_exit "$1"
}

# Ends the program of a run that does not look at how it quits, and waits until it is gone.
end_program() {
    kill "$PID" 2>/dev/null || true
    wait "$PID" 2>/dev/null || true
    PID=""
}

# ORMEX_E2E_SHOTS=FOLDER keeps the run's pictures (the PNG files of $WORK) there.
keep_shots() { [ -z "${ORMEX_E2E_SHOTS:-}" ] || cp "$WORK"/*.png "$ORMEX_E2E_SHOTS"/ 2>/dev/null || true; }

# The chooser titled $1, given the keyboard, once at rest: prints its window.
chooser() {
    local id
    id=$(wait_window "^$1\$") || fail "the chooser \"$1\" did not open"
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    wait_idle "$id"
    echo "$id"
}

# Answers the chooser titled $1 with the file $2: the chooser opens in the program's working
# folder, so the file's name is typed into its focused field, then Return.
answer_chooser() {
    local id
    id=$(chooser "$1")
    xdotool type --delay 20 "$(basename "$2")"
    wait_idle "$id"
    xdotool key Return
}

# Closes the notes a load may show (the load log's place while text windows are missing),
# once the program is at rest after the load.
wait_notes() { dismiss_notes; }

# Sends a command key ($2, as xdotool names it) to the window $1.
command_key() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key "$2"
}

# Starts the program on the arguments given (documents; none for an empty start), with
# $WORK (or $LAUNCH_DIR, when set) as its working folder (where its choosers open) and its
# private installation in $WORK (or $LAUNCH_HOME, when set); its output is added to $LOG (a
# second run of one script keeps what the first said). Sets PID; what to wait for is the
# caller's.
launch() {
    (cd "${LAUNCH_DIR:-$WORK}" && ORMEX_HOME="${LAUNCH_HOME:-$WORK}" exec "$ORMEX" "$@") >> "$LOG" 2>&1 &
    PID=$!
}

# Starts the program with no document and waits for its menu bar; sets PID and BAR.
start_empty() {
    launch
    BAR=$(wait_window '^Ormex$') || fail "the menu bar did not appear"
}

# A run under a window manager (openbox) on the entries named (fixtures tests/fixtures/pdb/
# NAME.pdb.gz, copied into $WORK), with the factory preferences: starts the program on them
# and waits for its windows; sets PID, GRAPHIC, TOOL and BAR.
start_wm_on_entries() {
    local entry documents=()
    private_install Default.prf recfiles.ini
    for entry in "$@"; do
        cp "$HERE/../fixtures/pdb/$entry.pdb.gz" "$WORK/$entry.pdb.gz"
        documents+=("$WORK/$entry.pdb.gz")
    done
    start_wm "$WORK" || exit 1
    start_on "${documents[@]}"
}

# The program started on a copy of ubiquitin in the run's folder (DOC, its path), with the
# preferences of a private installation.
start_on_ubiquitin() {
    private_install Default.prf
    DOC="$WORK/1ubi.pdb.gz"
    cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$DOC"
    start_on "$DOC"
}

# Starts the program on ubiquitin ($WORK/1ubi.pdb.gz, the caller's copy) and removes its
# sixth residue (centred and selected by the arrows; Build > Remove Selected Residues): a
# layer with changes that are not saved. Sets what start_on sets.
start_on_changed_ubiquitin() {
    start_on "$WORK/1ubi.pdb.gz"
    move_load_log 800
    local _
    for _ in 1 2 3 4 5; do key_in_view Right; done
    choose_row 3 12 # Build > Remove Selected Residues
}

# The copy of that changed layer a quit signal kept in the recovered folder of the home $1,
# named on the run's standard error, with ubiquitin's 76 residues less the removed one; sets
# KEPT (its path).
expect_kept_ubiquitin() {
    KEPT=$(ls "$1"/recovered/1ubi-recovered-*.pdb 2>/dev/null | head -1)
    [ -n "$KEPT" ] || fail "the changed layer was not kept at the quit signal"
    grep -q "was kept in $KEPT" "$LOG" || fail "the kept file was not named"
    local n
    n=$(grep '^ATOM' "$KEPT" | cut -c18-27 | sort -u | wc -l)
    [ "$n" -eq 75 ] || fail "the kept layer has $n residues, not 75"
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

# Starts the program, under the window manager, on a copy of the bundled example entry
# (examples/1ubi.pdb.gz of the installation data) as a user's first run does, and waits for
# the load log's text window; sets DOC (the copy), LOGWIN and LOGFILE (the log's window and
# file) besides what start_on sets.
start_on_example() {
    DOC="$WORK/1ubi.pdb.gz"
    cp "$BIN/examples/1ubi.pdb.gz" "$DOC"
    start_wm "$WORK" || exit 1
    start_on "$DOC"
    LOGWIN=$(wait_window '/inputlog1\.txt$') || fail "the load log did not open"
    LOGFILE=$(xdotool getwindowname "$LOGWIN")
}

# The heavy scene of the runs that look at the view's speed and repaints: the program, with
# its own installation folders and factory preferences, started under the window manager on
# four copies of 1ojx (as 1ojx_1.pdb.gz ... in the work folder, each a layer), the 3D view
# raised.
start_on_heavy_scene() {
    local fixture="$HERE/../fixtures/pdb/1ojx.pdb.gz" docs=() i
    private_install Default.prf
    for ((i = 1; i <= 4; i++)); do
        docs+=("$WORK/1ojx_$i.pdb.gz")
        cp "$fixture" "${docs[-1]}"
    done
    start_wm "$WORK" || exit 1
    start_on "${docs[@]}"
    xdotool windowraise "$GRAPHIC"
}
# The same four copies, then Display > Render in Solid 3D by its command key: the picture
# changes ($WORK/lines.png before, $WORK/solid.png after).
start_on_heavy_solid_scene() {
    start_on_heavy_scene
    shot_view "$WORK/lines.png"
    command_key "$GRAPHIC" ctrl+3
    wait_change "$GRAPHIC" "$WORK/lines.png" "$WORK/solid.png" 1000 "Render in Solid 3D"
}

# Waits for the windows of the documents the program is opening (after launch, or after the
# models dialog); sets GRAPHIC, TOOL and BAR. The notes the load shows are answered; with
# "--log N", none may show and the load log "inputlogN.txt" must open instead.
wait_view() {
    GRAPHIC=$(wait_window ' x [0-9]+ \)$') || fail "the graphic window did not appear"
    if [ "${1:-}" = "--log" ]; then expect_load_log "$2"; else dismiss_notes; fi
    find_palette
}

# Starts the program on the file of several models $1 and waits for its models dialog, where
# the caller says how many to read (type_models) before wait_view; sets PID and MODELS.
launch_models() {
    launch "$1"
    MODELS=$(wait_window '^Models$') || fail "the models dialog did not appear"
    wait_idle "$MODELS"
}

# Waits for the load log's text window and moves it to (1200, $1), off the 3D view.
LOAD_LOG_MOVED=""
# A load log window other than the one moved last (its id and title: the log of the next load
# may take the old one's place, or open beside it while the old one is still up).
new_load_log() {
    local id title
    find_windows '/inputlog[0-9]+\.txt$'
    for id in $WINDOW_IDS; do
        # A window closing as it is looked at has no name to read: not the new log.
        title=$(xdotool getwindowname "$id" 2>/dev/null) || continue
        [ -n "$title" ] && [ "$id $title" != "$LOAD_LOG_MOVED" ] || continue
        echo "$id"
        return 0
    done
    return 1
}
move_load_log() {
    local log
    log=$(poll new_load_log) || fail "the load log did not open"
    move_window "$log" 1200 "$1"
    LOAD_LOG_MOVED="$log $(xdotool getwindowname "$log" 2>/dev/null)"
}

# The content of the window $1 on the screen: "X Y W H". (xdotool's getwindowgeometry
# counts the offset of a window in its window manager's frame twice in its position.)
content_box() {
    if probe_ask "box $1"; then
        # A window that is gone: the empty fields xwininfo gives.
        [ "$PROBE_ANSWER" != none ] || PROBE_ANSWER="   "
        echo "$PROBE_ANSWER"
        return 0
    fi
    xwininfo -id "$1" 2>/dev/null |
        awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}

# Whether the window $1 stands with its content at ($2, $3), asking the window manager to
# move it there again while it does not (once a second at most, so that it has time to
# answer: the first ask comes with the first look; MOVE_ASKED counts the looks, 0 starts a
# series). A window just shown is put back where it asked to be (docs/platform.md), which
# may come after a first move. A window manager keeps part of a window asked to go mostly
# off the screen on it (openbox about a tenth of its width): a wide window may stop short
# of $2.
MOVE_ASKED=0
moved_to() {
    local x y w screen_w
    read -r x y w _ <<< "$(content_box "$1")"
    if [ "$y" = "$3" ]; then
        [ "$x" = "$2" ] && return 0
        if [ -n "$WM_PID" ] && [ "$x" -lt "$2" ]; then
            screen_w=$(xdpyinfo | awk '/dimensions:/{split($2, d, "x"); print d[1]}')
            [ $((x + w)) -gt "$screen_w" ] && [ "$x" -ge $((screen_w - w / 5)) ] && return 0
        fi
    fi
    if [ $((MOVE_ASKED % 10)) = 0 ]; then xdotool windowmove "$1" "$2" "$3" 2>/dev/null || true; fi
    MOVE_ASKED=$((MOVE_ASKED + 1))
    return 1
}

# Moves the window $1 to ($2, $3) (its content's top left corner, with or without a window
# manager, as moved_to takes it) and waits until it is there and the program has redrawn
# what it uncovered.
move_window() {
    MOVE_ASKED=0
    poll moved_to "$@" || fail "the window $1 did not move to $2, $3: its content is at $(content_box "$1")"
    wait_idle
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
    local id X Y WIDTH HEIGHT SCREEN WINDOW
    find_windows '^Ormex$'
    for id in $WINDOW_IDS; do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        [ "$HEIGHT" -eq 55 ] && TOOL=$id
        [ "$HEIGHT" -eq 20 ] && BAR=$id
    done
    [ -n "$TOOL" ] && [ -n "$BAR" ] || fail "no tool window or menu bar"
    [ -n "${GRAPHIC:-}" ] && xdotool windowraise "$GRAPHIC"
    xdotool windowraise "$TOOL"
    wait_idle
}

# Presses the left button at ($2, $3) of the window $1, moves it in steps to ($4, $5) and
# releases it there once the picture of the window $6 (the same window when not given) has
# changed from what it was before the drag: the program follows a drag by polling the
# button, so the release waits until it has seen the move. With "-" as $6 the drag shows
# nothing to wait for: the release waits until the program is at rest, having followed it.
# A key named as $7 is held from before the press to after the release (the key repeats
# meanwhile, so the program is not at rest then).
drag_in() {
    local win=$1 x0=$2 y0=$3 x1=$4 y1=$5 watch=${6:-$1} key=${7:-} i
    xdotool mousemove --window "$win" "$x0" "$y0"
    wait_idle
    [ "$watch" = - ] || import -window "$watch" "$WORK/drag_before.png" 2>/dev/null ||
        fail "no screenshot before the drag"
    [ -z "$key" ] || xdotool keydown "$key"
    xdotool mousedown 1
    for i in 1 2 3 4 5; do
        xdotool mousemove --window "$win" $((x0 + (x1 - x0) * i / 5)) $((y0 + (y1 - y0) * i / 5))
    done
    if [ "$watch" = - ]; then
        wait_idle
    else
        # The program may take up the press after the moves were queued, and then sees the
        # pointer resting at the end: the pointer nudges on at the end until the picture
        # shows the program followed the drag.
        DRAG_NUDGE=0
        drag_followed() {
            import -window "$watch" "$WORK/drag_during.png" 2>/dev/null &&
                [ "$(changed_pixels "$WORK/drag_before.png" "$WORK/drag_during.png")" -ge 1 ] && return 0
            DRAG_NUDGE=$((1 - DRAG_NUDGE))
            xdotool mousemove --window "$win" $((x1 + DRAG_NUDGE)) "$y1"
            return 1
        }
        wait_for "the drag: the picture of the window did not change" drag_followed
        wait_change "$watch" "$WORK/drag_before.png" "$WORK/drag_during.png" 1 "the drag"
    fi
    xdotool mouseup 1
    [ -z "$key" ] || xdotool keyup "$key"
    wait_idle
}

# A drag with the left button across the graphic window ($GRAPHIC), from (200, 200) to the
# right along the row $1 (210 when not given): the rotation tool turns the view.
drag_across_view() { drag_in "$GRAPHIC" 200 200 300 "${1:-210}"; }

# The topmost open menu: the first window without a name among the screen's top-level
# windows (topmost first) that is taller than a menu title and has no window inside it (a
# window manager's frame, also without a name, holds the window it frames); prints WIDTH
# HEIGHT X Y. (Read by the shell itself: one process per look, not three.)
top_menu_window() {
    local line found=""
    local pattern='^     0x[0-9a-f]* \(has no name\): \(\) *([0-9]+)x([0-9]+)\+([0-9-]+)\+([0-9-]+) '
    while IFS= read -r line; do
        if [ -n "$found" ]; then
            # A count of children right below the candidate: a frame, not a menu.
            [[ $line =~ ^\ +[0-9]+\ child ]] || { echo "$found"; return 0; }
            found=""
        fi
        [[ $line =~ $pattern ]] && [ "${BASH_REMATCH[2]}" -gt 30 ] || continue
        found="${BASH_REMATCH[1]} ${BASH_REMATCH[2]} ${BASH_REMATCH[3]} ${BASH_REMATCH[4]}"
    done <<< "$(xwininfo -root -tree 2>/dev/null)"
    [ -n "$found" ] && echo "$found"
}
# The topmost open menu when it is not the menu $1 ("WIDTH HEIGHT X Y"), or status 1.
other_menu_than() {
    local m
    m=$(top_menu_window) && [ "$m" != "$1" ] && echo "$m"
}
no_menu_open() { ! top_menu_window > /dev/null; }

# Opens the File menu with a click on its title in the menu bar ($BAR) and waits for it;
# sets MENU ("WIDTH HEIGHT X Y"). The press and the release go out in one run of xdotool,
# without its pause between them: a menu bar takes a release that comes a second or more
# after the press (X server time) as the end of a press held on the title, and closes the
# menu, and on a loaded machine a pause of a few milliseconds can end that late. When the
# program and the window manager have come to rest with no menu open, the click was taken
# so and is given again, as a person would, twice at most.
open_file_menu() {
    local X Y WIDTH HEIGHT SCREEN WINDOW clicks=1
    eval "$(xdotool getwindowgeometry --shell "$BAR")"
    xdotool windowfocus --sync "$BAR" 2>/dev/null || true
    xdotool mousemove $((X + 18)) $((Y + 14)) mousedown 1 mouseup 1
    REST_LAST=""
    menu_or_click_again() {
        top_menu_window && return 0
        at_rest "$BAR" && ! wm_running || return 1
        [ "$clicks" -lt 3 ] || return 1
        clicks=$((clicks + 1))
        echo "the File menu was not open once the program came to rest: click $clicks on its title" >&2
        # No window may stand over the bar's title: the click went to it (the program keeps
        # its windows below the bar). Said, and the run fails.
        local other ol ot or ob
        for other in $(xdotool search --onlyvisible --name . 2>/dev/null); do
            [ "$other" != "$BAR" ] || continue
            read -r ol ot or ob <<< "$(frame_of "$other" 2>/dev/null)" || continue
            [ -n "$ob" ] && [ $((X + 18)) -ge "$ol" ] && [ $((X + 18)) -lt "$or" ] &&
                [ $((Y + 14)) -ge "$ot" ] && [ $((Y + 14)) -lt "$ob" ] || continue
            fail "the window \"$(xdotool getwindowname "$other" 2>/dev/null)\" (its frame $ol $ot $or $ob) covers the File title of the menu bar"
        done
        xdotool mousemove $((X + 18)) $((Y + 14)) mousedown 1 mouseup 1
        REST_LAST=""
        return 1
    }
    MENU=$(poll menu_or_click_again) || fail "the File menu did not open"
}
# Whether a thread of the window manager runs (or waits for a processor): it may hold a
# click it has not passed on yet.
wm_running() {
    program_load "${WM_PID:-none}"
    [ "$LOAD_RUNNING" = 1 ]
}

# Opens the menu of the title number $1 of the menu bar ($BAR; 0 = File): a click on File,
# then Right from title to title, each menu waited for; sets MENU ("WIDTH HEIGHT X Y").
open_title() {
    local i
    open_file_menu
    for ((i = 0; i < $1; i++)); do
        xdotool key Right
        MENU=$(poll other_menu_than "$MENU") || fail "the menu of title $((i + 1)) did not open"
    done
}

# Walks the menus with the keyboard from the menu bar ($BAR): opens the title number $1
# (0 = File; Right to the next title), goes down to the $2-th item that can be chosen and,
# when $3 is given, into its submenu to its $3-th item; then Return. $WORK/menu.png shows
# the menus just before the choice.
choose_menu() {
    local i sub
    open_title "$1"
    for ((i = 0; i < $2; i++)); do xdotool key Down; done
    if [ $# -ge 3 ]; then
        wait_idle
        xdotool key Right
        sub=$(poll other_menu_than "$MENU") || fail "the submenu of item $2 did not open"
        for ((i = 1; i < $3; i++)); do xdotool key Down; done
    fi
    wait_idle
    import -window root "$WORK/menu.png" 2>/dev/null || true
    xdotool key Return
    wait_for "the menus did not close after the choice" no_menu_open
}

# Walks the menus with the pointer from the menu bar ($BAR): opens the title number $1
# (0 = File; Right to the next title), clicks the item on row $2 (the menu's items less its
# separators, 1 = the first) and, when $3 is given, the item on row $3 of that item's
# submenu. Unlike choose_menu the row of an item does not depend on which items above it can
# be chosen, so new commands elsewhere in the menu do not move it. Each open menu is a
# window of its own with rows of MENU_ROW_HEIGHT pixels, found in the window list: no
# position depends on the width of a title or an item. $WORK/menu.png shows the menus just
# before the click.
# With --shift first, Shift is held for the click.
MENU_ROW_HEIGHT=21
choose_row() {
    local X Y WIDTH HEIGHT sub held=""
    if [ "$1" = --shift ]; then held=1; shift; fi
    open_title "$1"
    read -r WIDTH HEIGHT X Y <<< "$MENU"
    [ $(((HEIGHT - 3) % MENU_ROW_HEIGHT)) -eq 0 ] ||
        fail "the menu under title $1 is $HEIGHT pixels high: its rows are not $MENU_ROW_HEIGHT pixels"
    xdotool mousemove $((X + 30)) $((Y + 1 + MENU_ROW_HEIGHT * ($2 - 1) + MENU_ROW_HEIGHT / 2))
    if [ $# -ge 3 ]; then
        sub=$(poll other_menu_than "$MENU") || fail "the submenu of row $2 did not open"
        read -r WIDTH HEIGHT X Y <<< "$sub"
        xdotool mousemove $((X + 30)) $((Y + 1 + MENU_ROW_HEIGHT * ($3 - 1) + MENU_ROW_HEIGHT / 2))
    fi
    wait_idle
    import -window root "$WORK/menu.png" 2>/dev/null || true
    if [ -n "$held" ]; then xdotool keydown shift click 1 keyup shift; else xdotool click 1; fi
    wait_for "the menus did not close after the click on row $2" no_menu_open
}

# Clicks the row $1 of the pop-up menu the program has opened (at the pointer), found in
# the window list like the menus of the bar; waits until it has closed.
choose_popup_row() {
    local menu WIDTH HEIGHT X Y
    menu=$(poll top_menu_window) || fail "no pop-up menu opened"
    read -r WIDTH HEIGHT X Y <<< "$menu"
    [ $(((HEIGHT - 3) % MENU_ROW_HEIGHT)) -eq 0 ] ||
        fail "the pop-up menu is $HEIGHT pixels high: its rows are not $MENU_ROW_HEIGHT pixels"
    xdotool mousemove $((X + 30)) $((Y + 1 + MENU_ROW_HEIGHT * ($1 - 1) + MENU_ROW_HEIGHT / 2))
    wait_idle
    xdotool click 1
    wait_for "the pop-up menu did not close after the click on row $1" no_menu_open
}

# Dark pixels (text) of the alignment window's feedback strip (x 0 to 249 of the bottom 14
# rows) in the picture $WORK/$1.png of the window, which is cut to $WORK/$1.strip.png.
strip_text() {
    local h
    h=$(identify -format '%h' "$WORK/$1.png")
    convert "$WORK/$1.png" -crop "250x14+0+$((h - 14))" +repage "$WORK/$1.strip.png"
    convert "$WORK/$1.strip.png" -threshold 40% -negate -format '%[fx:int(mean*w*h+0.5)]' info:
}

# Four copies of ubiquitin ($WORK/ubi1.pdb.gz to ubi4, their paths in UBI_COPIES) opened at
# once under the window manager, on the private installation the caller made, then Window >
# Alignment (Ctrl+L) in the 3D view; sets ALIGN besides what start_on sets.
start_on_four_ubiquitins_aligned() {
    local n
    UBI_COPIES=()
    for n in 1 2 3 4; do
        cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/ubi$n.pdb.gz"
        UBI_COPIES+=("$WORK/ubi$n.pdb.gz")
    done
    start_wm "$WORK" || exit 1
    start_on "${UBI_COPIES[@]}"
    command_key "$GRAPHIC" ctrl+l
    ALIGN=$(wait_window '^Alignment$') || fail "Window > Alignment showed no window"
    wait_idle
}

# How many of the first $2 lines of the alignment window's picture $WORK/$1.png show a name:
# text between x 18 and 100 in at least three pixel rows of the line (a rule is one row of one
# colour, a blank line none), whatever the window's background; lines of $LINE pixels (11).
names_shown() {
    local k count=0 rows line=${LINE:-11}
    for ((k = 0; k < $2; k++)); do
        rows=$(convert "$WORK/$1.png" -crop "82x$line+18+$((k * line))" +repage -colorspace gray \
            -crop 82x1 +repage -format '%[fx:standard_deviation>0.05?1:0]\n' info: | grep -c 1 || true)
        [ "$rows" -ge 3 ] && count=$((count + 1))
    done
    echo "$count"
}

# Window > Alignment (Ctrl+L in the 3D view): waits for the window and moves it below the
# view; sets ALIGN.
open_alignment_window() {
    command_key "$GRAPHIC" ctrl+l
    ALIGN=$(wait_window '^Alignment$') || fail "Window > Alignment showed no window"
    move_window "$ALIGN" 0 560
}

# The content height of the alignment window $ALIGN, and whether it is $1.
align_height() { local h; read -r _ _ _ h <<< "$(content_box "$ALIGN")"; echo "$h"; }
align_height_is() { [ "$(align_height)" -eq "$1" ]; }
# File (title 0) > Close (row 10) with the alignment window in front closes it, and Window >
# Alignment (Ctrl+L in the 3D view) makes it afresh; sets ALIGN. (The pointer goes to the
# menu bar from where it rests, once a blink it leaves has ended.)
reopen_alignment_window() {
    xdotool mousemove 1590 5
    wait_idle
    choose_row 0 10
    wait_gone '^Alignment$' "File > Close with the alignment window in front left it open"
    wait_idle
    command_key "$GRAPHIC" ctrl+l
    ALIGN=$(wait_window '^Alignment$') || fail "Window > Alignment showed no window again"
    wait_idle
}

# A picture of the 3D view ($GRAPHIC) in $1, the pointer moved off it first, once the
# program is at rest.
shot_view() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$BAR")"
    xdotool mousemove $((X + 5)) $((Y + 700)) 2>/dev/null || true
    wait_idle "$GRAPHIC"
    import -window "$GRAPHIC" "$1" 2>/dev/null || fail "no screenshot of $1"
}

# A picture of the window $1 in $2 once the program is at rest.
shot_idle() {
    wait_idle "$1"
    import -window "$1" "$2" 2>/dev/null || fail "no screenshot into $2"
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
    local q
    ended_or_asks() { ! kill -0 "$PID" 2>/dev/null || window_id '^(Question|Caution|Note)$' > /dev/null; }
    for _ in $(seq 1 10); do
        poll --any ended_or_asks || fail "Quit neither ended the program nor asked a question"
        q=$(window_id '^(Question|Caution|Note)$') || break
        # The question about changed layers takes d (Don't Save); any other question n (No).
        xdotool windowfocus --sync "$q" key d 2>/dev/null || true
        for _ in $(seq 1 20); do window_closed "$q" && break; nap 0.1; done
        if ! window_closed "$q"; then
            xdotool windowfocus --sync "$q" key n 2>/dev/null || true
            poll --any window_closed "$q" || fail "the question $q did not close after Don't Save or No"
        fi
    done
}
# Whether the window $1 (an id) is no longer visible.
window_closed() {
    find_windows ''
    [[ " $WINDOW_IDS " != *" $1 "* ]]
}

# File > Load Electron Density Map (row 9) > CCP4 (row 2) of the map $1, the map dialog's
# OK taken as it stands.
load_ccp4_map() {
    choose_row 0 9 2
    answer_chooser "Open" "$1"
    local dialog
    dialog=$(wait_window '^Electron Density Map$') || fail "the map dialog did not appear"
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    wait_idle "$dialog"
    xdotool key Return
    wait_gone '^Electron Density Map$' "the map dialog did not close"
    expect_no_note "the map load"
}

# A key ($1, as xdotool names it) in the graphic window ($GRAPHIC), then the program at rest.
key_in_view() {
    xdotool windowfocus --sync "$GRAPHIC" 2>/dev/null || true
    xdotool key "$1"
    wait_idle
}

# Answers the alert whose title matches $1 with the key $2, given once it is at rest, and
# waits until it has closed; fails with $3 when no such alert comes.
answer_alert() {
    local id
    id=$(wait_window "$1") || fail "$3"
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    wait_idle "$id"
    xdotool key "$2"
    wait_gone_id "$id"
}
# Answers the question about a pending mutation or bond rotation (alert 197, "Caution") with
# the key $1 (Return accepts, Escape cancels).
answer_question() { answer_alert '^Caution$' "$1" "no question about the pending change"; }

# A click at the middle of the graphic window, where the view is centred: the atom the
# arrow keys centred on is picked there.
pick_middle() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$GRAPHIC")"
    click_in "$GRAPHIC" $((WIDTH / 2)) $((HEIGHT / 2))
}

# A click at ($2, $3) of the window $1, then the program at rest. (The pointer is not
# waited on before the click: resting on a residue of the alignment window blinks it.)
click_in() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
    wait_idle
}

# A click on the text icon of the tool window ($TOOL, raised first; left of its lower strip),
# then the program at rest: it shows the layer's own file in a text window, or with
# --option (Alt held, an Option-click) asks for a text file ("Open a text file").
click_text_icon() {
    xdotool windowraise "$TOOL"
    wait_idle
    xdotool mousemove --window "$TOOL" 25 47
    if [ "${1:-}" = --option ]; then xdotool keydown alt click 1 keyup alt; else xdotool click 1; fi
    wait_idle
}

# Pixels of the picture $1 of a clearly red (or blue, $2) hue: the channel well above the
# other two, whatever the shading.
hue_fx() {
    if [ "$1" = red ]; then echo 'r>0.3&&g<0.7*r&&b<0.7*r'; else echo 'b>0.3&&r<0.7*b&&g<0.7*b'; fi
}
count_hue() { count_where "$1" "$(hue_fx "$2")"; }
# The share (0 to 1) of the pixels of the picture $1 weighted by the -fx expression $2 (of the
# pixel's r, g, b, its column i, row j, ...), and the number of pixels where it is true. The
# expression is worked out once a pixel, into the red channel only: by default -fx works it out
# for each channel, three times the work for the same answer (a picture of the view took
# about 2.4 s of a processor, against 0.8 s).
mean_where() { convert "$1" -channel R -fx "$2" +channel -format '%[fx:mean.r]' info:; }
count_where() { convert "$1" -channel R -fx "$2" +channel -format '%[fx:int(mean.r*w*h+0.5)]' info:; }

# Prefs (the ninth title) > Surfaces... (row 12, dialog 139): surfaces drawn solid (item 6)
# and, with "potential" as $1, coloured by potential (item 15); then OK. The dialog's
# picture goes to $WORK/surfaces_dialog.png.
set_surfaces_solid() {
    local X Y WIDTH HEIGHT SCREEN WINDOW DIALOG
    choose_row 8 12
    DIALOG=$(wait_window '^Surfaces$') || fail "Prefs > Surfaces... did not open the surfaces dialog"
    wait_idle "$DIALOG"
    eval "$(xdotool getwindowgeometry --shell "$DIALOG")"
    xdotool mousemove $((X + 240)) $((Y + 42)) click 1
    if [ "${1:-}" = potential ]; then
        xdotool mousemove $((X + 280)) $((Y + 202)) click 1
    fi
    wait_idle "$DIALOG"
    import -window "$DIALOG" "$WORK/surfaces_dialog.png" 2>/dev/null || true
    xdotool mousemove $((X + 385)) $((Y + 375)) click 1
    wait_gone '^Surfaces$' "the surfaces dialog did not close"
}

# The program's number-entry dialog ("Enter a Number", or "Contour Level 1/2" from the map
# window) on screen, or status 1.
entry_dialog() {
    window_id '^(Enter a Number|Contour Level [12])$'
}

# Answers the colour picker titled $1 with the colour $2 $3 $4 (0 to 255): a click in its
# first field, the three values typed with Tab between them, then Return.
answer_colour_picker() {
    local picker value
    picker=$(wait_window "^$1\$") || fail "the colour picker did not open"
    wait_idle "$picker"
    xdotool mousemove --window "$picker" 175 52 click 1
    for value in "$2" "$3" "$4"; do
        xdotool key ctrl+a
        xdotool type "$value"
        xdotool key Tab
    done
    wait_idle "$picker"
    xdotool key Return
    wait_gone "^$1\$" "the colour picker did not close"
    wait_idle
}
