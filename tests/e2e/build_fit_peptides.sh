#!/bin/bash
# End-to-end run of Build > Find Best Fitting Peptides under Xvfb, looking at the screen: the
# raw sequence of ubiquitin (a FASTA file) and a traced fragment of it (residues 23 to 32 as
# poly-alanine, N, CA, C, O and CB of the crystal) are opened, then File > Load Electron
# Density Map > CCP4 reads a 3 A map of ubiquitin. With the fragment selected, the command
# lists its candidate sequences in a text window ("bestfit.txt"), the true stretch first
# (checked in the file), the fragment still poly-alanine in the view; a click on the first candidate line rebuilds the fragment with
# that sequence and its side chains appear in the view.
#
#   build_fit_peptides.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
printf '>ubiquitin\nMQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG\n' \
    > "$WORK/ubiquitin.fasta"
zcat "$HERE/../fixtures/pdb/1ubi.pdb.gz" |
    awk '/^ATOM/ { r = substr($0, 23, 4) + 0; a = substr($0, 13, 4);
                   if (r >= 23 && r <= 32 && (a == " N  " || a == " CA " || a == " C  " ||
                                              a == " O  " || a == " CB "))
                       print substr($0, 1, 17) "ALA" substr($0, 21) }
         END { print "END" }' > "$WORK/traced.pdb"
cp "$HERE/../fixtures/maps/1ubi_3A.ccp4.gz" "$WORK/1ubi_3A.ccp4.gz"
start_on "$WORK/ubiquitin.fasta" "$WORK/traced.pdb"
for w in $(xdotool search --onlyvisible --name '/inputlog[0-9]+\.txt$' 2>/dev/null); do
    move_window "$w" 1200 800
done
find_palette

load_ccp4_map "$WORK/1ubi_3A.ccp4.gz"

# The view centred on the fragment (the arrow key centres on the next residue of the current
# layer), the whole fragment selected, then Build (the fourth title) > Find Best Fitting Peptides
# (row 3).
for _ in 1 2 3 4 5; do key_in_view Right; done
command_key "$GRAPHIC" ctrl+a
shot_view "$WORK/traced.png"
choose_row 3 3
LIST=$(wait_window '/bestfit\.txt$') || fail "the list of candidates did not open in a text window"
expect_no_note "the threading"
LISTFILE=$(find "$WORK" -name bestfit.txt | head -n 1)
[ -n "$LISTFILE" ] || fail "no bestfit.txt in the temporary folder"
FIRST=$(sed -n 2p "$LISTFILE" | cut -c1-10)
echo "first candidate: $FIRST"
[ "$FIRST" = IENVKAKIQD ] || fail "the first candidate is $FIRST, not the traced stretch IENVKAKIQD"
move_window "$LIST" 0 0
xdotool windowraise "$LIST"
shot_idle "$LIST" "$WORK/list.png"
INK=$(convert "$WORK/list.png" -threshold 50% -negate -format '%[fx:int(mean*w*h+0.5)]' info:)
echo "list: $INK pixels of text"
[ "$INK" -ge 200 ] || fail "the list window shows no text"
xdotool windowraise "$GRAPHIC"
shot_view "$WORK/listed.png"
[ "$(differ traced listed)" -le 10 ] || fail "the threading changed the traced fragment"

# The first candidate: the list's second line (rows of ten pixels from the top).
xdotool windowraise "$LIST"
click_in "$LIST" 60 15
expect_no_note "applying a candidate"
xdotool windowraise "$GRAPHIC"
shot_view "$WORK/applied.png"
CHANGED=$(differ listed applied)
echo "applying the first candidate changed $CHANGED pixels"
[ "$CHANGED" -ge 150 ] || fail "clicking a line of the list did not rebuild the fragment"

kill -0 "$PID" 2>/dev/null || fail "the program ended"
quit_without_saving
expect_exit "Quit"
echo "PASS: Find Best Fitting Peptides lists the candidates and a clicked line rebuilds the fragment"
