#!/bin/bash
# Times the package window of quorvel.exe under wine on a package of
# 100,000 records: from Open in the file dialog until its first rows show
# and until all of them do, against `quorvel-pack.exe list` of the same
# package. Targets: first rows within 0.5 s, all rows within 2 x list.
# usage: bench/package_window.sh [--rounds N] [--records N] [--build DIR]
#   --rounds   alternating rounds of each; the medians count (default 5)
#   --records  records in the package (default 100000)
#   --build    a windows build folder with quorvel.exe, quorvel-pack.exe and
#              quorvel_pose.exe (default build/windows, built first)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
rounds=5 records=100000 build=build/windows
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift ;;
    --records) records=$2; shift ;;
    --build) build=$2; shift ;;
    *) echo "usage: bench/package_window.sh [--rounds N] [--records N] [--build DIR]" >&2; exit 2 ;;
  esac
  shift
done
if [ "$build" = build/windows ]; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j2 --target quorvel quorvel-pack quorvel_pose >/dev/null
fi
quorvel=$repo/$build/ui/quorvel.exe
pack=$repo/$build/cli/quorvel-pack.exe
pose=$repo/$build/tests/e2e/quorvel_pose.exe

source tools/xvfb.sh
source tools/wine-prefix.sh
# The benchmark's own prefix, so that ending its server ends no other
# program's wine processes.
use_wine_prefix "$repo/build/bench-wine-prefix"

work=$(mktemp -d)
xvfb_pid=""
desktop=/desktop=bench,1024x768
cleanup() {
  timeout 60 wine explorer "$desktop" "$pose" close 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
wineserver -k 2>/dev/null || true
# One server for the whole run, so that no timed start pays for it.
wineserver -p
start_xvfb "$work" package_window

# One-byte records named f000000.txt, f000001.txt...: a package whose
# reading is all records and no data.
package=$work/combo_many.dat
awk -v n="$records" 'BEGIN {
  printf "msg\nf000000.txt\n.\nsd\n"
  for (i = 0; i < n; i++) printf ".\nf%06d.txt\n1\nx", i }' >"$package"
winpackage=$(winepath -w "$package" 2>/dev/null)

# Wine's virtual desktop draws the windows itself: no window manager is
# needed, and hiding a window waits for none.
mkdir "$work/run"
(cd "$work/run" && wine explorer "$desktop" "$quorvel" >/dev/null 2>&1 &)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
now() { date +%s.%N; }

: >"$work/window" : >"$work/list"
for round in $(seq "$rounds"); do
  rm -f "$work/figures"
  wine explorer "$desktop" "$pose" package-timed "$winpackage" "$(winepath -w "$work/figures" 2>/dev/null)"
  for _ in $(seq 600); do [ -s "$work/figures" ] && break; sleep 0.1; done
  [ -s "$work/figures" ] || { echo "package_window: round $round gave no figures" >&2; exit 1; }
  tr -d '\r' <"$work/figures" >>"$work/window"
  start=$(now)
  wine "$pack" list "$winpackage" >/dev/null
  echo "$(now) - $start" | bc -l >>"$work/list"
done

rows=$(awk '{ print $4 }' "$work/window" | sort -u | tr '\n' ' ')
rows=${rows% }
[ "$rows" = "$records" ] || { echo "package_window: the window showed $rows rows of $records" >&2; exit 1; }
window_s=$(awk '{ print $1 }' "$work/window" | median)
first_s=$(awk '{ print $2 }' "$work/window" | median)
all_s=$(awk '{ print $3 }' "$work/window" | median)
close_s=$(awk '{ print $5 }' "$work/window" | median)
list_s=$(median <"$work/list")
sed 's/^/  round: window, first rows, all rows (s), rows, close (s): /' "$work/window"
echo "package window, $records records, medians of $rounds rounds under wine:"
awk -v c="$close_s" -v w="$window_s" -v f="$first_s" -v a="$all_s" -v l="$list_s" 'BEGIN {
  printf "  window there      %.3f s\n", w
  printf "  first rows        %.3f s   target <= 0.5 s: %s\n", f, f <= 0.5 ? "met" : "MISSED"
  printf "  all rows          %.3f s\n", a
  printf "  quorvel-pack list %.3f s\n", l
  printf "  all rows / list   %.2f     target <= 2.0: %s\n", a / l, a <= 2 * l ? "met" : "MISSED"
  printf "  Close to gone     %.3f s\n", c }'
