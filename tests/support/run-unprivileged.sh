#!/bin/sh
# Runs a test executable as the unprivileged user "nobody", so that tests of file permissions,
# which root bypasses and which therefore skip under root, run in CI too. Without root there is
# nothing to drop: the executable has already run those tests as this user, and this one skips.
set -eu
[ "$(id -u)" -eq 0 ] || exit 77
binary=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$binary" "$work/"
mkdir "$work/tmp"
chown 65534:65534 "$work/tmp"
chmod 755 "$work"
cd "$work"
# The sanitizer build's options pass through the cleared environment.
setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -i PATH=/usr/bin:/bin TMPDIR="$work/tmp" QT_QPA_PLATFORM=offscreen \
    ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
    "./$(basename "$binary")" "$@"
