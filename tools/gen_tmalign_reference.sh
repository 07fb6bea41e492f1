#!/bin/bash
# Writes the structural alignment that TM-align (Debian package tm-align) finds between
# the two cytochromes of tests/fixtures/align, the independent reference of the structural
# alignment tests: its three last lines (first sequence, marks, second sequence).
#
#   tools/gen_tmalign_reference.sh > tests/fixtures/align/tmalign_cih_lfm.txt
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
zcat "$here/tests/fixtures/align/d1cih__.pdb.gz" > "$tmp/a.pdb"
zcat "$here/tests/fixtures/align/d1lfma_.pdb.gz" > "$tmp/b.pdb"
TMalign "$tmp/a.pdb" "$tmp/b.pdb" | grep -v '^$' | tail -3
