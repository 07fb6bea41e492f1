#!/usr/bin/env bash
# The modelling benchmark's reference figures (docs/model-building.md): builds the model of
# each target/template pair by both routes a user takes with the test
# ModellingPairs.BothRoutesForTheBenchmark of test_modelbuild (the target's sequence loaded as
# a FASTA file and fitted onto the template; the target structure moved into the raw-sequence
# place and aligned; both loop options on, loops ranked by the force field), which writes the
# models into a folder and prints, per model, the identical residues that keep the
# template's chi1 (within 5 degrees), the heavy-atom pairs under 2.0 A and whether the model
# saved and reopened saves the same records. Then compares each model, and its template, with
# the target's crystal structure using TM-align (Debian package tm-align). Prints one table
# line per pair and route: TM-scores normalised by the target's length, the model's gain over
# its template, and the test's figures; then per route the pairs at least at the template's
# TM-score and the mean gain.
#
#   tools/modelling_benchmark.sh [BUILD_DIR]      (default build-asan)
# The public data is read from ORMEX_SHARED_DATA (default ../shared/data, beside the
# repository). With ORMEX_MODEL_KEEP=DIR the models are kept in DIR (for
# tools/modelling_pair_losses.py, which shows where a model gains or loses residue by residue).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
data=${ORMEX_SHARED_DATA:-../shared/data}/examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build/bin" && ORMEX_MODEL_OUT="$work" ./test_modelbuild \
    --gtest_filter='ModellingPairs.BothRoutesForTheBenchmark') > "$work/run.log"
if [ -n "${ORMEX_MODEL_KEEP:-}" ]; then
    mkdir -p "$ORMEX_MODEL_KEEP"
    cp "$work"/*_on_*.pdb "$ORMEX_MODEL_KEEP"/
fi
entry() {
    case "$1" in d*) echo "$data/cytochromes/$1.pdb.gz" ;; *) echo "$data/ldh/$1.pdb.gz" ;; esac
}
# TM-score of $1 against $2, normalised by the length of $2.
tmscore() {
    TMalign "$1" "$2" | awk '/TM-score=/ && /Chain_2/ { print $2 }'
}
printf '| target | template | route | TM template | TM model | gain | chi1 kept | pairs under 2.0 A | save and reopen |\n'
printf '|---|---|---|---|---|---|---|---|---|\n'
for route in fasta moved; do
    for model in "$work"/*_on_*_"$route".pdb; do
        pair=$(basename "$model" "_$route.pdb")
        target=${pair%%_on_*}
        templ=${pair##*_on_}
        zcat "$(entry "$target")" > "$work/target.pdb"
        zcat "$(entry "$templ")" > "$work/template.pdb"
        tmT=$(tmscore "$work/template.pdb" "$work/target.pdb")
        # TM-align reads a file up to its first TER: the model is compared whole, also where
        # its chain ends at a break of the target's own sequence (residues its crystal lacks)
        grep -v '^TER' "$model" > "$work/model.pdb"
        tmM=$(tmscore "$work/model.pdb" "$work/target.pdb")
        line=$(grep "^$target on $templ by $route:" "$work/run.log")
        chi=$(sed 's/.*chi1 kept \([0-9]* of [0-9]*\) identical.*/\1/' <<< "$line")
        close=$(sed 's/.*identical, \([0-9]*\) heavy-atom.*/\1/' <<< "$line")
        again=$(sed 's/.*A, \([a-z]*\) after save.*/\1/' <<< "$line")
        gain=$(awk -v a="$tmM" -v b="$tmT" 'BEGIN { printf "%+.4f", a - b }')
        printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$target" "$templ" "$route" \
            "$tmT" "$tmM" "$gain" "$chi" "$close" "$again"
        echo "$route $gain" >> "$work/gains"
    done
done
echo
awk '{ n[$1]++; s[$1] += $2; if ($2 >= 0) up[$1]++ }
     END { for (r in n) printf "%s: %d of %d pairs at least the template'"'"'s TM-score, mean gain %+.4f\n", r, up[r] + 0, n[r], s[r] / n[r] }' \
    "$work/gains"
