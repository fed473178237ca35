#!/bin/bash
# Sets up, checks the sources' format, builds the presets and runs every
# test: the suites natively, the Windows build under wine and the native
# suite again under the sanitizers, then a quick run of the benchmark and a
# minute of fuzzing the package reader from its checked-in seeds. A stage that fails does not stop the
# others. The closing line keeps like with like: the tests CTest ran in the
# three presets (each GoogleTest case and each script test counts one), and
# the checks around them (the format, each preset's build, the benchmark and
# the fuzz run count one each).
set -uo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh || exit 1

status=0 passed=0 failed=0 checks_passed=0 checks_failed=0
log=$(mktemp) times=$(mktemp) unit_times=()
trap 'rm -f "$log" "$times"' EXIT
TIMEFORMAT='%R %U %S'

# stage NAME COMMAND...: runs one stage under a heading; a failure fails the
# whole run but does not stop the stages after it.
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

check() {  # check NAME COMMAND...: a stage that counts as one check
  if stage "$@"; then
    checks_passed=$((checks_passed + 1))
  else
    checks_failed=$((checks_failed + 1))
    return 1
  fi
}

# run_ctest PRESET ARGS...: one CTest run of a preset, its counts added to
# the totals.
run_ctest() {
  local preset=$1 counts
  shift
  ctest --preset "$preset" "$@" 2>&1 | tee "$log"
  local code=${PIPESTATUS[0]}
  counts=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$counts" ]; then
    echo "== $preset: CTest counted nothing" >&2
    checks_failed=$((checks_failed + 1)) status=1
    return 1
  fi
  set -- $counts  # N tests failed out of M
  failed=$((failed + $1)) passed=$((passed + $6 - $1))
  [ "$code" = 0 ] || status=1
}

suite() {  # suite PRESET: builds and runs one preset's CTest suite
  local preset=$1 wall user sys
  check "$preset: build" eval 'cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"' ||
    return 1
  echo "== $preset: unit tests"
  # Wall and CPU time of the unit tests alone (CTest runs two at once): a
  # test that waits rather than works shows as wall time above CPU time.
  { time run_ctest "$preset" -L unit 2>&3; } 3>&2 2>"$times"
  read -r wall user sys <"$times"
  unit_times+=("$preset $wall s wall, $(awk "BEGIN { print $user + $sys }") s CPU")
  echo "== $preset: the other tests"
  run_ctest "$preset" -LE unit
}

check "format: every source as .clang-format has it" bash tools/check-format.sh
for preset in native windows sanitize; do
  suite "$preset"
done
check "benchmark: a quick run on tiny trees" bash bench/run.sh --tiny --pack build/native/cli/quorvel-pack
check "fuzz: the package reader for 60 seconds, from the seeds alone" env FUZZ_FRESH=1 bash fuzz/run.sh 60

for line in "${unit_times[@]}"; do echo "unit tests, $line"; done
echo "total: tests $passed passed, $failed failed; checks $checks_passed passed, $checks_failed failed"
exit $status
