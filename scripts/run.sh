#!/usr/bin/env bash
# Installs what is missing, builds the application in release mode (scripts/build-release.sh) and
# starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-release.sh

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
