#!/usr/bin/env bash
# What the two README commands install, run against stand-ins: a copy of the scripts in a scratch
# checkout, and commands on PATH that only record how they were called (apt, dpkg, npm, node,
# cmake, ctest and the desktop tools). Nothing is installed, built or started.
#
#   install-steps.sh <source tree>
#
# The application's run script installs what the application needs and nothing more; the
# identity-service emulator (an npm download and a native build) is a tool of the tests alone.
set -euo pipefail

source_tree="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

checkout="$scratch/checkout"
stubs="$scratch/bin"
log="$scratch/calls.log"
mkdir -p "$checkout" "$stubs" "$scratch/home"
cp -R "$source_tree/scripts" "$checkout/scripts"

# Every stand-in appends "<name> <arguments>" to the log; dpkg-query reports each package present.
for command in apt-get sudo npm node cmake ctest update-desktop-database xdg-mime; do
    printf '#!/bin/sh\necho "%s $*" >> "%s"\n' "$command" "$log" > "$stubs/$command"
done
printf '#!/bin/sh\necho "dpkg-query $*" >> "%s"\nprintf "install ok installed"\n' "$log" > "$stubs/dpkg-query"
chmod +x "$stubs"/*

# What the builds would have left for the scripts to use.
mkdir -p "$checkout/build-release/src/app" "$checkout/build"
printf '[Desktop Entry]\nExec=lumerant %%u\nMimeType=x-scheme-handler/kovra-lumerant;\n' \
    > "$checkout/build-release/src/app/lumerant.desktop"
printf '#!/bin/sh\necho "lumerant $*" >> "%s"\n' "$log" > "$checkout/build-release/src/app/lumerant"
chmod +x "$checkout/build-release/src/app/lumerant"

run() {
    : > "$log"
    env -i PATH="$stubs:/usr/bin:/bin" HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" \
        LUMERANT_TOOLS_DIR="$scratch/tools" bash "$checkout/scripts/$1" > "$scratch/output.log" 2>&1 || {
        echo "FAIL: scripts/$1 failed:"; cat "$scratch/output.log"; return 1; }
}

failures=0
expect() { # <description> <grep -q pattern> <0: must appear | 1: must not>
    if grep -q -- "$2" "$log"; then found=0; else found=1; fi
    if [ "$found" -ne "$3" ]; then
        echo "FAIL: $1"; grep -v '^dpkg-query' "$log" | sed 's/^/    /'; failures=$((failures + 1))
    else
        echo "ok: $1"
    fi
}

run run.sh
expect "run.sh checks the Debian packages" "^dpkg-query" 0
expect "run.sh starts the application" "^lumerant" 0
expect "run.sh installs no identity-service emulator" "^npm" 1

run test.sh
expect "test.sh checks the Debian packages" "^dpkg-query" 0
expect "test.sh installs the identity-service emulator" "^npm install" 0
expect "test.sh runs the tests" "^ctest" 0

exit "$failures"
