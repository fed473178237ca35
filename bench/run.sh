#!/bin/bash
# Times `quorvel-pack build` against `tar -cf` and `cat` of the same files on
# three generated trees, with a warm page cache, and prints the median times,
# the packer's ratios to tar and cat, and its peak memory. Then times the
# reading verbs: `extract` of the small tree's package into a new folder
# against `tar -xf` of a tar of the same files, `verify` and `list` of the
# small and the large tree's packages against `wc -l` of the same package,
# and prints each verb's peak memory on a package of 300 MB. Then times diff
# against build and against cat of the bytes it reads, a dry run against
# build, and several items with -j 2 against -j 1 (see the last parts).
# With --wine (and not --tiny), then times the package window of
# quorvel.exe against list (bench/package_window.sh).
#
# usage: bench/run.sh [--tiny] [--rounds N] [--pack PATH] [--wine [--exe PATH]] [--trees DIR]
#   --tiny     small trees and two rounds: checks that the benchmark runs
#   --rounds   timed rounds; each round runs packer, tar and cat once, in turn
#   --pack     an existing quorvel-pack; otherwise build/bench-native is built
#   --wine     times the Windows quorvel-pack.exe under wine instead
#              (build/bench-windows unless --exe names one)
#   --trees    where the trees are made and kept (default build/bench-trees*)
set -euo pipefail

tiny=0 rounds="" pack="" wine=0 exe="" trees=""
while [ $# -gt 0 ]; do
  case "$1" in
    --tiny) tiny=1 ;;
    --rounds) rounds=$2; shift ;;
    --pack) pack=$(realpath "$2"); shift ;;
    --wine) wine=1 ;;
    --exe) exe=$(realpath "$2"); shift ;;
    --trees) trees=$(realpath -m "$2"); shift ;;
    *) echo "bench: unknown argument \"$1\"" >&2; exit 2 ;;
  esac
  shift
done
cd "$(dirname "$0")/.."
repo=$PWD
if [ "$tiny" = 1 ]; then
  : "${rounds:=2}" "${trees:=build/bench-trees-tiny}"
else
  : "${rounds:=7}" "${trees:=build/bench-trees}"
fi

# From a fresh clone: the packages the build and the benchmark need.
[ -n "$pack" ] || [ -n "$exe" ] || bash tools/setup.sh >/dev/null
for tool in hyperfine /usr/bin/time g++ tar; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing: run tools/setup.sh" >&2; exit 1; }
done

# The programs under test.
if [ "$wine" = 1 ]; then
  if [ -z "$exe" ]; then
    cmake -S . -B build/bench-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/bench-windows -j2 --target quorvel-pack >/dev/null
    exe=$repo/build/bench-windows/cli/quorvel-pack.exe
  fi
  # A prefix of its own, so that ending its server at the end never ends
  # another program's wine processes.
  source "$repo/tools/wine-prefix.sh"
  use_wine_prefix "$repo/build/bench-wine-prefix"
  # One server for the whole run, so that no timed start pays for it.
  wineserver -p
  trap 'wineserver -k || true' EXIT
elif [ -z "$pack" ]; then
  cmake -S . -B build/bench-native -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ >/dev/null
  cmake --build build/bench-native -j2 --target quorvel-pack >/dev/null
  pack=$repo/build/bench-native/cli/quorvel-pack
fi

