#!/bin/bash
# Sets up, builds the presets and runs every test: fuzzes the package reader
# for a minute, then runs the suites natively, the Windows build under wine,
# and the native suite again under the sanitizers.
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
echo "== fuzz: the package reader for 60 seconds"
bash fuzz/run.sh 60 || status=1

# Every suite's counts, added up into one closing line.
passed=0 failed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for preset in native windows sanitize; do
  echo "== $preset: tests"
  ctest --preset "$preset" 2>&1 | tee "$log" || status=1
  counts=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$counts" ]; then
    set -- $counts  # N tests failed out of M
    failed=$((failed + $1)) passed=$((passed + $6 - $1))
  else
    failed=$((failed + 1)) status=1
  fi
done
[ $status -eq 0 ] || [ $failed -gt 0 ] || failed=1  # the fuzz run failed
echo "total: $passed passed, $failed failed"
exit $status
