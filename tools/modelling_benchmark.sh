#!/usr/bin/env bash
# The modelling benchmark's reference figures (docs/model-building.md): builds the model of
# each target/template pair with the test ModellingPairs of test_modelbuild (which writes the
# models into a folder), then compares each model, and its template, with the target's
# crystal structure using TM-align (Debian package tm-align). Prints one table line per pair:
# TM-scores normalised by the target's length, and the model's gain over its template.
#
#   tools/modelling_benchmark.sh [BUILD_DIR]      (default build-asan)
# The public data is read from ORMEX_SHARED_DATA (default ../shared/data, beside the
# repository). With ORMEX_MODEL_KEEP=DIR the models are kept in DIR (for
# tools/modelling_pair_losses.py, which shows where a model gains or loses residue by residue);
# with ORMEX_MODEL_LOOPS=0 the models are built without loops (copies of their templates).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
data=${ORMEX_SHARED_DATA:-../shared/data}/examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build/bin" && ORMEX_MODEL_OUT="$work" ./test_modelbuild --gtest_filter='ModellingPairs.*') \
    > "$work/run.log"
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
printf '| target | template | TM template | TM model | gain | CA RMSD | chi1 within 40 |\n'
printf '|---|---|---|---|---|---|---|\n'
total=0
n=0
for model in "$work"/*_on_*.pdb; do
    pair=$(basename "$model" .pdb)
    target=${pair%%_on_*}
    templ=${pair##*_on_}
    zcat "$(entry "$target")" > "$work/target.pdb"
    zcat "$(entry "$templ")" > "$work/template.pdb"
    tmT=$(tmscore "$work/template.pdb" "$work/target.pdb")
    # TM-align reads a file up to its first TER: the model is compared whole, also where its
    # chain ends at a break of the target's own sequence (residues its crystal lacks)
    grep -v '^TER' "$model" > "$work/model.pdb"
    tmM=$(tmscore "$work/model.pdb" "$work/target.pdb")
    line=$(grep "^$target on $templ:" "$work/run.log")
    rmsd=$(sed 's/.*CA RMSD \([0-9.]*\).*/\1/' <<< "$line")
    chi=$(sed 's/.*within 40: \([0-9.]*\).*/\1/' <<< "$line")
    gain=$(awk -v a="$tmM" -v b="$tmT" 'BEGIN { printf "%+.4f", a - b }')
    total=$(awk -v t="$total" -v g="$gain" 'BEGIN { print t + g }')
    n=$((n + 1))
    printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$target" "$templ" "$tmT" "$tmM" "$gain" "$rmsd" "$chi"
done
awk -v t="$total" -v n="$n" 'BEGIN { printf "\nmean gain over %d pairs: %+.4f\n", n, t / n }'
