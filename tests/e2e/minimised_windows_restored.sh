#!/bin/bash
# End-to-end run of windows minimised and brought back under openbox with its own settings,
# its minimise animation included: the 3D view and the tool window, each in use (active), are
# minimised by the minimise button openbox draws on their title bars and brought back by the
# window manager, by Alt+Shift+Tab from the other window (openbox's window cycling, which
# going backwards reaches first the window minimised last: it keeps minimised windows last)
# and by the request a pager sends (_NET_ACTIVE_WINDOW, as `xdotool windowactivate` sends it). Each comes back where it
# was, the other window stays where it was, and the screen shows the view at its place as
# it showed it before.
#
# openbox brings a window back by mapping it with its frame at the icon's spot, telling it its
# place (a synthetic ConfigureNotify) and moving the frame from there to that place over
# 0.15 s. The program read its window's place from the X server at the map and at the report,
# so the frame's place on the way, and took it for a move of the user's: the view (995 x 824
# at 20,115) came back at 550,960, most of it below the screen, and the tool window, which
# follows the view, went down with it. On a machine where the window manager gets the
# processor late the frame stays on its way longer; the run stops openbox as soon as it sees
# the frame on its way (SIGSTOP, then SIGCONT once the program is at rest), so that the
# program always meets the map and the report with the frame still on its way.
#
#   minimised_windows_restored.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

start_wm_on_entries 1ubi
# openbox stopped by a run that fails goes on, so that it can be ended.
trap '[ -z "$WM_PID" ] || kill -CONT "$WM_PID" 2>/dev/null || true; cleanup' EXIT
if [ -f "$WORK/openbox-rc.xml" ]; then
    grep -q '<animateIconify>yes</animateIconify>' "$WORK/openbox-rc.xml" ||
        fail "the run's openbox settings do not animate a minimised window"
    grep -q '<titleLayout>NLIMC</titleLayout>' "$WORK/openbox-rc.xml" ||
        fail "the run's openbox settings do not lay out the title bar as NLIMC"
fi

# The map state of the window $1 ("IsViewable", "IsUnviewable", "IsUnMapped" or "none").
map_state() {
    if probe_ask "mapped $1"; then
        echo "$PROBE_ANSWER"
    else
        xwininfo -id "$1" 2>/dev/null | awk '/Map State:/{print $3; found=1} END{if (!found) print "none"}'
    fi
}
# openbox's frame of the window $1 (the parent it put the window into).
frame_window() { xwininfo -children -id "$1" | awk '/Parent window id:/{print $4}'; }
# The window manager's state of the window $1 (WM_STATE: "Normal", "Iconic").
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | awk '/window state:/{print $3}'; }
# Whether the window $1 is minimised, openbox's animation over (its frame unmapped).
minimised() {
    [ "$(wm_state "$1")" = Iconic ] && [ "$(map_state "$(frame_window "$1")")" = IsUnMapped ]
}
# Whether the window manager has made the window $1 the active one.
active_is() { [ "$(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //')" = "$(printf '0x%x' "$1")" ]; }
# Whether the window $1 is shown again, openbox's animation over: its frame has the size of
# the window with the frame's extents (the animation shrinks the frame towards the icon).
shown_again() {
    local l r t b fw fh w h
    [ "$(wm_state "$1")" = Normal ] && [ "$(map_state "$1")" = IsViewable ] || return 1
    read -r l r t b <<< "$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ,)"
    read -r _ _ fw fh <<< "$(content_box "$(frame_window "$1")")"
    read -r _ _ w h <<< "$(content_box "$1")"
    [ "$fw" = $((w + l + r)) ] && [ "$fh" = $((h + t + b)) ]
}

