#!/usr/bin/env bash
# Installs what is missing, builds the application in release mode and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLUMERANT_BUILD_TESTS=OFF -DLUMERANT_BUILD_BENCH=OFF
cmake --build build-release --target lumerant
exec ./build-release/src/app/lumerant "$@"
