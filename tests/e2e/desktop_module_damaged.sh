#!/bin/bash
# End-to-end run of the desktop program under Xvfb with its desktop module missing, damaged
# (cut in half) or replaced by another library, in a copy of the installation (the program
# and lib/ormex beside it, never the build's own files): with the display there, the
# program must say that its desktop module could not be loaded, not that it cannot open the
# display, and end with a failure status. The copy with the whole module starts on the same
# display and shows its menu bar.
#
#   desktop_module_damaged.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
MODULE="$BIN/../lib/ormex/ormex_desktop.so"
[ -f "$MODULE" ] || fail "no desktop module at $MODULE"
INST="$WORK/inst"
mkdir -p "$INST/bin" "$INST/lib/ormex"
cp "$ORMEX" "$INST/bin/ormex"
COPY="$INST/bin/ormex"
PLACED="$INST/lib/ormex/ormex_desktop.so"

# Runs the copy on the display with the module as the case left it; it must end by itself
# with status 1 and a message naming the module ($1 says which case, $2 what the message
# must hold).
expect_module_refused() {
    local rc=0 out="$WORK/$1.log"
    (cd "$WORK" && ORMEX_HOME="$WORK" timeout 120 "$COPY") >"$out" 2>&1 || rc=$?
    [ "$rc" -eq 1 ] || { cat "$out" >&2; fail "$1: exit status $rc, not 1"; }
    grep -q "cannot open the display" "$out" && { cat "$out" >&2; fail "$1: said the display"; }
    grep -q "$2" "$out" || { cat "$out" >&2; fail "$1: no \"$2\" in what it said"; }
    grep -q "use --headless" "$out" || { cat "$out" >&2; fail "$1: no hint to --headless"; }
}

# No module.
expect_module_refused missing "cannot load the desktop module"
# The module cut in half.
head -c $(($(stat -c %s "$MODULE") / 2)) "$MODULE" >"$PLACED"
expect_module_refused cut "cannot load the desktop module"
# A library that loads but is not the module (no entry point): the C library's math part.
# awk reads the whole list: stopping at the first match would end ldconfig with SIGPIPE,
# which pipefail and set -e turn into a silent end of this run.
LIBM=$(ldconfig -p | awk '/libm\.so\.6 / && !found {print $NF; found = 1}')
if [ -n "$LIBM" ]; then
    cp "$LIBM" "$PLACED"
    expect_module_refused other "is not the desktop module"
fi

# The whole module: the same copy opens its menu bar on this display, and quits on SIGTERM.
cp "$MODULE" "$PLACED"
ORMEX=$COPY start_empty
quit_by_term "an empty start"
echo "PASS: a missing, cut or foreign desktop module is said as such, with status 1"
