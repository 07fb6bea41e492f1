#!/bin/bash
# End-to-end run of the pictures of the 3D view under Xvfb, looking at the screen: ubiquitin
# is opened; File > Save > Image (Ctrl+E) writes a PNG of the view's size showing the
# element colours; Edit > Copy (Ctrl+C) with the view in front puts the same picture on the
# X clipboard, read back with xclip as image/png; File > Save > Pov-Ray Scene... to a name
# that cannot be written says so and leaves no include file, to one that can writes both
# files (and to a name in a folder "my.d" the include file beside the scene, in that
# folder); Display > Render with POV (the menu's last item) asks in its dialog and, with
# POV-Ray installed, renders the scene and hands the picture to the desktop's viewer (a
# stand-in xdg-open that records what it is given).
#
#   pictures.sh PATH/TO/ormex
set -euo pipefail
source "$(dirname "$0")/e2e_lib.bash"
private_install recfiles.ini
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
# The desktop's viewer: a stand-in that writes down the file it was asked to open.
mkdir -p "$WORK/fakebin"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s/opened.txt"\n' "$WORK" > "$WORK/fakebin/xdg-open"
chmod +x "$WORK/fakebin/xdg-open"
export PATH="$WORK/fakebin:$PATH"

start_on "$WORK/1ubi.pdb.gz"
move_load_log 700
xdotool windowraise "$GRAPHIC"
wait_idle

# Pixels of $1 within 10% of the colour $2.
count() {
    convert "$1" -fuzz 10% -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:int(mean*w*h+0.5)]' info:
}

# --- File > Save > Image
command_key "$GRAPHIC" ctrl+e
answer_chooser "Save picture as" "$WORK/view.png"
wait_file "$WORK/view.png" || fail "Save > Image wrote nothing"
SIZE=$(identify -format '%w %h %[channels]' "$WORK/view.png") || fail "the image is no PNG"
read -r W H CH <<< "$SIZE"
[ "$W" -ge 200 ] && [ "$H" -ge 200 ] || fail "the image is only $W x $H"
[ "$CH" = "srgb" ] || [ "$CH" = "rgb" ] || fail "the image has channels $CH, not RGB"
[ "$(identify -format '%[Software]' "$WORK/view.png")" = "Ormex" ] || fail "no Software text in the image"
[ "$(count "$WORK/view.png" 'rgb(255,0,0)')" -gt 20 ] || fail "the image shows no oxygen red"
shot_idle "$GRAPHIC" "$WORK/screen.png"
[ "$(count "$WORK/screen.png" 'rgb(255,0,0)')" -gt 20 ] || fail "the view shows no oxygen red"

# --- Edit > Copy with the view in front
command_key "$GRAPHIC" ctrl+c
# The clipboard (of this run's own X server) offers the picture once the program owns it.
offers_png() { timeout 10 xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx 'image/png'; }
wait_for "the clipboard offers no image/png after Copy" offers_png
timeout 10 xclip -selection clipboard -t image/png -o > "$WORK/clip.png" || fail "the clipboard image cannot be read"
[ "$(identify -format '%w %h' "$WORK/clip.png")" = "$W $H" ] || fail "the clipboard image is not $W x $H"
DIFF=$(changed_pixels "$WORK/clip.png" "$WORK/view.png")
[ "$DIFF" -lt $((W * H / 100)) ] || fail "the clipboard image differs from the saved one in $DIFF pixels"

# --- File > Save > Pov-Ray Scene...: a scene that cannot be written (its name a link into a
# folder that is not there, as on a disk that is gone) leaves no include file beside it; a
# scene that can be written comes with its include file.
ln -s /nonexistent-ormex-folder/scene.pov "$WORK/lost.pov"
# File (title 0) > Save (row 15) > Pov-Ray Scene... (row 15 of the submenu).
choose_row 0 15 15
answer_chooser "Save the POV-Ray scene as" "$WORK/lost.pov"
NOTE=$(wait_window '^Note$') || fail "no note that the scene cannot be written"
shot_idle "$NOTE" "$WORK/note.png"
dismiss_notes
[ ! -e "$WORK/lost.inc" ] || fail "the include file was left beside a scene that was not written"
LEFT=$(find "$WORK" -maxdepth 1 -name '.*.ormex-*')
[ -z "$LEFT" ] || fail "a temporary file was left: $LEFT"
choose_row 0 15 15
answer_chooser "Save the POV-Ray scene as" "$WORK/scene.pov"
wait_file "$WORK/scene.pov" || fail "the scene was not written"
[ -s "$WORK/scene.inc" ] || fail "the scene's include file was not written"
grep -q "#include \"$WORK/scene.inc\"" "$WORK/scene.pov" || fail "the scene does not name its include file"
expect_no_note "the scene"
# A scene named without an extension in a folder whose name has a dot four characters from
# its end: the include file is the scene's name and ".inc", beside it in that folder, never
# beside the folder.
mkdir -p "$WORK/my.d"
choose_row 0 15 15
CHOOSER=$(chooser "Save the POV-Ray scene as")
# The full path, typed into the cleared field at a person's pace, is taken as it is.
xdotool key ctrl+a
xdotool type --delay 120 "$WORK/my.d/x"
wait_idle "$CHOOSER"
import -window "$CHOOSER" "$WORK/typed.png" 2>/dev/null || true
xdotool key Return
wait_file "$WORK/my.d/x" || fail "the scene in my.d was not written (the chooser as typed into: $WORK/typed.png)"
[ -s "$WORK/my.d/x.inc" ] || fail "the include file is not beside the scene in my.d"
[ ! -e "$WORK/my.inc" ] || fail "the include file was written beside the folder my.d"
grep -q "#include \"$WORK/my.d/x.inc\"" "$WORK/my.d/x" || fail "the scene in my.d does not name its include file"
expect_no_note "the scene in my.d"

# --- Display > Render with POV
# Display is the seventh title.
open_title 6
# Down into the menu, then on down: the selection stops at the last item that can be chosen.
for _ in $(seq 1 30); do xdotool key Down; done
wait_idle
import -window root "$WORK/menu.png" 2>/dev/null || true
[ -n "${PICTURES_DEBUG:-}" ] && cp "$WORK/menu.png" "$PICTURES_DEBUG/menu.png"
xdotool key Return
if command -v povray > /dev/null; then
    DLG=$(wait_window '^Render with POV-Ray$') || fail "the ray-tracer dialog did not appear"
    xdotool windowfocus --sync "$DLG" 2>/dev/null || true
    wait_idle "$DLG"
    xdotool key Return
    wait_file "$WORK/opened.txt" || fail "no picture was handed to the desktop's viewer"
    PICTURE=$(head -n 1 "$WORK/opened.txt")
    [ -s "$PICTURE" ] || fail "the picture $PICTURE is missing"
    [ "$(identify -format '%w %h' "$PICTURE")" = "640 480" ] || fail "the rendered picture is not 640 x 480"
    [ -s "$WORK/usrstuff/1ubi.pov" ] && [ -s "$WORK/usrstuff/1ubi.inc" ] || fail "the scene is not in usrstuff"
    expect_no_note "the render"
    echo "PASS: image saved, copied to the clipboard and rendered with POV-Ray"
else
    wait_window '^Note$' > /dev/null || fail "no note that POV-Ray is missing"
    dismiss_notes
    echo "PASS: image saved and copied to the clipboard (POV-Ray is not installed: render skipped)"
fi
