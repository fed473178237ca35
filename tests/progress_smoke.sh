#!/bin/bash
# The progress line of the real quorvel-pack (natively, or under wine when
# RUNNER names it): shown when standard error is a pseudo-terminal and the
# run takes longer than half a second, absent when standard error is a
# file and with --quiet. The work grows until one run takes long enough,
# so that the test does not hang on the machine's speed.
# usage: progress_smoke.sh [run=RUNNER] QUORVEL_PACK
set -euo pipefail
source "$(dirname "$0")/smoke_lib.sh" "$@"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# One item of 2,000 small files; more items are hard links to them.
mkdir -p c/misc/item0 out
head -c 2000000 /dev/urandom | split -b 1000 -a 4 - c/misc/item0/f
: >list
items=0
add_items() {  # add_items COUNT
  for ((k = 0; k < $1; ++k)); do
    [ "$items" = 0 ] || cp -al c/misc/item0 "c/misc/item$items"
    printf '%s\n' "$(native_path "$work/c/misc/item$items/faaaa")" >>list
    items=$((items + 1))
  done
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# A terminal transcript as text: wine draws its console on the terminal
# with cursor moves, which stand for blanks here, and other escapes.
plain() { perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g' "$1"; }

add_items 4
while :; do
  rm -f out/*
  start=$(now_ms)
  # script gives the program a pseudo-terminal for all three standard streams.
  script -qec "$runner '$exe' build -j 1 -o '$(native_path "$work/out")' '@$(native_path "$work/list")'" /dev/null \
    >tty.txt </dev/null || true
  elapsed=$(($(now_ms) - start))
  [ "$elapsed" -lt 1000 ] || break
  [ "$items" -lt 256 ] || fail "$items items took only $elapsed ms: $(tail -c 300 tty.txt)"
  add_items "$items"
done
plain tty.txt >tty-plain.txt
grep -q "packages: $items created" tty-plain.txt || fail "the build on a terminal: $(tail -c 300 tty-plain.txt)"
grep -aEq "of (about )?[0-9]+ files, [0-9.]+ of (about )?[0-9.]+ MiB: combo_item" tty-plain.txt ||
  fail "no progress line in $elapsed ms on a terminal: $(tail -c 300 tty-plain.txt | od -c | tail -5)"
pass "$items items in $elapsed ms on a terminal: the progress line is shown"

# The same builds with standard error in a file, and with --quiet.
rm -f out/*
$runner "$exe" build -j 1 -o "$(native_path "$work/out")" "@$(native_path "$work/list")" >stdout.txt 2>stderr.txt
[ ! -s stderr.txt ] || fail "standard error is no terminal, yet: $(head -c 200 stderr.txt)"
pass "no progress line in a file"
rm -f out/*
script -qec "$runner '$exe' build --quiet -j 1 -o '$(native_path "$work/out")' '@$(native_path "$work/list")'" /dev/null \
  >quiet.txt </dev/null || true
plain quiet.txt >quiet-plain.txt
grep -q "packages: $items created" quiet-plain.txt || fail "--quiet on a terminal: $(tail -c 300 quiet-plain.txt)"
! grep -aq "MiB" quiet-plain.txt || fail "--quiet still showed progress"
pass "no progress line with --quiet"
smoke_summary "progress smoke"
