#!/usr/bin/env bash
# Runs every benchmark of a build configured with ZEPHYRA_BENCH=ON and prints their figures.
# Usage: bash bench/run.sh <build directory>
set -euo pipefail
build=${1:?usage: bench/run.sh <build directory>}

for bench in "$build"/bench/bench_*; do
    [[ -x $bench ]] || continue
    name=$(basename "$bench")
    [[ $name == bench_floor || $name == bench_find_floor ]] && continue
    echo "== $name"
    if [[ $name == bench_terminal ]]; then
        "$bench" "$build/zephyra" "$build/bench/bench_floor"
    elif [[ $name == bench_find_screen ]]; then
        "$bench" "$build/zephyra" "$build/bench/bench_find_floor"
    elif [[ $name == bench_print ]]; then
        "$bench" "$build/zephyra"
    else
        "$bench"
    fi
done
