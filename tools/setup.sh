#!/bin/bash
# Installs what building and testing need on Debian 12, as root. Installs
# only what is missing, so a second run is quick.
set -euo pipefail

packages=(
  cmake make g++ libgtest-dev googletest
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine64 wine fonts-wine xvfb xdotool imagemagick
  hyperfine time strace
  nlohmann-json3-dev libcli11-dev
  clang libclang-rt-14-dev clang-format
  git dpkg-dev file help2man lintian man-db unzip python3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# One wine prefix, made before anything runs in parallel in it.
: "${WINEPREFIX:=$HOME/.wine}"
export WINEPREFIX WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "setup: creating the wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
