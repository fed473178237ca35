#!/bin/bash
# Builds the example items with the real quorvel-pack (natively, or under
# wine when RUNNER names it) and compares the packages with the expected
# bytes: both builds must write the same files.
# usage: cli_smoke.sh [run=RUNNER] QUORVEL_PACK EXAMPLES_DIR
set -euo pipefail
runner=""
case "${1:-}" in run=*) runner="${1#run=}"; shift ;; esac
exe=$1 examples=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$examples/Content" "$work/Content"
mkdir "$work/out"
cd "$work/out"

native_path() {
  if [ -n "$runner" ] && [ "${1#/}" != "$1" ]; then winepath -w "$1" 2>/dev/null; else printf "%s" "$1"; fi
}

check() {  # check SOURCE EXPECTED_STATUS EXPECTED_EXIT PACKAGE
  local status code=0
  status=$($runner "$exe" build "$(native_path "$1")" 2>"$work/err" | tr -d '\r') || code=$?
  if [ "$status" != "$2" ] || [ "$code" != "$3" ]; then
    echo "FAIL: build $1: exit $code, status \"$status\"; expected exit $3, \"$2\"" >&2
    cat "$work/err" >&2
    exit 1
  fi
  if [ -n "$4" ] && ! cmp "$4" "$examples/expected/$4"; then
    echo "FAIL: $4 differs from $examples/expected/$4" >&2
    exit 1
  fi
}

check "$work/Content/outings/Lake Trip/outing.def" "Created package outing_Lake Trip.dat" 0 "outing_Lake Trip.dat"
check "$work/Content/sound/splash.wav" "Created package sound_splash.dat" 0 sound_splash.dat
check "$work/Content/sound/none.wav" "Left out 1 item from package sound_none.dat" 1 ""
check "outing.def" "Cannot build: select a file inside the item folder" 2 ""
code=0; $runner "$exe" 2>/dev/null || code=$?
[ "$code" = 2 ] || { echo "FAIL: no arguments gave exit $code, expected 2" >&2; exit 1; }
echo "quorvel-pack smoke: 5 passed, 0 failed"
