#!/usr/bin/env bash
# Installs a build into a fresh prefix (`cmake --install`) and runs the installed program
# headless twice as a new user, on the installed example: the first run makes the user's
# folder from the installed defaults, the second keeps the user's changes, each run removes
# its temporary folder at quit, and nothing is written under the prefix. The desktop back
# end's module is installed where the program finds it, and a headless run never loads it.
# Usage: check_install_tree.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/ormex-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/ormex" ] || fail "no program in $prefix/bin"
[ -f "$prefix/lib/ormex/ormex_desktop.so" ] || fail "no desktop module in $prefix/lib/ormex"
for f in _stuff_/Rotolib.aa usrstuff/user.htm usrstuff/matrix/default.txt examples/1ubi.pdb.gz; do
  [ -f "$prefix/share/ormex/$f" ] || fail "share/ormex/$f not installed"
done
# Every entry under the prefix with its size and time of change (a file or folder created,
# written or removed under it shows).
snapshot() { find "$prefix" -printf '%p %s %T@ %C@\n' | sort; }
before=$(snapshot)

mkdir -m 700 "$work/home" "$work/runtime"
run() {
  env -u ORMEX_HOME -u XDG_CONFIG_HOME HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
    "$prefix/bin/ormex" --headless "$prefix/share/ormex/examples/1ubi.pdb.gz" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "the installed program failed"; }
}
user=$work/home/.config/ormex
# The first run also lists the libraries the loader maps: none of the desktop's, and none of
# GL's where they are loaded on first use (an open and save draws nothing).
LD_DEBUG=files run
! grep -E 'file=[^ ]*(ormex_desktop|libfltk|libXft)' "$work/log" || fail "a headless run loaded the desktop"
if [ "$(uname -m)" = x86_64 ]; then
  ! grep -E 'file=[^ ]*lib(OpenGL|GL|GLU|EGL|GLX)\.so' "$work/log" || fail "a headless run loaded GL"
fi
for f in usrstuff/user.htm usrstuff/matrix/default.txt usrstuff/customcolor.txt usrstuff/Default.prf; do
  [ -f "$user/$f" ] || fail "first run: $user/$f missing"
done
[ -d "$user/download" ] && [ -d "$user/scripts" ] || fail "first run: no download or scripts folder"
cmp -s "$prefix/share/ormex/usrstuff/customcolor.txt" "$user/usrstuff/customcolor.txt" ||
  fail "first run: customcolor.txt is not the installed default"
[ "$(stat -c %a "$work/runtime/ormex")" = 700 ] || fail "the temporary folder is not private"
[ -z "$(ls -A "$work/runtime/ormex")" ] || fail "the run left its temporary folder: $(ls "$work/runtime/ormex")"

echo "mine 1.0 0.5 0.25" >>"$user/usrstuff/customcolor.txt"
echo "my matrix" >"$user/usrstuff/matrix/mine.txt"
rm "$user/usrstuff/POVrender.sh"
mine=$(md5sum "$user/usrstuff/customcolor.txt")
run
[ "$(md5sum "$user/usrstuff/customcolor.txt")" = "$mine" ] || fail "second run: customcolor.txt changed"
[ -f "$user/usrstuff/matrix/mine.txt" ] || fail "second run: the user's matrix is gone"
[ ! -e "$user/usrstuff/POVrender.sh" ] || fail "second run: a file the user removed came back"
[ -z "$(ls -A "$work/runtime/ormex")" ] || fail "the second run left its temporary folder"

# Without a display, a desktop session loads the installed module, then finds no display.
env -u DISPLAY HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" "$prefix/bin/ormex" >"$work/log" 2>&1 &&
  fail "a desktop session without a display did not fail"
grep -q 'cannot open the display' "$work/log" && ! grep -q 'desktop module' "$work/log" ||
  { cat "$work/log"; fail "the installed program did not load its desktop module"; }

[ "$(snapshot)" = "$before" ] || { diff <(echo "$before") <(snapshot) >&2; fail "the runs wrote under the prefix"; }
echo "install tree: ok"
