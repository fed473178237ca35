#!/bin/bash
# Sets up, checks the sources' format, builds the presets and runs every
# test: the suites natively, the Windows build under wine and the native
# suite again under the sanitizers, then a quick run of the benchmark and a
# minute of fuzzing the package reader from its checked-in seeds. A stage that fails does not stop the
# others; the closing line adds up what every stage counted.
set -uo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh || exit 1

status=0 passed=0 failed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# stage NAME COMMAND...: runs one stage, counts it as one failure when it
# fails without counting anything itself.
stage() {
  local name=$1
  shift
  echo "== $name"
  if ! "$@"; then
    echo "== $name: FAILED" >&2
    status=1
    return 1
  fi
}

suite() {  # suite PRESET: builds and runs one preset's CTest suite
  local preset=$1 counts
  if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"; }; then
    failed=$((failed + 1))
    return 1
  fi
  ctest --preset "$preset" 2>&1 | tee "$log"
  local code=${PIPESTATUS[0]}
  counts=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$counts" ]; then
    failed=$((failed + 1))
    return 1
  fi
  set -- $counts  # N tests failed out of M
  failed=$((failed + $1)) passed=$((passed + $6 - $1))
  return "$code"
}

stage "format: every source as .clang-format has it" bash tools/check-format.sh &&
  passed=$((passed + 1)) || failed=$((failed + 1))
for preset in native windows sanitize; do
  stage "$preset: build and tests" suite "$preset"
done
stage "benchmark: a quick run on tiny trees" bash bench/run.sh --tiny --pack build/native/cli/quorvel-pack &&
  passed=$((passed + 1)) || failed=$((failed + 1))
stage "fuzz: the package reader for 60 seconds, from the seeds alone" env FUZZ_FRESH=1 bash fuzz/run.sh 60 &&
  passed=$((passed + 1)) || failed=$((failed + 1))

echo "total: $passed passed, $failed failed"
exit $status
