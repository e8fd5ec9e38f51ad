#!/usr/bin/env bash
# Runs every libFuzzer target of a ZEPHYRA_FUZZ build on a working copy of its seed corpus.
# Usage: fuzz/run.sh BUILD_DIR SECONDS_EACH [RUNS_EACH]
# With RUNS_EACH, each target stops after that many inputs (CI's short fixed run); otherwise it
# runs for SECONDS_EACH. A target that breaks a property or trips a sanitizer stops the script
# and leaves the input that did it in BUILD_DIR/fuzz-findings.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
seconds=$2
runs=${3:-}
mkdir -p "$build/fuzz-findings"
for corpus in "$here"/corpus/*/; do
    target=$(basename "$corpus")
    work="$build/fuzz-corpus/$target"
    mkdir -p "$work"
    cp -n "$corpus"* "$work"/ 2>/dev/null || true
    limit=(-max_total_time="$seconds")
    [[ -n $runs ]] && limit=(-runs="$runs" -seed=1)
    echo "== $target"
    status=0
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$build/fuzz/fuzz_$target" "${limit[@]}" -max_len=512 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/fuzz-findings/$target-" "$work" >"$build/fuzz-$target.log" 2>&1 ||
        status=$?
    grep -E "stat::number_of_executed_units|==[0-9]+==ERROR|property broken|SUMMARY|Test unit written" \
        "$build/fuzz-$target.log" || true
    if [[ $status -ne 0 ]]; then
        echo "fuzz target $target failed (log: $build/fuzz-$target.log)" >&2
        exit 1
    fi
done