# The centre "X Y" on the screen of the minimise button on the title bar of the window $1.
# openbox makes each button a window of the frame: with the title layout NLIMC, the three
# square buttons right of the title are minimise, maximise and close.
minimise_button() {
    local frame l r top id geometry at w h x y buttons=()
    frame=$(frame_window "$1")
    read -r l _ r _ <<< "$(frame_of "$1")"
    read -r _ top _ _ <<< "$(content_box "$1")"
    while read -r id geometry at; do
        [[ $geometry =~ ^([0-9]+)x([0-9]+) ]] || continue
        w=${BASH_REMATCH[1]}
        h=${BASH_REMATCH[2]}
        [[ $at =~ ^\+(-?[0-9]+)\+(-?[0-9]+)$ ]] || continue
        x=${BASH_REMATCH[1]}
        y=${BASH_REMATCH[2]}
        # Square, small, on the title bar's right half, shown.
        [ "$w" = "$h" ] && [ "$w" -ge 6 ] && [ "$w" -le 30 ] && [ "$y" -lt "$top" ] &&
            [ $((2 * x)) -gt $((l + r)) ] && [ "$(map_state "$id")" = IsViewable ] || continue
        buttons+=("$x $((x + w / 2)) $((y + h / 2))")
    done < <(xwininfo -tree -id "$frame" | awk '$NF ~ /^\+-?[0-9]+\+-?[0-9]+$/ {print $1, $(NF-1), $NF}')
    [ "${#buttons[@]}" -eq 3 ] || fail "openbox's title bar of the window $1 has ${#buttons[@]} buttons at its right, not 3"
    printf '%s\n' "${buttons[@]}" | sort -n | head -1 | cut -d' ' -f2-
}

# Alt+Shift+Tab: Alt and Shift held until openbox shows its list of windows (a window more on
# the screen), then released; openbox ends its cycling when Alt is released and brings the
# window chosen forward. (Sent at once, as a quick hand types them, the press and the releases
# were all taken by the X server before openbox, on a loaded machine, had the keyboard: openbox
# then began no cycling. Tab is not held: held, it repeats, and each repeat moved the cycling
# on by a window.) On a loaded machine openbox at times took no cycling from a press sent so
# (the window in front had the keys): when openbox has been at rest for 3 s without showing
# its list, the keys are released and pressed again, as a person would.
cycle_back() {
    local before try
    find_windows ''
    before=" $WINDOW_IDS "
    list_shown() {
        local id
        find_windows ''
        for id in $WINDOW_IDS; do [[ $before == *" $id "* ]] || return 0; done
        return 1
    }
    list_or_wm_at_rest() {
        local ticks=-1 quiet_since=$SECONDS
        while ! list_shown; do
            program_load "$WM_PID"
            if [ "$LOAD_TICKS" != "$ticks" ] || [ "$LOAD_RUNNING" = 1 ]; then
                ticks=$LOAD_TICKS
                quiet_since=$SECONDS
            fi
            [ $((SECONDS - quiet_since)) -lt 3 ] || return 1
            nap 0.1
        done
    }
    for try in 1 2 3; do
        xdotool keydown alt keydown shift key Tab
        if list_or_wm_at_rest; then
            xdotool keyup shift keyup alt
            return 0
        fi
        xdotool keyup shift keyup alt
        echo "openbox showed no list of windows at Alt+Shift+Tab (try $try)"
        wait_idle
    done
    fail "openbox showed no list of windows at Alt+Shift+Tab, three times"
}

# The picture of the screen where the window $1 stood ("X Y W H" $2) into the file $3.
screen_at() {
    local x y w h
    read -r x y w h <<< "$2"
    import -window root -crop "${w}x$h+$x+$y" +repage "$3" 2>/dev/null || fail "no picture of the screen into $3"
}

