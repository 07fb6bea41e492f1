#!/bin/bash
# End-to-end run under Xvfb of a path too long for the program's path buffers: 1,030
# characters whose first 1,023 name another structure file that exists (the file a shortened
# copy of the path would open or overwrite). A person pastes the path into the field of the
# chooser as the chooser opens it and presses Return: File > Open PDB File (Ctrl+O), the tool
# window's text icon with Option (Alt) held, File > Save > Current Layer (Ctrl+S, the saves
# that write through a temporary file) and File > Save > Sequence (FASTA) (the other saves'
# chooser, SaveFile). Each time a note says "The file name is too long" (its text is the
# picture of the note the program shows for the same path named on its command line) and
# nothing else happens: no layer and no text window opens, and neither file changes.
#
#   long_path_refused.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"

# The long path, in folders of at most 200-character names (whatever the length of $WORK),
# its last name 100 to 200 characters long: WHOLE holds 1ubi, SHORT (its first 1,023
# characters) 1hel.
AT="$WORK/long"
letter=a
while [ $((1030 - ${#AT} - 1)) -gt 200 ]; do
    rest=$((1030 - ${#AT} - 1))
    n=$((rest - 101 < 200 ? rest - 101 : 200))
    AT="$AT/$(printf "%${n}s" "" | tr ' ' "$letter")"
    letter=$(echo "$letter" | tr 'a-y' 'b-z')
done
mkdir -p "$AT"
NAME=$(printf "%$((1030 - ${#AT} - 1 - 7))s" "" | tr ' ' n)
WHOLE="$AT/$NAME-longer"
SHORT="$AT/$NAME"
[ ${#WHOLE} -eq 1030 ] && [ "${WHOLE:0:1023}" = "$SHORT" ] || fail "the long path was not made"
zcat "$HERE/../fixtures/pdb/1ubi.pdb.gz" > "$WHOLE"
zcat "$HERE/../fixtures/pdb/1hel.pdb.gz" > "$SHORT"
SUMS=$(md5sum "$WHOLE" "$SHORT")
FILES=$(find "$WORK/long" -type f | sort)
unchanged() {
    [ "$(md5sum "$WHOLE" "$SHORT")" = "$SUMS" ] || fail "$1: a file of the long folders changed"
    [ "$(find "$WORK/long" -type f | sort)" = "$FILES" ] || fail "$1: a file was written in the long folders"
}

# The note that refuses the long path (none: fails saying "no note refused the long path
# $1"): the band of its picture above its button (the button's look depends on the pointer
# and the focus) into $WORK/text_$2.png; then it is answered.
take_note() {
    local note
    note=$(wait_window '^Note$') || fail "no note refused the long path $1"
    shot_idle "$note" "$WORK/note_$2.png"
    convert "$WORK/note_$2.png" -crop x40+0+0 +repage "$WORK/text_$2.png"
    xdotool windowfocus --sync "$note" key Return
    wait_gone_id "$note"
}

# The program started on the long path and on 1ubi: the long path is refused with a note,
# whose text the other refusals must show again.
start_wm "$WORK" || exit 1
launch "$WHOLE" "$WORK/1ubi.pdb.gz"
take_note "of the command line" command_line
wait_view
TITLE=$(xdotool getwindowname "$GRAPHIC")
case "$TITLE" in 1ubi*) ;; *) fail "the 3D view shows \"$TITLE\", not 1ubi alone" ;; esac

# Pastes the long path into the chooser $1 (titled $2) over what its field holds, as a
# person does (Ctrl+A, Ctrl+V), then Return once the chooser has taken it.
paste_long_path() {
    printf '%s' "$WHOLE" | xclip -selection clipboard
    xdotool key ctrl+a
    xdotool key ctrl+v
    wait_idle "$1"
    import -window "$1" "$WORK/pasted_$3.png" 2>/dev/null || true
    xdotool key Return
    wait_gone "^$2\$" "the chooser \"$2\" did not close"
}
# The note that refuses the path, with the text of the note of the command line; then
# nothing opened and nothing written. $1 says after what.
expect_refusal() {
    take_note "after $1" "$2"
    if [ "$(changed_pixels "$WORK/text_command_line.png" "$WORK/text_$2.png")" -ne 0 ]; then
        keep_shots
        fail "the note after $1 is not the note \"The file name is too long\""
    fi
    expect_no_note "$1"
    [ "$(xdotool getwindowname "$GRAPHIC")" = "$TITLE" ] ||
        fail "after $1 the 3D view shows \"$(xdotool getwindowname "$GRAPHIC")\""
    no_window "nnnnnnnn" || fail "after $1 a window shows the file of the long folders"
    unchanged "$1"
}

# 1. File > Open PDB File... (Ctrl+O).
command_key "$GRAPHIC" ctrl+o
OPEN=$(chooser "Open")
paste_long_path "$OPEN" "Open" open
expect_refusal "File > Open" open

# 2. The tool window's text icon (left of the tool window's lower strip) clicked with Alt
# (Option) held opens a text file of the user's choice.
click_text_icon --option
TEXT=$(chooser "Open a text file")
paste_long_path "$TEXT" "Open a text file" text
expect_refusal "an Option-click on the text icon" text

# 3. File > Save > Current Layer... (Ctrl+S): the save chooser's field holds a name at first.
command_key "$GRAPHIC" ctrl+s
SAVE=$(chooser "Save as")
paste_long_path "$SAVE" "Save as" save
# The long path names a file that exists: the chooser asks before replacing it.
answer_alert '^Replace File$' Return "saving over the long path's file did not ask first"
expect_refusal "File > Save > Current Layer" save

# 4. File > Save > Sequence (FASTA)... (row 15 of File, row 7 of its Save submenu).
choose_row 0 15 7
SEQUENCE=$(chooser "Save as")
paste_long_path "$SEQUENCE" "Save as" sequence
answer_alert '^Replace File$' Return "saving the sequence over the long path's file did not ask first"
expect_refusal "File > Save > Sequence (FASTA)" sequence

kill -0 "$PID" 2>/dev/null || fail "the program ended"
keep_shots
quit_without_saving
expect_exit "Quit"
echo "PASS: a path of 1,030 characters is refused with a note in the choosers of File > Open,"
echo "      the text icon and two saves, and the file of its first 1,023 characters is untouched"
