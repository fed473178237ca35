#!/bin/bash
# Line and branch coverage that the fuzz corpus reaches in the code the
# fuzzer drives: replays the corpus of fuzz/run.sh once through a build
# instrumented for clang's source-based coverage and prints llvm-cov's report.
# usage: fuzz/coverage.sh    (FUZZ_BUILD=folder, default build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${FUZZ_BUILD:-build/fuzz}
[ -d "$out/corpus" ] || { echo "coverage: run fuzz/run.sh first; $out/corpus is missing" >&2; exit 2; }
sources=(package/package_reader.cc package/entry_name.cc)
flags="-O0 -g -fprofile-instr-generate -fcoverage-mapping -fsanitize=fuzzer-no-link"
cmake -S . -B "$out/coverage" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORVEL_TESTS=OFF -DQUORVEL_FUZZ=ON -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build "$out/coverage" --target package_reader_fuzzer -j2 >/dev/null
fuzzer="$out/coverage/fuzz/package_reader_fuzzer"
LLVM_PROFILE_FILE="$out/coverage.profraw" "$fuzzer" -runs=0 "$out/corpus" "$out/seeds" 2>/dev/null
llvm-profdata merge -o "$out/coverage.profdata" "$out/coverage.profraw"
llvm-cov report "$fuzzer" -instr-profile="$out/coverage.profdata" "${sources[@]}"
