#!/bin/bash
# End-to-end run of the desktop program as root in a home of an ordinary user (uid and gid
# 65534, ORMEX_HOME naming it, as `sudo` with the user's environment does), under Xvfb: the
# run opens ubiquitin, removes one residue (Build > Remove Selected Residues) and is stopped
# by SIGTERM, so that it keeps the changed layer in the home's recovered folder and saves its
# preferences and recent files. Nothing in the home is root's after it: the recovered folder
# and the copy in it are the user's. A second run finds recovered to be the user's link to a
# folder of root's: it keeps nothing there, says which layer and why, and root's folder stays
# as it was. Then the user's own run starts in that home as before.
#
#   root_run_recovered.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

USER_ID=65534
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: a home of another user is made by root only"
    exit 0
fi
cp "$HERE/../../data/examples/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
# The user's home inside the run's folder, which the user may pass through.
U="$WORK/user"
mkdir "$U"
ln -s "$BIN/_stuff_" "$U/_stuff_"
cp -r "$BIN/usrstuff" "$U/usrstuff"
rm -f "$U/usrstuff/Default.prf" "$U/usrstuff/recfiles.ini"
chown -hR "$USER_ID:$USER_ID" "$U"
chmod 711 "$WORK"
LAUNCH_HOME=$U

# Starts on ubiquitin, removes its sixth residue and ends the run by SIGTERM within 2 s.
changed_then_term() {
    start_on_changed_ubiquitin
    term_ends_at_once "$1"
}

# What in the home is not the user's (owner or group), one line each.
not_the_users() { find "$U" \( ! -user "$USER_ID" -o ! -group "$USER_ID" \) -printf '%u:%g %m %p\n'; }

# ---------------------------------------------------------------- 1. the recovered folder made
changed_then_term "the run as root"
expect_kept_ubiquitin "$U"
[ -s "$U/usrstuff/Default.prf" ] || fail "the preferences were not saved"
[ -s "$U/usrstuff/recfiles.ini" ] || fail "the recent files were not saved"
[ "$(stat -c %a "$U/recovered")" = 700 ] || fail "the recovered folder has mode $(stat -c %a "$U/recovered")"
[ -e "$U/temp" ] && fail "the run as root made its temporary folder in the user's home"
ROOTS=$(not_the_users)
[ -z "$ROOTS" ] || fail "the run as root left in the user's home what is not the user's:
$ROOTS"

# ---------------------------------------------------------------- 2. recovered a link of the user's
rm -rf "$U/recovered"
mkdir -m 755 "$WORK/roots"
echo "root's own" > "$WORK/roots/root.txt"
ln -s "$WORK/roots" "$U/recovered"
chown -h "$USER_ID:$USER_ID" "$U/recovered"
changed_then_term "the run as root with recovered a link"
[ "$(ls -A "$WORK/roots")" = root.txt ] || fail "the run wrote into root's folder behind the user's link: $(ls -A "$WORK/roots")"
[ "$(cat "$WORK/roots/root.txt")" = "root's own" ] || fail "root's file changed"
[ -L "$U/recovered" ] || fail "the link is gone"
grep -qF "ormex: the unsaved layer \"1ubi\" was not kept: $U/recovered: it is reached through the link $U/recovered, which is not the running user's own" "$LOG" ||
    fail "the run did not say that the layer was not kept, nor why"
ROOTS=$(not_the_users)
[ -z "$ROOTS" ] || fail "the run as root left in the user's home what is not the user's:
$ROOTS"

# ---------------------------------------------------------------- 3. the user's own run
if setpriv --reuid="$USER_ID" --regid="$USER_ID" --clear-groups test -x "$ORMEX" -a -r "$WORK/1ubi.pdb.gz" 2>/dev/null; then
    rc=0
    (cd "$U" && ORMEX_HOME="$U" setpriv --reuid="$USER_ID" --regid="$USER_ID" --clear-groups \
        "$ORMEX" --headless "$WORK/1ubi.pdb.gz") > "$WORK/user.log" 2>&1 || rc=$?
    [ "$rc" -eq 0 ] || { cat "$WORK/user.log" >&2; fail "the user's own run ended with status $rc"; }
    grep -q "Fatal Error" "$WORK/user.log" && { cat "$WORK/user.log" >&2; fail "the user's own run did not start"; }
    [ -d "$U/temp" ] || fail "the user's own run made no temporary folder in its home"
else
    echo "note: user $USER_ID cannot reach this build's program; its own run is not tried"
fi
echo "ok"
