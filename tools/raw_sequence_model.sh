#!/usr/bin/env bash
# The reference figures of the model of a raw sequence built through the modelling menu
# (docs/model-building.md): the test RawSequenceModel of test_net fits the yeast cytochrome c
# sequence (tests/fixtures/sequences/cyc_yeast.fasta) onto the template d1m60a_, builds the
# model with "Build Preliminary Model for Raw Sequence..." and writes it into a folder; the
# model and the template are then compared with the yeast protein's crystal structure
# (d1cih__) by TM-align (Debian package tm-align). TM-scores are normalised by the crystal
# structure's length.
#
#   tools/raw_sequence_model.sh [BUILD_DIR]      (default build-asan)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
fixtures=$PWD/tests/fixtures/modelbuild
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build/bin" && ORMEX_MODEL_OUT="$work" ./test_net \
    --gtest_filter='RawSequenceModel.TheSequenceModelLiesOnTheTargetsCrystalStructure') \
    > "$work/run.log" 2>&1
zcat "$fixtures/d1cih__.pdb.gz" > "$work/target.pdb"
zcat "$fixtures/d1m60a_.pdb.gz" > "$work/template.pdb"
# TM-score of $1 against $2 (normalised by $2), then the RMSD and aligned length TM-align gives.
tmalign() {
    TMalign "$1" "$2" > "$work/tm.txt"
    awk '/TM-score=/ && /Chain_2/ { tm = $2 }
         /^Aligned length=/ { gsub(",", ""); len = $3; rmsd = $5 }
         END { printf "%s %s %s\n", tm, rmsd, len }' "$work/tm.txt"
}
read -r tmT rmsdT lenT < <(tmalign "$work/template.pdb" "$work/target.pdb")
read -r tmM rmsdM lenM < <(tmalign "$work/cyc_yeast_model.pdb" "$work/target.pdb")
line=$(grep '^cyc_yeast on d1m60a_:' "$work/run.log")
printf '%s\n' "$line"
printf '| structure | TM-score | TM-align RMSD | aligned |\n|---|---|---|---|\n'
printf '| template d1m60a_ | %s | %s | %s |\n' "$tmT" "$rmsdT" "$lenT"
printf '| model of cyc_yeast | %s | %s | %s |\n' "$tmM" "$rmsdM" "$lenM"
