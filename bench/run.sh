#!/bin/bash
# Times `quorvel-pack build` against `tar -cf` and `cat` of the same files on
# three generated trees, with a warm page cache, and prints the median times,
# the packer's ratios to tar and cat, and its peak memory. Then times the
# reading verbs on the small tree's package: `extract` into a new folder
# against `tar -xf` of a tar of the same files, `verify` and `list` against
# `wc -l` of the package, and prints each verb's peak memory on a package of
# 300 MB.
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
  # A copy of the prefix in use, so that ending its server at the end never
  # ends another program's wine processes.
  shared_prefix=${WINEPREFIX:-$HOME/.wine}
  export WINEPREFIX=$repo/build/bench-wine-prefix WINEDEBUG=-all
  [ -f "$WINEPREFIX/system.reg" ] || cp -a "$shared_prefix" "$WINEPREFIX"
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

# The reading verbs, on the small tree's package, alternating with tar -xf
# and wc -l as above.
pkgdir=$work/pkg
mkdir -p "$pkgdir"
if [ "$wine" = 1 ]; then
  (cd "$pkgdir" && wine "$exe" build "$(winepath -w "$trees/small/item.def")" >/dev/null)
  verb() { echo "wine '$exe' $1 '$(winepath -w "$2")' ${3:+'$(winepath -w "$3")'} >/dev/null"; }
else
  (cd "$pkgdir" && "$pack" build "$trees/small/item.def" >/dev/null)
  verb() { echo "'$pack' $1 '$2' ${3:+'$3'} >/dev/null"; }
fi
package=$(ls "$pkgdir"/*.dat)
tar -cf "$work/small.tar" -C "$trees" small
printf '\n%-8s %9s %9s %9s %8s\n' verb MiB verb_s ref_s verb/ref
: >"$work/reading"
for pair in "extract|tar -xf '$work/small.tar' -C '$out/tar'" "verify|wc -l '$package' >/dev/null" "list|wc -l '$package' >/dev/null"; do
  name=${pair%%|*} ref_cmd=${pair#*|}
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
  awk -v n="$name" -v b="$(stat -c %s "$package")" -v v="$verb_s" -v r="$ref_s" \
    'BEGIN { printf "%-8s %9.1f %9.4f %9.4f %8.2f\n", n, b / 1048576, v, r, v / r }'
  echo "$name $verb_s $ref_s" >>"$work/reading"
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
    $1 == "extract" { printf "target extract <= 1.0 x tar -xf: %.2f, %s\n", $2 / $3, verdict($2 <= $3) }
    $1 == "verify" || $1 == "list" { printf "target %s <= 1.5 x wc -l: %.2f, %s\n", $1, $2 / $3, verdict($2 <= 1.5 * $3) }
    END { n = split(peaks, p, " "); over = ""; for (i = 2; i <= n; i += 2) if (p[i] + 0 >= 16) over = over " " p[i - 1]
          printf "target peak memory < 16 MiB for every verb: %s\n", over == "" ? "met" : "MISSED by" over }
  ' "$work/reading"
fi

# --- watch latency: from a save to the new package in place -----------------
# `quorvel-pack watch` on the small and mixed trees: one file is saved with
# new bytes of the same size (so the comparison with the package in place
# runs until the change), and the time until the watch reports the new
# package is taken; the median of several saves is set against the target
# 300 ms + 1.2 x a plain build (pack_s above). The saved file gets its bytes
# and time back afterwards.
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
  awk -v t="$tree" -v l="$latency" -v p="$plain" -v o="$over" -v n="$saves" -v tiny="$tiny" 'BEGIN {
    limit = 0.3 + 1.2 * p
    printf "%-6s %6d %10.4f %9.4f %10.2f %9.4f %7s %9.4f %10.2f\n", t, n, l, p, (l - 0.3) / p, limit,
      (tiny ? "-" : l <= limit ? "met" : "MISSED"), o, (l - 0.3) / o }'
}

if [ "$wine" = 0 ]; then
  echo
  echo "watch: save -> new package in place (median of $([ "$tiny" = 1 ] && echo 3 || echo 7) saves; target 300 ms + 1.2 x plain build)"
  printf '%-6s %6s %10s %9s %10s %9s %7s %9s %10s\n' tree saves latency_s pack_s over/pack limit_s target \
    replace_s over/repl
  for tree in small mixed; do
    watch_latency "$tree" "$(awk -v t="$tree" '$1 == t { print $2 }' "$work/summary")" \
      "$([ "$tiny" = 1 ] && echo 3 || echo 7)"
  done
fi
