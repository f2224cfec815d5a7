#!/usr/bin/env bash
# Installs what is missing and builds the application in release mode, as scripts/run.sh starts it.
# The build is configured as the signed direct (Developer ID) distribution, so the sign-in session
# is kept in the desktop keyring across launches. Like the test build it is a unity build: each
# folder's files compiled a few at a time in one compiler run, about a third of the time of one
# run per file. LUMERANT_WERROR=ON makes its warnings errors (CI); LUMERANT_BUILD_BENCH=ON also
# compiles every benchmark against the same libraries, without running them (CI, so that no
# benchmark can stop building unnoticed; scripts/bench.sh runs them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON \
    -DLUMERANT_WERROR="${LUMERANT_WERROR:-OFF}" -DLUMERANT_BUILD_TESTS=OFF -DLUMERANT_BUILD_BENCH="${LUMERANT_BUILD_BENCH:-OFF}" \
    -DLUMERANT_SIGNED=ON -DLUMERANT_DISTRIBUTION_CHANNEL=developer-id -DLUMERANT_SIGNING_MODE=developer-id
if [ "${LUMERANT_BUILD_BENCH:-OFF}" = ON ]; then
    cmake --build build-release
else
    cmake --build build-release --target lumerant
fi