# The trees, made once per shape and seed.
mkdir -p build/bench-tools "$trees"
trees=$(realpath "$trees")
g++ -O2 -std=c++17 -o build/bench-tools/make_trees bench/make_trees.cc
stamp="seed 20261216 tiny $tiny $(sha1sum bench/make_trees.cc | cut -c1-12)"
if [ "$(cat "$trees/.stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "bench: making the trees in $trees"
  rm -rf "${trees:?}"/small "$trees"/large "$trees"/mixed "$trees/.stamp"
  build/bench-tools/make_trees "$trees" $([ "$tiny" = 1 ] && echo --tiny)
  echo "$stamp" >"$trees/.stamp"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"; [ "$wine" = 1 ] && wineserver -k; true' EXIT
out=$work/out
mkdir "$out"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores," \
  "$(awk '/MemTotal/ { printf "%.0f", $2 / 1048576 }' /proc/meminfo) GiB; $(uname -sr); $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "packer: $([ "$wine" = 1 ] && echo "wine $exe" || echo "$pack"); rounds: $rounds"
printf '%-6s %6s %9s %9s %9s %9s %8s %8s %9s %9s\n' tree files MiB pack_s tar_s cat_s pack/tar pack/cat peak_MiB limit_MiB

for tree in small large mixed; do
  (cd "$trees" && find "$tree" -type f | LC_ALL=C sort) >"$work/$tree.list"
  files=$(wc -l <"$work/$tree.list")
  bytes=$(cd "$trees" && xargs -d '\n' -a "$work/$tree.list" stat -c %s | awk '{ s += $1; if ($1 > m) m = $1 } END { print s, m }')
  total=${bytes% *} largest=${bytes#* }
  if [ "$wine" = 1 ]; then
    pack_cmd="wine '$exe' build '$(winepath -w "$trees/$tree/item.def")' >/dev/null"
  else
    pack_cmd="'$pack' build '$trees/$tree/item.def' >/dev/null"
  fi
  tar_cmd="tar -cf '$out/tree.tar' -C '$trees' '$tree'"
  cat_cmd="cd '$trees' && xargs -d '\n' -a '$work/$tree.list' cat >'$out/tree.cat'"

  # Warm the page cache and check that every command works.
  xargs -d '\n' -a "$work/$tree.list" -I{} cat "$trees/{}" >/dev/null 2>&1 || true
  (cd "$out" && bash -c "$pack_cmd" && bash -c "$tar_cmd" && bash -c "$cat_cmd")

  : >"$work/times"
  for ((round = 0; round < rounds; ++round)); do
    # One run of each command per round, so that the three alternate.
    (cd "$out" && hyperfine --runs 1 --shell=bash --style=none --prepare "rm -f '$out'/*" \
      --export-csv "$work/round.csv" "$pack_cmd" "$tar_cmd" "$cat_cmd" >/dev/null)
    tail -n +2 "$work/round.csv" | awk -F, '{ print NR, $2 }' >>"$work/times"
  done
  pack_s=$(awk '$1 == 1 { print $2 }' "$work/times" | median)
  tar_s=$(awk '$1 == 2 { print $2 }' "$work/times" | median)
  cat_s=$(awk '$1 == 3 { print $2 }' "$work/times" | median)

  if [ "$wine" = 1 ]; then
    peak="-"
  else
    peak=$(cd "$out" && /usr/bin/time -f %M bash -c "exec $pack_cmd" 2>&1 >/dev/null | tail -1)
    peak=$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')
  fi
  limit=$(awk -v b="$largest" 'BEGIN { printf "%.1f", b / 1048576 + 8 }')
  awk -v t="$tree" -v f="$files" -v b="$total" -v p="$pack_s" -v r="$tar_s" -v c="$cat_s" \
    -v m="$peak" -v l="$limit" 'BEGIN {
      printf "%-6s %6d %9.1f %9.4f %9.4f %9.4f %8.2f %8.2f %9s %9s\n",
        t, f, b / 1048576, p, r, c, p / r, p / c, m, l }'
  echo "$tree $pack_s $tar_s $cat_s $peak $limit" >>"$work/summary"
done

# The targets are for the native build on the full trees.
if [ "$wine" = 0 ] && [ "$tiny" = 0 ]; then
  awk '
    function verdict(ok) { return ok ? "met" : "MISSED" }
    $1 == "small" { printf "target small files: packer <= 1.0 x tar: %.2f, %s\n", $2 / $3, verdict($2 <= $3) }
    $1 == "large" { printf "target large files: packer <= 1.1 x cat: %.2f, %s\n", $2 / $4, verdict($2 <= 1.1 * $4) }
    { if ($5 > $6) over = over " " $1 }
    END { printf "target peak memory <= largest file + 8 MiB: %s\n", over == "" ? "met on every tree" : "MISSED on" over }
  ' "$work/summary"
fi

# The reading verbs, alternating with tar -xf and wc -l as above: extract
# on the small tree's package, verify and list on the small and the large
# tree's packages (many small data blocks, and a few that the reader moves
# past without reading).
pkgdir=$work/pkg
if [ "$wine" = 1 ]; then
  verb() { echo "wine '$exe' $1 '$(winepath -w "$2")' ${3:+'$(winepath -w "$3")'} >/dev/null"; }
else
  verb() { echo "'$pack' $1 '$2' ${3:+'$3'} >/dev/null"; }
fi
for tree in small large; do
  mkdir -p "$pkgdir/$tree"
  if [ "$wine" = 1 ]; then
    (cd "$pkgdir/$tree" && wine "$exe" build "$(winepath -w "$trees/$tree/item.def")" >/dev/null)
  else
    (cd "$pkgdir/$tree" && "$pack" build "$trees/$tree/item.def" >/dev/null)
  fi
done
small_package=$(ls "$pkgdir"/small/*.dat) large_package=$(ls "$pkgdir"/large/*.dat)
tar -cf "$work/small.tar" -C "$trees" small
printf '\n%-8s %-6s %9s %9s %9s %8s\n' verb tree MiB verb_s ref_s verb/ref
: >"$work/reading"
for case in "extract small $small_package|tar -xf '$work/small.tar' -C '$out/tar'" \
  "verify small $small_package|wc -l '$small_package' >/dev/null" \
  "list small $small_package|wc -l '$small_package' >/dev/null" \
  "verify large $large_package|wc -l '$large_package' >/dev/null" \
  "list large $large_package|wc -l '$large_package' >/dev/null"; do
  read -r name tree package <<<"${case%%|*}"
  ref_cmd=${case#*|}
  if [ "$name" = extract ]; then verb_cmd=$(verb extract "$package" "$out/x"); else verb_cmd=$(verb "$name" "$package"); fi
  prepare="rm -rf '$out/x' '$out/tar'; mkdir '$out/tar'"
  bash -c "$prepare; $verb_cmd && $ref_cmd"
  : >"$work/times"
  for ((round = 0; round < rounds; ++round)); do
    hyperfine --runs 1 --shell=bash --style=none --prepare "$prepare" \
      --export-csv "$work/round.csv" "$verb_cmd" "$ref_cmd" >/dev/null 2>&1
    tail -n +2 "$work/round.csv" | awk -F, '{ print NR, $2 }' >>"$work/times"
  done
  verb_s=$(awk '$1 == 1 { print $2 }' "$work/times" | median)
  ref_s=$(awk '$1 == 2 { print $2 }' "$work/times" | median)
  awk -v n="$name" -v t="$tree" -v b="$(stat -c %s "$package")" -v v="$verb_s" -v r="$ref_s" \
    'BEGIN { printf "%-8s %-6s %9.1f %9.4f %9.4f %8.2f\n", n, t, b / 1048576, v, r, v / r }'
  echo "$name $tree $verb_s $ref_s" >>"$work/reading"
done

# Peak memory of each verb on a package of 300 MB (3 MB with --tiny): 300
# records of 1,000,000 bytes, a folder each.
records=$([ "$tiny" = 1 ] && echo 3 || echo 300)
{
  printf 'msg\nbig.def\n.\nsd\n'
  for ((i = 0; i < records; ++i)); do printf 'd%d\\\nf%d\n1000000\n' "$i" "$i"; head -c 1000000 /dev/zero; done
} >"$work/big.dat"
peaks=""
for name in list verify extract; do
  rm -rf "$out/big"
  if [ "$name" = extract ]; then cmd=$(verb extract "$work/big.dat" "$out/big"); else cmd=$(verb "$name" "$work/big.dat"); fi
  if [ "$wine" = 1 ]; then
    peaks="$peaks $name -"
  else
    kib=$(/usr/bin/time -f %M bash -c "exec $cmd" 2>&1 >/dev/null | tail -1)
    peaks="$peaks $name $(awk -v k="$kib" 'BEGIN { printf "%.1f", k / 1024 }')"
  fi
done
rm -rf "$out/big"
echo "peak MiB on a $(awk -v b="$(stat -c %s "$work/big.dat")" 'BEGIN { printf "%.0f", b / 1e6 }') MB package:$peaks"

if [ "$wine" = 0 ] && [ "$tiny" = 0 ]; then
  awk -v peaks="$peaks" '
    function verdict(ok) { return ok ? "met" : "MISSED" }
    $1 == "extract" { printf "target extract <= 1.0 x tar -xf: %.2f, %s\n", $3 / $4, verdict($3 <= $4) }
    $1 == "verify" || $1 == "list" {
      printf "target %s %s <= 1.0 x wc -l: %.2f, %s\n", $1, $2, $3 / $4, verdict($3 <= $4) }
    END { n = split(peaks, p, " "); over = ""; for (i = 2; i <= n; i += 2) if (p[i] + 0 >= 16) over = over " " p[i - 1]
          printf "target peak memory < 16 MiB for every verb: %s\n", over == "" ? "met" : "MISSED by" over }
  ' "$work/reading"
fi

# --- watch latency: from a save to the new package in place -----------------
# `quorvel-pack watch` on the small and mixed trees: one file is saved with
# new bytes of the same size (so the comparison with the package in place
# runs until the change), and the time until the watch reports the new
# package is taken; the median of several saves is set against the target
# 300 ms + 1.2 x a plain build of the item in the same state, one that
# replaces the package in place as every build after the first does
# (replace_s; pack_s above, into an emptied folder, is shown beside it). The
# saved file gets its bytes and time back afterwards.
watch_latency() {  # watch_latency TREE PLAIN_BUILD_SECONDS SAVES
  local tree=$1 plain=$2 saves=$3 file size line t0 t1 i
  file=$trees/$tree/$(sed -n '2p' "$work/$tree.list" | cut -d/ -f2-)
  size=$(stat -c %s "$file")
  cp -p "$file" "$work/saved-file"
  rm -rf "$work/watch-out" && mkdir "$work/watch-out"
  rm -f "$work/watch-fifo" && mkfifo "$work/watch-fifo"
  "$pack" watch -o "$work/watch-out" "$trees/$tree/item.def" >"$work/watch-fifo" 2>"$work/watch-err" &
  local watcher=$!
  exec 3<"$work/watch-fifo"
  read -r line <&3  # the first build
  : >"$work/latencies"
  for ((i = 1; i <= saves; ++i)); do
    sleep 0.5
    t0=$(date +%s%N)
    printf '%0*d' "$size" "$i" >"$file"
    read -r line <&3
    t1=$(date +%s%N)
    case "$line" in *"Created package"*) ;; *) echo "bench: watch said \"$line\"" >&2; exit 1 ;; esac
    echo $(((t1 - t0) / 1000)) >>"$work/latencies"
  done
  kill -INT "$watcher"
  wait "$watcher" || { echo "bench: watch ended with exit $?" >&2; exit 1; }
  exec 3<&-
  cp -p "$work/saved-file" "$file"
  # A plain build that replaces the package, as the watch's builds do
  # (pack_s above writes into an emptied folder): removing the old package's
  # blocks is part of the rename.
  : >"$work/over"
  for ((i = 1; i <= saves; ++i)); do
    t0=$(date +%s%N)
    (cd "$work/watch-out" && "$pack" build "$trees/$tree/item.def" >/dev/null)
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000)) >>"$work/over"
  done
  local latency over
  latency=$(awk '{ print $1 / 1e6 }' "$work/latencies" | median)
  over=$(awk '{ print $1 / 1e6 }' "$work/over" | median)
  # The target is for the full trees: on tiny ones the fixed costs of a
  # wake-up outweigh the build.
  awk -v t="$tree" -v l="$latency" -v p="$plain" -v o="$over" -v n="$saves" 'BEGIN {
    printf "%-6s %6d %10.4f %9.4f %9.4f %10.2f %9.4f\n", t, n, l, p, o, (l - 0.3) / o, 0.3 + 1.2 * o }'
  awk -v t="$tree" -v l="$latency" -v o="$over" -v tiny="$tiny" 'BEGIN {
    limit = 0.3 + 1.2 * o
    printf "target watch %s: save to package <= 300 ms + 1.2 x replacing build: %.3f s of %.3f s, %s\n", t, l,
      limit, tiny ? "not judged on tiny trees" : l <= limit ? "met" : "MISSED" }' >>"$work/watch-targets"
}

if [ "$wine" = 0 ]; then
  echo
  echo "watch: save -> new package in place (median of $([ "$tiny" = 1 ] && echo 3 || echo 7) saves)"
  printf '%-6s %6s %10s %9s %9s %10s %9s\n' tree saves latency_s pack_s replace_s over/repl limit_s
  : >"$work/watch-targets"
  for tree in small mixed; do
    watch_latency "$tree" "$(awk -v t="$tree" '$1 == t { print $2 }' "$work/summary")" \
      "$([ "$tiny" = 1 ] && echo 3 || echo 7)"
  done
  cat "$work/watch-targets"
fi

# --- diff and several items per call ------------------------------------------
# `quorvel-pack diff` of an unchanged item against a build of it into an
# emptied folder and against its floor, `cat` of the package and the
# item's files to /dev/null (the bytes a diff has to read), on the small
# and large trees (targets: diff <= 1.0 x build on the small tree, diff <=
# 1.3 x the floor on the large one); then 8 items of the mixed tree (hard
# links to its files) in one call with -j 2 against -j 1 (target: <= 0.7 x
# on 2 cores). The commands alternate round by round under hyperfine, as
# above.
timed_medians() {  # timed_medians PREPARE COMMAND...: the median seconds of each command
  local prepare=$1 n
  shift
  : >"$work/times"
  for ((round = 0; round < rounds; ++round)); do
    hyperfine --runs 1 --shell=bash --style=none --prepare "$prepare" --export-csv "$work/round.csv" "$@" >/dev/null 2>&1
    tail -n +2 "$work/round.csv" | awk -F, '{ print NR, $2 }' >>"$work/times"
  done
  for ((n = 1; n <= $#; ++n)); do awk -v n="$n" '$1 == n { print $2 }' "$work/times" | median; done | paste -sd ' '
}

if [ "$wine" = 1 ]; then
  run_pack() { echo "wine '$exe' $*"; }
  host_path() { winepath -w "$1"; }
else
  run_pack() { echo "'$pack' $*"; }
  host_path() { printf '%s' "$1"; }
fi
echo
echo "diff of an unchanged item against a build of it and against cat of the package and the files"
printf '%-6s %9s %9s %9s %10s %10s %9s %9s\n' tree diff_s build_s floor_s diff/build diff/floor peak_MiB limit_MiB
: >"$work/diff-targets"
mkdir -p "$work/diff-package" "$work/diff-build"
for tree in small large; do
  source_path=$(host_path "$trees/$tree/item.def")
  (cd "$work/diff-package" && bash -c "$(run_pack build "'$source_path'") >/dev/null")
  package_file=$(ls "$work/diff-package"/*.dat)
  package=$(host_path "$package_file")
  diff_cmd="$(run_pack diff "'$package'" "'$source_path'") >/dev/null"
  build_cmd="cd '$work/diff-build' && $(run_pack build "'$source_path'") >/dev/null"
  # The floor: the bytes a diff reads, the package and every file of the
  # item, read by cat (natively, under --wine too).
  floor_cmd="cd '$trees' && xargs -d '\n' -a '$work/$tree.list' cat '$package_file' >/dev/null"
  bash -c "$diff_cmd" || { echo "bench: diff of the unchanged $tree tree did not exit 0" >&2; exit 1; }
  read -r diff_s build_s floor_s < <(timed_medians "rm -f '$work/diff-build'/*" "$diff_cmd" "$build_cmd" "$floor_cmd")
  peak="-"
  [ "$wine" = 1 ] || peak=$(/usr/bin/time -f %M bash -c "exec $diff_cmd" 2>&1 >/dev/null | tail -1)
  largest=$(cd "$trees" && xargs -d '\n' -a "$work/$tree.list" stat -c %s | sort -n | tail -1)
  awk -v t="$tree" -v d="$diff_s" -v b="$build_s" -v f="$floor_s" -v k="$peak" -v l="$largest" 'BEGIN {
    printf "%-6s %9.4f %9.4f %9.4f %10.2f %10.2f %9s %9.1f\n", t, d, b, f, d / b, d / f,
      k == "-" ? "-" : sprintf("%.1f", k / 1024), l / 1048576 + 16 }'
  awk -v t="$tree" -v d="$diff_s" -v b="$build_s" -v f="$floor_s" -v w="$wine" -v tiny="$tiny" -v k="$peak" \
    -v l="$largest" 'BEGIN {
    judged = !(w || tiny)
    if (t == "small") printf "target diff small: diff <= 1.0 x build: %.2f, %s\n", d / b,
      !judged ? "not judged here" : d <= b ? "met" : "MISSED"
    else printf "target diff large: diff <= 1.3 x cat of the package and the files: %.2f, %s\n", d / f,
      !judged ? "not judged here" : d <= 1.3 * f ? "met" : "MISSED"
    if (k != "-") printf "target diff %s: peak memory < 16 MiB + largest file: %.1f of %.1f MiB, %s\n", t, k / 1024,
      l / 1048576 + 16, k / 1024 < l / 1048576 + 16 ? "met" : "MISSED" }' >>"$work/diff-targets"
  rm -f "$work/diff-package"/*
done
cat "$work/diff-targets"

# --- dry run ---------------------------------------------------------------------
# `quorvel-pack build --dry-run` of the small tree, its report thrown away,
# against a build of it into an emptied folder (target: <= 0.5 x build).
echo
echo "dry run against a build of the same item"
printf '%-6s %9s %9s %9s\n' tree dry_s build_s dry/build
source_path=$(host_path "$trees/small/item.def")
dry_cmd="$(run_pack build --dry-run "'$source_path'") >/dev/null"
build_cmd="cd '$work/diff-build' && $(run_pack build "'$source_path'") >/dev/null"
bash -c "$dry_cmd" || { echo "bench: the dry run of the small tree did not exit 0" >&2; exit 1; }
read -r dry_s build_s < <(timed_medians "rm -f '$work/diff-build'/*" "$dry_cmd" "$build_cmd")
awk -v d="$dry_s" -v b="$build_s" -v w="$wine" -v tiny="$tiny" 'BEGIN {
  printf "%-6s %9.4f %9.4f %9.2f\n", "small", d, b, d / b
  printf "target dry run small: dry run <= 0.5 x build: %.2f, %s\n", d / b,
    (w || tiny) ? "not judged here" : d <= 0.5 * b ? "met" : "MISSED" }'

# --- an ignore file of many ** -------------------------------------------------------
# A dry run of an item 20 folders deep (50 files in each) whose ignore file
# holds a pattern of 12 "**" that matches none of them, against the same dry
# run without the ignore file (target: <= 2 x): matching stays near linear
# in the pattern and the path, where trying every split took minutes.
echo
echo "an ignore pattern of 12 ** against an item 20 folders deep"
printf '%-6s %9s %9s %9s\n' tree with_s without_s with/without
rm -rf "$work/deep"
mkdir -p "$work/deep/things/Deep"
printf 'deep\n' >"$work/deep/things/Deep/item.def"
folder=$work/deep/things/Deep
for ((level = 0; level < 20; ++level)); do
  folder=$folder/dd
  mkdir -p "$folder"
  for ((f = 0; f < 50; ++f)); do printf '%d' "$f" >"$folder/f$f.txt"; done
done
cp -a "$work/deep/things/Deep" "$work/deep/things/Plain"
printf '**/%.0s' $(seq 12) >"$work/deep/things/Deep/.quorvelignore"
printf 'x.bin\n' >>"$work/deep/things/Deep/.quorvelignore"
with_cmd="$(run_pack build --dry-run "'$(host_path "$work/deep/things/Deep/item.def")'") >/dev/null"
without_cmd="$(run_pack build --dry-run "'$(host_path "$work/deep/things/Plain/item.def")'") >/dev/null"
bash -c "$with_cmd" || { echo "bench: the dry run of the deep item did not exit 0" >&2; exit 1; }
read -r with_s without_s < <(timed_medians "true" "$with_cmd" "$without_cmd")
awk -v a="$with_s" -v b="$without_s" -v w="$wine" -v tiny="$tiny" 'BEGIN {
  printf "%-6s %9.4f %9.4f %9.2f\n", "deep", a, b, a / b
  printf "target 12 ** deep: dry run <= 2 x without the ignore file: %.2f, %s\n", a / b,
    (w || tiny) ? "not judged here" : a <= 2 * b ? "met" : "MISSED" }'
rm -rf "$work/deep"

echo
echo "8 items of the mixed tree in one call"
printf '%-6s %6s %9s %9s %8s\n' tree items j1_s j2_s j2/j1
rm -rf "$trees/items"
mkdir -p "$trees/items" "$work/j1" "$work/j2"
: >"$work/items.list"
for i in 1 2 3 4 5 6 7 8; do
  cp -al "$trees/mixed" "$trees/items/item$i"
  printf '%s\n' "$(host_path "$trees/items/item$i/item.def")" >>"$work/items.list"
done
list=$(host_path "$work/items.list")
j1_cmd="$(run_pack build --quiet -j 1 -o "'$(host_path "$work/j1")'" "'@$list'") >/dev/null"
j2_cmd="$(run_pack build --quiet -j 2 -o "'$(host_path "$work/j2")'" "'@$list'") >/dev/null"
bash -c "$j1_cmd" && bash -c "$j2_cmd" && cmp -s "$work/j1/combo_item1.dat" "$work/j2/combo_item1.dat" ||
  { echo "bench: the 8 items did not build alike with -j 1 and -j 2" >&2; exit 1; }
read -r j1_s j2_s < <(timed_medians "rm -f '$work/j1'/* '$work/j2'/*" "$j1_cmd" "$j2_cmd")
awk -v a="$j1_s" -v b="$j2_s" -v w="$wine" -v tiny="$tiny" -v cores="$(nproc)" 'BEGIN {
  printf "%-6s %6d %9.4f %9.4f %8.2f\n", "mixed", 8, a, b, b / a
  printf "target -j 2 <= 0.7 x -j 1 on 2 cores: %.2f, %s\n", b / a,
    (w || tiny || cores < 2) ? "not judged here" : b <= 0.7 * a ? "met" : "MISSED" }'
rm -rf "$trees/items" "$work/j1" "$work/j2"

# Under wine, the package window of quorvel.exe: its first rows and all of
# them against list of the same package.
if [ "$wine" = 1 ] && [ "$tiny" = 0 ]; then
  echo
  bash bench/package_window.sh --rounds "$rounds"
fi
