#!/bin/bash
# Sets up, builds the presets and runs every test: natively, the Windows
# build under wine, the native suite again under the sanitizers; then fuzzes
# the package reader for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

for preset in native windows sanitize; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

echo "== benchmark: a quick run on tiny trees"
bash bench/run.sh --tiny --pack build/native/cli/quorvel-pack

status=0
for preset in native windows sanitize; do
  echo "== $preset: tests"
  ctest --preset "$preset" || status=1
done

echo "== fuzz: the package reader for 60 seconds"
bash fuzz/run.sh 60 || status=1
exit $status
