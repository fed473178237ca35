#!/bin/bash
# Builds the example items with the real quorvel-pack (natively, or under
# wine when RUNNER names it) and compares the packages with the expected
# bytes: both builds must write the same files.
# usage: cli_smoke.sh [run=RUNNER] QUORVEL_PACK EXAMPLES_DIR
set -euo pipefail
source "$(dirname "$0")/smoke_lib.sh" "$@"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$examples/Content" "$work/Content"
mkdir "$work/out"
cd "$work/out"
smoke_evidence=("$work/err")

check() {  # check SOURCE EXPECTED_STATUS EXPECTED_EXIT PACKAGE
  local status code=0
  status=$($runner "$exe" build "$(native_path "$1")" 2>"$work/err" | tr -d '\r') || code=$?
  # A failure is said on standard error alone, once.
  if [ "$code" = 2 ]; then
    [ -z "$status" ] || fail "build $1 failed, yet printed \"$status\" on standard output"
    status=$(tr -d '\r' <"$work/err" | sed -n 's/^quorvel-pack: //p')
  fi
  # shellcheck disable=SC2053  # the expected status may hold a * pattern
  if [[ "$status" != $2 ]] || [ "$code" != "$3" ]; then
    fail "build $1: exit $code, status \"$status\"; expected exit $3, \"$2\""
  fi
  local expected=${5:-$examples/expected/$4}
  if [ -n "$4" ] && ! cmp "$4" "$expected"; then
    fail "$4 differs from $expected"
  fi
  pass
}

check "$work/Content/outings/Lake Trip/outing.def" "Created package outing_Lake Trip.dat" 0 "outing_Lake Trip.dat"
check "$work/Content/sound/splash.wav" "Created package sound_splash.dat" 0 sound_splash.dat
check "$work/Content/sound/none.wav" "Cannot build: * is not there" 2 ""
[ ! -e sound_none.dat ] || fail "a sound that is not there gave a package"
pass
check "/outing.def" "Cannot build: select a file inside the item folder" 2 ""
check "$work/Content/outings/Lake Trip/outing.dfe" "Cannot build: *outing.dfe is not there" 2 ""
# A path relative to the working folder selects a file in the item folder.
cd "$work/Content/outings"
check "Lake Trip/outing.def" "Created package outing_Lake Trip.dat" 0 "outing_Lake Trip.dat"
rm "outing_Lake Trip.dat"
cd "$work/out"

# An item folder named itself builds as its item, with its defining file
# selected: one glob builds every item of the tree to the expected bytes.
rm -f ./*.dat
code=0
$runner "$exe" build ../Content/*/* >"$work/status" 2>"$work/err" || code=$?
[ "$code" = 0 ] || fail "build ../Content/*/*: exit $code"
for package in "outing_Lake Trip.dat" sound_splash.dat; do
  cmp "$package" "$examples/expected/$package" || fail "build ../Content/*/*: $package differs"
done
[ "$(find . -name '*.dat' | wc -l)" = 2 ] || fail "build ../Content/*/*: not two packages"
pass

# Names outside ASCII reach the package in Windows-1252 from both builds;
# a name that code page cannot hold is left out, and its look-alike keeps
# its own bytes.
mkdir -p "$work/Content/fish/Été" "$work/Content/fish/Lodz"
printf 'x1' >"$work/Content/fish/Été/café.txt"
printf 'STROKE-L' >"$work/Content/fish/Lodz/Łodz.txt"
printf 'plain-L!' >"$work/Content/fish/Lodz/Lodz.txt"
printf 'msg\ncaf\351.txt\nfish/\311t\351\nsd\n.\ncaf\351.txt\n2\nx1' >"$work/expected-ete.dat"
printf 'msg\nLodz.txt\nfish/Lodz\nsd\n.\nLodz.txt\n8\nplain-L!' >"$work/expected-lodz.dat"
check "$work/Content/fish/Été/café.txt" "Created package fish_Été.dat" 0 "fish_Été.dat" "$work/expected-ete.dat"
check "$work/Content/fish/Lodz/Lodz.txt" "Left out 1 item from package fish_Lodz.dat" 1 "fish_Lodz.dat" \
  "$work/expected-lodz.dat"
grep -q "odz.txt: its name cannot be written in code page 1252" "$work/err" ||
  fail "the left-out name was not reported"
pass

# Only the item's own names reach the package: below folders the code page
# cannot hold and far past Windows' 260 characters (some 1,000), the
# example outing builds to its very bytes, from both builds.
# The path is given relative to the working directory: winepath cuts long
# ones short.
cd "$work"
deep="Łukasz/用户/Ærø/😀"
while [ $((${#work} + ${#deep})) -lt 960 ]; do deep="$deep/$(printf '%060d' 0)"; done
mkdir -p "$deep/outings"
cp -r "$examples/Content/outings/Lake Trip" "$deep/outings/"
check "$deep/outings/Lake Trip/outing.def" "Created package outing_Lake Trip.dat" 0 "outing_Lake Trip.dat"
cd "$work/out"

code=0; $runner "$exe" 2>/dev/null || code=$?
[ "$code" = 2 ] || fail "no arguments gave exit $code, expected 2"
pass
smoke_summary "quorvel-pack smoke"
