# What the Fit menu's end-to-end scripts share, sourced after e2e_lib.bash: the program
# started in $WORK on two homologous cytochromes, the size of what the graphic window draws,
# the choice of a Fit menu row and the selection of every group. (Named .bash so that the
# build does not register it as a test of its own.)

# Starts the program in $WORK and opens cytA.pdb.gz and cytB.pdb.gz (copied there) with
# File > Open (Ctrl+O, the chooser answered by typing the name); sets PID, BAR and GRAPHIC.
open_two_cytochromes() {
    cp "$HERE/../fixtures/align/d1cih__.pdb.gz" "$WORK/cytA.pdb.gz"
    cp "$HERE/../fixtures/align/d1lfma_.pdb.gz" "$WORK/cytB.pdb.gz"
    start_empty
    command_key "$BAR" ctrl+o
    answer_chooser "Open" "cytA.pdb.gz"
    GRAPHIC=$(wait_window '^cytA  \(.* x [0-9]+ \)$') || fail "the graphic window did not appear after File > Open"
    # The start-up splash, shown after the first load (and its notes), stays two seconds and
    # then goes when the pointer moves: the pointer goes back and forth until it has gone.
    SPLASH_SEEN=""
    SPLASH_X=5
    past_splash() {
        local note
        if note=$(alert_up); then
            xdotool windowfocus --sync "$note" key Return
            return 1
        fi
        if window_id '^About Ormex$' > /dev/null; then
            SPLASH_SEEN=1
            SPLASH_X=$((11 - SPLASH_X))
            xdotool mousemove "$SPLASH_X" 300
            return 1
        fi
        [ -n "$SPLASH_SEEN" ]
    }
    wait_for "the splash window did not show after the first load and go when the pointer moved" past_splash
    wait_notes
    xdotool mousemove --window "$GRAPHIC" 100 100
    wait_idle
    command_key "$GRAPHIC" ctrl+o
    answer_chooser "Open" "cytB.pdb.gz"
    wait_window '^cytB  \(' > /dev/null || fail "the graphic window does not show cytB.pdb.gz after File > Open"
    wait_notes
}

# The area (pixels) of the box around what is drawn in a screenshot of the graphic window,
# taken into the file $1 once the program is at rest.
drawn_box() {
    shot_idle "$GRAPHIC" "$1"
    local colours
    colours=$(identify -format '%k' "$1")
    [ "$colours" -ge 4 ] || fail "the graphic window shows no molecule ($colours colours)"
    convert "$1" -fuzz 3% -trim -format '%w %h' info: | awk '{ print $1 * $2 }'
}

# After the fit $1: the picture has changed since $WORK/before.png (whose box is $BEFORE)
# and the molecules cover a smaller box (one fold on top of the other); sets AFTER.
expect_superposed() {
    AFTER=$(drawn_box "$WORK/after.png")
    kill -0 "$PID" 2>/dev/null || fail "the program ended during $1"
    local diff
    diff=$(changed_pixels "$WORK/before.png" "$WORK/after.png")
    [ "$diff" -ge 500 ] || fail "the picture did not change after $1 ($diff pixels)"
    [ "$AFTER" -lt $((BEFORE * 9 / 10)) ] ||
        fail "the molecules do not cover a smaller box after $1 ($BEFORE before, $AFTER after)"
}

# Chooses the Fit menu's row $1 (counted from 0 at the first item, separators apart): Fit
# is the sixth title.
choose_fit() { choose_row 5 $(($1 + 1)); }

# Select > All with Shift held: every group of the marked layers (layers are marked when
# loaded). The Select menu is the third title; All its second row.
select_all_marked() { choose_row --shift 2 2; }

# Accepts the layer-choice window of the fit commands ("RMS", "SelectTwoLayers" or
# "AlignSeqGroup", $1; "RMS" by default) with Return: with two layers it proposes the
# first as the reference and the second as the moving layer.
accept_layer_choice() {
    local id
    id=$(wait_window "^${1:-RMS}\$") || fail "the layer choice \"${1:-RMS}\" did not appear"
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    wait_idle "$id"
    xdotool key Return
    wait_gone_id "$id"
}

# The two cytochromes opened and aligned (Fit > Iterative Magic Fit, the layer choice
# accepted), then Window > Alignment (Ctrl+L) moved to the bottom of the screen; sets ALIGN.
open_aligned_cytochromes() {
    open_two_cytochromes
    command_key "$GRAPHIC" ctrl+shift+m
    accept_layer_choice
    wait_notes
    open_alignment_window
}

# A screenshot of the alignment window into $WORK/$1.png, the pointer moved off it first.
shot_align() {
    xdotool mousemove 5 300 2>/dev/null || true
    shot_idle "$ALIGN" "$WORK/$1.png"
}
