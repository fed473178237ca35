#!/bin/bash
# Runs the end-to-end tests of quorvel.exe: starts a virtual X display of its
# own, runs the test driver under wine in it, and stops the display again.
# usage: run_e2e.sh RUNNER PREFIX DRIVER_EXE QUORVEL_EXE EXAMPLES_DIR [gtest arguments]
set -euo pipefail
runner=$1 prefix=$2 driver=$3 quorvel=$4 examples=$5
shift 5
source "$(dirname "$0")/../../tools/xvfb.sh"
source "$(dirname "$0")/../../tools/wine-prefix.sh"

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  # Let this run's wine processes end before the display goes.
  wineserver -w 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A prefix of the build folder's own: the tests wait for their own wine
# processes only, and their server keeps their display.
use_wine_prefix "$prefix"
# What an interrupted earlier run left running in this prefix would keep its
# old display.
wineserver -k 2>/dev/null || true

start_xvfb "$work" run_e2e

QUORVEL_EXE=$(winepath -w "$quorvel" 2>/dev/null)
QUORVEL_EXAMPLES=$(winepath -w "$examples" 2>/dev/null)
export QUORVEL_EXE QUORVEL_EXAMPLES
# quorvel-pack.exe, when the caller names it: its version resource is tested.
if [ -n "${QUORVEL_PACK_EXE:-}" ]; then
  QUORVEL_PACK_EXE=$(winepath -w "$QUORVEL_PACK_EXE" 2>/dev/null)
  export QUORVEL_PACK_EXE
fi
"$runner" "$driver" "$@" </dev/null
