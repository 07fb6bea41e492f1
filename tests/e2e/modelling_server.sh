#!/bin/bash
# End-to-end run of the modelling server's menu under Xvfb, looking at the screen, against the
# local stand-in server over TLS with a certificate made for the run: Prefs > KeldaModel...
# takes the template-search address and the e-mail; KeldaModel > Login asks for the password
# in its dialog and logs in; with ubiquitin selected, a template search is submitted and the
# job shows in the Check Status submenu; the job is polled by hand from that submenu until it
# finishes, and its result opens in a text window. The password is written to no file.
#
#   modelling_server.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
SOURCE="$WORK/1ubi.pdb.gz"
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$SOURCE"
PASSWORD='s3cret&pw'

# The server: a certificate for 127.0.0.1, the stand-in listening on a free port.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
    -addext 'subjectAltName=IP:127.0.0.1,DNS:localhost' \
    -keyout "$WORK/server.key" -out "$WORK/server.crt" > /dev/null 2>&1 || fail "no certificate"
mkdir -p "$WORK/replies"
python3 "$HERE/../net/http_server.py" "$WORK/replies" "$WORK/requests.log" \
    "$WORK/server.crt" "$WORK/server.key" > "$WORK/port" 2> "$WORK/server.log" &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null || true; cleanup' EXIT
poll test -s "$WORK/port" || fail "the local server did not start"
PORT=$(head -n 1 "$WORK/port")
[ -n "$PORT" ] || fail "the local server did not start"
export ORMEX_kModelServerBase="https://127.0.0.1:$PORT"
export ORMEX_gHttpCABundle="$WORK/server.crt"

start_on --log 1 "$SOURCE"
command_key "$GRAPHIC" ctrl+a
wait_idle

# Prefs > KeldaModel...: the template-search address (field 5) and the e-mail (field 7).
before="$WORK/before.png"
import -window root "$before"
choose_row 8 19
DLG=$(wait_window '^Kelda-Model Preferences$') || fail "the KeldaModel preferences dialog did not open"
shot_idle root "$WORK/prefs.png"
[ "$(changed_pixels "$before" "$WORK/prefs.png")" -ge 1000 ] || fail "the preferences dialog is not on the screen"
eval "$(xdotool getwindowgeometry --shell "$DLG")"
# Each field is clicked, its text selected whole and replaced; then OK.
fill_field() {
    xdotool mousemove $((X + 300)) $((Y + $1)) click 1
    wait_idle "$DLG"
    xdotool key ctrl+a
    xdotool type --delay 20 "$2"
    wait_idle "$DLG"
}
fill_field 71 "https://127.0.0.1:$PORT/templates"
fill_field 127 "someone@example.org"
import -window root "$WORK/prefs_filled.png"
xdotool mousemove $((X + 468)) $((Y + 204)) click 1
wait_gone '^Kelda-Model Preferences$' "the preferences dialog stayed open after OK"

# KeldaModel > Login: the password dialog, the login request.
choose_row 9 22
PWD_DLG=$(wait_window '^Password$') || fail "the password dialog did not open"
shot_idle root "$WORK/password.png"
xdotool windowfocus --sync "$PWD_DLG" 2>/dev/null || true
xdotool type --delay 20 "$PASSWORD"
xdotool key Return
wait_gone '^Password$' "Return did not close the password dialog"
# The server's log shows each request the program made.
logged() { grep -q "$1" "$WORK/requests.log" 2>/dev/null; }
wait_for "no login request reached the server" logged 'account_login2'
expect_no_note "the login"

# KeldaModel > Submit Template Search: the server's job id is announced and followed.
choose_row 9 24
NOTE=$(wait_window '^Note$') || fail "no note after the template search was submitted"
xdotool windowfocus --sync "$NOTE" key Return
wait_gone_id "$NOTE"
wait_for "the template search was not submitted" logged 'tools_targetidentification2'
wait_idle

# KeldaModel > Check Status > the job (row 2 of the submenu): the first poll finds it running
# and opens nothing; the second finds it finished and its page opens in a text window.
# Requests the server has logged.
requests() { wc -l < "$WORK/requests.log"; }
more_requests_than() { [ "$(requests)" -gt "$1" ]; }
SEEN=$(requests)
choose_row 9 23 2
wait_for "the first poll of the job did not reach the server" more_requests_than "$SEEN"
wait_idle
xdotool search --onlyvisible --name '/P42\.txt$' > /dev/null 2>&1 && fail "a running job's page was shown"
choose_row 9 23 2
RESULT=$(wait_window '/P42\.txt$') || fail "the finished job's page did not open"
shot_idle root "$WORK/result.png"
[ "$(changed_pixels "$WORK/menu.png" "$WORK/result.png")" -ge 1000 ] || fail "the result window is not on the screen"
page=$(find "$WORK" -name P42.txt | head -n 1)
[ -n "$page" ] && grep -q 'Template hits for P42' "$page" || fail "the job's page was not stored"

# The password and the session token are in no file the program wrote.
if grep -rl --exclude=requests.log -e "$PASSWORD" -e 'TK0001' "$WORK" 2>/dev/null | grep -v '\.png$'; then
    fail "the password or the token was written to a file"
fi

kill -0 "$PID" 2>/dev/null || fail "the program ended"
quit_without_saving
expect_exit "Quit"
echo "PASS: the modelling server's login, submission and polled result through the menus"
