#!/bin/bash
# Sets up, builds both presets and runs every test: natively, then the
# Windows build under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

for preset in native windows; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

echo "== benchmark: a quick run on tiny trees"
bash bench/run.sh --tiny --pack build/native/cli/quorvel-pack

status=0
for preset in native windows; do
  echo "== $preset: tests"
  ctest --preset "$preset" || status=1
done
exit $status
