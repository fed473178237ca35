#!/bin/bash
# The progress line of the real quorvel-pack (natively, or under wine when
# RUNNER names it): shown when standard error is a pseudo-terminal and the
# run takes longer than half a second, absent when standard error is a
# file and with --quiet. Its first showing says it is counting rather than
# give a total too small, with -j 2 it names both running items, and the
# last line of the transcript is the result, never the line drawn again. The work grows until one run takes long enough,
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
grep -aEq "[0-9]+ of [0-9]+ files, [0-9.]+ of [0-9.]+ MiB: combo_item" tty-plain.txt ||
  fail "no progress line in $elapsed ms on a terminal: $(tail -c 300 tty-plain.txt | od -c | tail -5)"
pass "$items items in $elapsed ms on a terminal: the progress line is shown"
# The transcript as lines: a carriage return starts a line over, as the
# terminal shows it, and blank lines go.
shown_lines() { tr '\r' '\n' <"$1" | sed 's/[[:space:]]*$//' | grep -av '^$' || true; }
# The result comes after the last drawing of the progress line (the
# summary may wrap on the terminal, so offsets rather than lines).
result_is_last() {  # result_is_last TRANSCRIPT
  local drawn result
  drawn=$(grep -aobE "MiB( done \(counting\.\.\.\))?: combo_item" "$1" | tail -n 1 | cut -d: -f1)
  result=$(grep -aob "packages: $items created" "$1" | tail -n 1 | cut -d: -f1)
  [ -n "$result" ] && [ "${drawn:-0}" -lt "$result" ]
}
result_is_last tty-plain.txt || fail "the progress line was drawn after the result: $(tail -c 300 tty-plain.txt)"
pass "the last line on a terminal is the result"
first=$(shown_lines tty-plain.txt | grep -a " files, " | head -n 1)
[[ "$first" == *"(counting...)"* ]] || [[ "$first" == *" of "*" files"* && -z "$(grep -a "(counting" tty-plain.txt)" ]] ||
  fail "the first progress line neither counts nor knows the total: $first"
! grep -aEq "of about" tty-plain.txt || fail "a total still being counted was shown as one"
pass "the first progress line: $first"

# Two items at a time: both are named while both run.
rm -f out/*
script -qec "$runner '$exe' build -j 2 -o '$(native_path "$work/out")' '@$(native_path "$work/list")'" /dev/null \
  >tty2.txt </dev/null || true
plain tty2.txt >tty2-plain.txt
grep -aEq ": combo_item[0-9]+\.dat, combo_item[0-9]+\.dat" tty2-plain.txt ||
  fail "with -j 2 the line never named two items: $(tail -c 300 tty2-plain.txt)"
result_is_last tty2-plain.txt || fail "with -j 2 the progress line was drawn after the result"
pass "with -j 2 both running items are named"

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
! grep -aEq "MiB( done \(counting\.\.\.\))?: combo_item" quiet-plain.txt || fail "--quiet still showed progress"
pass "no progress line with --quiet"
smoke_summary "progress smoke"
