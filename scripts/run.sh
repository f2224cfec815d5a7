#!/usr/bin/env bash
# Installs what is missing, builds the application in release mode and starts it. The build is
# configured as the signed direct (Developer ID) distribution, so the sign-in session is kept in
# the desktop keyring across launches.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLUMERANT_BUILD_TESTS=OFF -DLUMERANT_BUILD_BENCH=OFF \
    -DLUMERANT_SIGNED=ON -DLUMERANT_DISTRIBUTION_CHANNEL=developer-id -DLUMERANT_SIGNING_MODE=developer-id
cmake --build build-release --target lumerant
exec ./build-release/src/app/lumerant "$@"
