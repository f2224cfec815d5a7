#!/usr/bin/env bash
# Installs the identity service's Auth emulator (npm package firebase-tools) that the sign-in tests
# run behind their TLS front. Node and npm come from Debian when missing; the package goes into a
# cache folder outside the source tree, so a second run only checks the installed version.
set -euo pipefail

version_range="^13"   # the 13.x line still accepts Debian 12's Node 18
prefix="${LUMERANT_TOOLS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/lumerant-tools}/firebase-tools-13"

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends nodejs npm
fi

if [ ! -x "$prefix/node_modules/.bin/firebase" ]; then
  mkdir -p "$prefix"
  npm install --prefix "$prefix" --no-audit --no-fund --loglevel=error "firebase-tools@$version_range"
fi
echo "$prefix/node_modules/.bin/firebase"
