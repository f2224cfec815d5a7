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

# Sign-in answers come back through the application's URL schemes: register this build for them,
# for the current user only.
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$applications"
binary="$(pwd)/build-release/src/app/lumerant"
sed "s|^Exec=.*|Exec=\"$binary\" %u|" build-release/src/app/lumerant.desktop > "$applications/lumerant.desktop"
if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$applications" || true
fi
if command -v xdg-mime >/dev/null; then
    for type in $(sed -n 's/^MimeType=//p' "$applications/lumerant.desktop" | tr ';' ' '); do
        xdg-mime default lumerant.desktop "$type" || true
    done
fi
exec ./build-release/src/app/lumerant "$@"
