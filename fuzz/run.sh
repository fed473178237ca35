#!/bin/bash
# Builds the package reader's libFuzzer target with clang and runs it for
# SECONDS, seeded with the packages the smoke test builds and compares
# (examples/expected). Prints libFuzzer's final figures; exits non-zero when
# the fuzzer finds a crash, a sanitizer report or a disagreement.
# usage: fuzz/run.sh SECONDS    (FUZZ_BUILD=folder, default build/fuzz;
#        FUZZ_FRESH=1 starts from the seeds alone, without what earlier
#        runs on this machine found)
set -euo pipefail
seconds=${1:?usage: fuzz/run.sh SECONDS}
cd "$(dirname "$0")/.."
out=${FUZZ_BUILD:-build/fuzz}
[ "${FUZZ_FRESH:-0}" = 0 ] || rm -rf "$out/corpus" "$out/seeds"
mkdir -p "$out/corpus" "$out/seeds"

echo "== fuzz: building the fuzzer in $out/core"
# The project's own build files make the target; the flags instrument the
# core it links, and the target itself links libFuzzer's main.
flags="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
cmake -S . -B "$out/core" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORVEL_TESTS=OFF -DQUORVEL_FUZZ=ON -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$out/core" --target package_reader_fuzzer -j2 >/dev/null
fuzzer="$out/core/fuzz/package_reader_fuzzer"

cp examples/expected/*.dat "$out/seeds/"

echo "== fuzz: running for $seconds seconds"
# The corpus folder keeps what earlier runs found; the seeds are read only.
"$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -max_len=4096 -dict=fuzz/package.dict \
  -artifact_prefix="$out/" "$out/corpus" "$out/seeds" 2>"$out/fuzz.log" || {
  tail -n 60 "$out/fuzz.log"
  echo "fuzz: the fuzzer found a fault; the input is in $out/" >&2
  exit 1
}
grep -E "^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)" "$out/fuzz.log"
