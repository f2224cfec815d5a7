#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them all (or those whose name matches $1).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMERANT_BUILD_TESTS=OFF
cmake --build build-bench
export QT_QPA_PLATFORM=offscreen
for bench in build-bench/bench/*/bench_*; do
    [[ -f "$bench" && -x "$bench" && "$bench" == *"${1:-}"* ]] || continue
    echo "== $(basename "$bench")"
    "$bench"
done