# Minimises the window $1 ($2 names it) by the minimise button of its title bar, then brings
# it back by "$3" (alt-tab or pager), catching openbox's animation on the way back; the view
# and the tool window stand where they stood before ($VIEW0 and $TOOL0), and the screen shows
# the view there as before.
minimise_and_restore() {
    local win=$1 what=$2 road=$3 place button frame stopped=0 box state
    place=$(content_box "$win")
    # In use before it is minimised: the window has the keyboard.
    xdotool windowactivate "$win"
    wait_for "$what did not become the active window" active_is "$win"
    wait_idle
    button=$(minimise_button "$win")
    xdotool mousemove $button click 1
    wait_for "$what was not minimised by its title bar's button" minimised "$win"
    wait_idle
    [ "$(content_box "$TOOL")" = "$TOOL0" ] || [ "$win" = "$TOOL" ] ||
        fail "minimising $what moved the tool window from $TOOL0 to $(content_box "$TOOL")"
    [ "$(content_box "$GRAPHIC")" = "$VIEW0" ] || [ "$win" = "$GRAPHIC" ] ||
        fail "minimising $what moved the view from $VIEW0 to $(content_box "$GRAPHIC")"

    case $road in
    alt-tab)
        # The user turns to the other window first: openbox puts the window it activates
        # first in its focus order, and going backwards from it reaches the minimised window.
        # (The window openbox gave the keyboard when the window was minimised may stand after
        # another one in that order: the cycle then reached that one.)
        local other=$GRAPHIC
        [ "$win" != "$GRAPHIC" ] || other=$TOOL
        xdotool windowactivate "$other"
        wait_for "the other window did not become the active one" active_is "$other"
        wait_idle
        cycle_back
        ;;
    pager) xdotool windowactivate "$win" ;;
    esac
    # The frame on its way: openbox is stopped until the program has handled what it was told.
    leaves_or_shown() {
        read -r box <<< "$(content_box "$win")"
        if [ "$box" != "$place" ] && [ "$(map_state "$win")" = IsViewable ]; then
            kill -STOP "$WM_PID"
            stopped=1
            return 0
        fi
        # Shown at its place: the animation ended before a look found it on its way.
        [ "$box" = "$place" ] && shown_again "$win"
    }
    until leaves_or_shown; do
        poll_budget || fail "$what did not come back by $road"
        nap 0.005
    done
    if [ "$stopped" = 1 ]; then
        echo "$what by $road: openbox stopped with the window at $box on its way back"
        wait_idle
        kill -CONT "$WM_PID"
    else
        echo "$what by $road: the animation was over before a look (no stop)"
    fi
    wait_for "$what did not come back by $road" shown_again "$win"
    wait_idle
    state="the view at $(content_box "$GRAPHIC") (was $VIEW0), the tool window at $(content_box "$TOOL") (was $TOOL0)"
    echo "after $what came back by $road: $state"
    [ "$(content_box "$GRAPHIC")" = "$VIEW0" ] && [ "$(content_box "$TOOL")" = "$TOOL0" ] ||
        fail "$what minimised and brought back by $road: $state"
    screen_at "$GRAPHIC" "$VIEW0" "$WORK/view_after_$road.png"
    local d w h
    read -r _ _ w h <<< "$VIEW0"
    d=$(changed_pixels "$WORK/view_before.png" "$WORK/view_after_$road.png")
    [ "$d" -le $((w * h / 100)) ] ||
        fail "after $what came back by $road the screen shows something else than the view where it was ($d pixels differ)"
}

# A look of the tight loop above: at most E2E_TIMEOUT seconds in all.
LOOP_END=0
poll_budget() { [ "$SECONDS" -lt "$LOOP_END" ]; }

xdotool windowraise "$GRAPHIC"
wait_idle
VIEW0=$(content_box "$GRAPHIC")
TOOL0=$(content_box "$TOOL")
echo "the view at $VIEW0, the tool window at $TOOL0"
xdotool mousemove 5 1000
wait_idle
screen_at "$GRAPHIC" "$VIEW0" "$WORK/view_before.png"

for step in "$GRAPHIC:the view:alt-tab" "$GRAPHIC:the view:pager" "$TOOL:the tool window:pager" \
    "$TOOL:the tool window:alt-tab"; do
    IFS=: read -r win what road <<< "$step"
    LOOP_END=$((SECONDS + E2E_TIMEOUT))
    minimise_and_restore "$win" "$what" "$road"
    xdotool mousemove 5 1000
done

keep_shots
quit_without_saving
expect_exit "Quit"
echo "PASS: the view and the tool window, minimised and brought back by the window manager, are where they were"
