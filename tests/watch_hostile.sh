#!/bin/bash
# `quorvel-pack watch` against what an author's machine does to it, as a
# table of cases run on the real program (natively, or under wine when
# RUNNER names it; a case that cannot happen there is skipped with a word):
# folders that cannot be watched (at the start and made later, as an
# unprivileged user), the watch limit lowered, the item folder and a folder
# above it renamed away with a new one made at the path, the item emptied
# and filled again slowly, saves to ignored files and to the ignore file,
# and SIGINT/SIGTERM/SIGHUP in each state. Each case
# checks the lines printed, that the package follows what is at the path
# within 2 s of the last change, that 10 s of idle cost under 0.1 s of CPU,
# and that a signal ends the watch within 1 s, exit 0, no temporary left.
# usage: watch_hostile.sh [run=RUNNER] QUORVEL_PACK
set -euo pipefail
source "$(dirname "$0")/smoke_lib.sh" "$@"

work=$(mktemp -d)
chmod 755 "$work"
pid=""
watches_file=/proc/sys/fs/inotify/max_user_watches
saved_watches=""
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  [ -z "$saved_watches" ] || echo "$saved_watches" >"$watches_file"
  rm -rf "$work"
}
trap cleanup EXIT
# Only against hangs; the promises are checked with their own limits.
limit=60
[ -z "$runner" ] || limit=180
nobody=65534

smoke_evidence=("$work/log" "$work/err")
# A build's line, with or without items left out.
built="package outing_Lake.dat: "
# Lines of the watch's standard output (of standard error with from=err)
# matching PATTERN.
lines() { tr -d '\r' <"$work/${from:-log}" | grep -c -- "$1" || true; }
now_ms() { date +%s%3N; }
# Waits until the log holds at least N lines matching PATTERN; prints how
# many milliseconds that took.
wait_for() {  # wait_for PATTERN N WHAT
  local start deadline=$((SECONDS + limit))
  start=$(now_ms)
  while [ "$(lines "$1")" -lt "$2" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no $3 within $limit s"
    kill -0 "$pid" 2>/dev/null || { local code=0; wait "$pid" || code=$?; pid=""; fail "watch ended (exit $code) waiting for $3"; }
    sleep 0.02
  done
  echo $(($(now_ms) - start))
}
# The next build, within 2 s of the change just made (or BOUND ms, for an
# item whose own build takes a good part of that on a loaded machine).
rebuilt() {  # rebuilt BUILDS_BEFORE WHAT [BOUND]
  local took bound=${3:-2000}
  took=$(wait_for "$built" $(($1 + 1)) "$2")
  [ "$took" -le "$bound" ] || fail "$2 came $took ms after the change (at most $bound)"
}
# Starts a watch in the output folder: start SOURCE [as-nobody]
start() {
  : >"$work/log"
  : >"$work/err"
  local user=()
  [ "${2:-}" != as-nobody ] || user=(setpriv "--reuid=$nobody" "--regid=$nobody" --clear-groups --)
  (cd "$out" && exec "${user[@]}" $runner "$exe" watch "$(native_path "$1")" >"$work/log" 2>"$work/err") &
  pid=$!
}
cpu_ms() {  # user and system time of the process so far
  local stat
  stat=$(cat "/proc/$pid/stat") || fail "the watch is gone"
  stat=${stat##*) }
  # shellcheck disable=SC2086  # the fields
  set -- $stat
  echo $(((${12} + ${13}) * 1000 / $(getconf CLK_TCK)))
}
idle() {  # idle WHAT: 10 s without a change cost under 0.1 s of CPU
  local before after
  before=$(cpu_ms)
  sleep 10
  after=$(cpu_ms)
  [ $((after - before)) -lt 100 ] || fail "10 s idle $1 took $((after - before)) ms of CPU"
}
no_temporaries() {
  if compgen -G "$1/quorvel-*.tmp" >/dev/null; then fail "temporary package left in $1: $(ls "$1")"; fi
}
# Wine turns only SIGINT into a console event (Ctrl+C); the others end
# the process as a signal does.
signal() { if [ -n "$runner" ]; then echo INT; else echo "$1"; fi; }
# Ends the watch with SIGNAL: within 1 s, exit 0, no temporary left.
end_with() {
  local code=0 start
  start=$(now_ms)
  kill "-$1" "$pid"
  while kill -0 "$pid" 2>/dev/null; do
    [ $(($(now_ms) - start)) -le 1000 ] || fail "SIG$1 did not end the watch within 1 s"
    sleep 0.02
  done
  wait "$pid" || code=$?
  pid=""
  [ "$code" = 0 ] || fail "SIG$1 gave exit $code, expected 0"
  no_temporaries "$out"
}
# A fresh item (two files and a folder) and output folder.
fresh() {
  rm -rf "$work/Content" "$work/Content.old" "$work/out"
  item="$work/Content/outings/Lake"
  mkdir -p "$item/maps" "$work/out"
  printf 'outing\n' >"$item/outing.def"
  printf 'map\n' >"$item/maps/lake.map"
  out="$work/out"
  package="$out/outing_Lake.dat"
  [ "${1:-}" != as-nobody ] || chown -R $nobody:$nobody "$work/Content" "$out"
}
unprivileged() {
  [ -z "$runner" ] || { skip "wine's prefix belongs to its own user"; return 1; }
  [ "$(id -u)" = 0 ] || { skip "needs root to become an unprivileged user"; return 1; }
  command -v setpriv >/dev/null || { skip "no setpriv"; return 1; }
}
holds() { grep -q -- "$1" "$package" || fail "the package does not hold $1"; }

# --- The cases.

case_unwatchable_at_start() {
  unprivileged || return 0
  fresh as-nobody
  mkdir -m 000 "$item/locked"
  chown $nobody:$nobody "$item/locked"
  start "$item/outing.def" as-nobody
  wait_for "$built" 1 "first build" >/dev/null
  [ "$(lines "Cannot watch $item/locked/: Permission denied")" = 1 ] || fail "the locked folder is not named once"
  grep -q "left out.*locked" "$work/err" || fail "the build does not name the locked folder"
  [ "$(lines "is not there")" = 0 ] || fail "the item folder was said not to be there"
  idle "beside a locked folder"
  printf 'CHANGED\n' >"$item/outing.def"
  rebuilt 1 "build after a save"
  holds CHANGED
  [ "$(lines "Cannot watch")" = 1 ] || fail "the locked folder was named again"
  end_with "$(signal TERM)"
}

case_unwatchable_made_later() {
  unprivileged || return 0
  fresh as-nobody
  start "$item/outing.def" as-nobody
  wait_for "$built" 1 "first build" >/dev/null
  setpriv --reuid=$nobody --regid=$nobody --clear-groups -- mkdir -m 000 "$item/locked"
  rebuilt 1 "build after the locked folder came"
  [ "$(lines "Cannot watch $item/locked/: Permission denied")" = 1 ] || fail "the new locked folder is not named once"
  printf 'CHANGED\n' >"$item/maps/lake.map"
  rebuilt 2 "build after a save"
  holds CHANGED
  end_with INT
}

# A linked ignore file that leads into a folder the user may pass through
# but not list: its rules hold, the folder is named once, the rest is watched.
case_linked_ignore_unwatchable() {
  unprivileged || return 0
  fresh as-nobody
  rm -rf "$work/passage"
  mkdir -m 0711 "$work/passage"
  printf 'maps/\n' >"$work/passage/items.ignore"
  chmod 0644 "$work/passage/items.ignore"
  ln -s "$work/passage/items.ignore" "$item/.quorvelignore"
  start "$item/outing.def" as-nobody
  wait_for "$built" 1 "first build" >/dev/null
  [ "$(lines "Cannot watch $work/passage/: Permission denied")" = 1 ] ||
    fail "the linked ignore file's unwatchable folder is not named once"
  ! grep -q "lake.map" "$package" || fail "the linked ignore file's rules were not honoured"
  printf 'CHANGED\n' >"$item/outing.def"
  rebuilt 1 "build after a save"
  holds CHANGED
  [ "$(lines "Cannot watch")" = 1 ] || fail "the unwatchable folder was named again"
  end_with INT
}

case_watch_limit() {
  unprivileged || return 0
  [ -w "$watches_file" ] || { skip "$watches_file cannot be written"; return 0; }
  fresh
  mkdir -p "$item"/d{1..100}/e{1..100}
  chown -R $nobody:$nobody "$work/Content" "$out"
  saved_watches=$(cat "$watches_file")
  echo 3000 >"$watches_file"
  start "$item/outing.def" as-nobody
  wait_for "$built" 1 "first build" >/dev/null
  [ "$(lines "raise fs.inotify.max_user_watches")" = 1 ] || fail "the watch limit is not named once, with its hint"
  idle "at the watch limit"
  # 10,000 folders: 2 s, plus what a build of them takes here just now.
  local start build_ms
  mkdir -p "$work/timed"
  start=$(now_ms)
  (cd "$work/timed" && $runner "$exe" build "$(native_path "$item/outing.def")" >/dev/null 2>&1) || true
  build_ms=$(($(now_ms) - start))
  printf 'CHANGED\n' >"$item/outing.def"
  rebuilt 1 "build after a save in a watched folder" $((2000 + build_ms))
  holds CHANGED
  end_with "$(signal HUP)"
  echo "$saved_watches" >"$watches_file"
  saved_watches=""
}

# replaced item|above: the item folder or the folder two above it renamed
# away, a new item made at the path.
replaced() {
  fresh
  local folder=$item
  [ "$1" = item ] || folder=$work/Content
  start "$item/outing.def"
  wait_for "$built" 1 "first build" >/dev/null
  mv "$folder" "$work/moved-away"
  mkdir -p "$item"
  printf 'NEW\n' >"$item/outing.def"
  wait_for "is gone: waiting for it" 1 "word that the folder is gone" >/dev/null
  rebuilt 1 "build from the new folder"
  [ "$(lines "is back")" = 1 ] || fail "no word that the folder is back"
  holds NEW
  printf 'NEWER\n' >"$item/outing.def"
  rebuilt 2 "build after a save in the new folder"
  holds NEWER
  local old_item=$work/moved-away
  [ "$1" = item ] || old_item=$work/moved-away/outings/Lake
  printf 'OLD\n' >"$old_item/outing.def"
  sleep 1
  [ "$(lines "$built")" = 3 ] || fail "a save in the folder moved away gave a build"
  end_with INT
  rm -rf "$work/moved-away"
}
case_item_folder_replaced() { replaced item; }
case_folder_above_replaced() { replaced above; }

case_emptied_and_refilled_slowly() {
  fresh
  start "$item/outing.def"
  wait_for "Created package outing_Lake.dat: 2 files" 1 "first build" >/dev/null
  rm -rf "$item"
  mkdir "$item"
  sleep 1.5
  # The selected file is gone with the rest: that build is refused, on
  # standard error, and the package stays as it was.
  from=err wait_for "outing.def is not there" 1 "word that the selected file is gone" >/dev/null
  holds map
  printf 'REFILLED\n' >"$item/outing.def"
  rebuilt 1 "build once files came"
  holds REFILLED
  [ "$(from=err lines "is not there")" = 1 ] || fail "the missing selected file was named more than once"
  [ "$(lines "is not there")" = 0 ] || fail "the refused build was said on standard output too"
  end_with "$(signal TERM)"
}

# The item's ignore file: a save to an ignored file starts no build, a save
# to the ignore file does, and what it no longer ignores is packed.
case_ignore_file() {
  fresh
  printf '*.psd\n' >"$item/.quorvelignore"
  printf 'layers\n' >"$item/cover.psd"
  start "$item/outing.def"
  wait_for "$built" 1 "first build" >/dev/null
  [ "$(lines "2 files, .* 1 ignored")" = 1 ] || fail "the first build does not count 2 files and 1 ignored: $(cat "$work/log")"
  printf 'more layers\n' >>"$item/cover.psd"
  sleep 1.5
  [ "$(lines "$built")" = 1 ] || fail "a save to an ignored file gave a build"
  printf '# nothing ignored now\n' >"$item/.quorvelignore"
  rebuilt 1 "build after the ignore file changed"
  holds "more layers"
  end_with INT
}

# A large item, so that a signal can come in the middle of its build.
large_item() {
  local chunk
  chunk=$(head -c 16384 /dev/zero | tr '\0' 'x')
  for d in $(seq 1 40); do
    mkdir "$item/d$d"
    for f in $(seq 1 100); do printf '%s' "$chunk" >"$item/d$d/f$f.bin"; done
  done
}
# A signal in each state: watching idle, waiting for the item folder,
# building.
signal_in() {  # signal_in SIGNAL STATE
  fresh
  case $2 in
    watching)
      start "$item/outing.def"
      wait_for "$built" 1 "first build" >/dev/null
      idle "watching"
      ;;
    waiting)
      # Waiting is for a folder that went away: one missing at the start is refused.
      start "$item/outing.def"
      wait_for "$built" 1 "first build" >/dev/null
      rm -rf "$item"
      wait_for "is gone: waiting for it" 1 "word that the item folder is gone" >/dev/null
      idle "waiting for the item folder"
      ;;
    building)
      large_item
      start "$item/outing.def"
      local deadline=$((SECONDS + limit))
      until compgen -G "$out/quorvel-*.tmp" >/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the large build never showed its temporary package"
        sleep 0.005
      done
      ;;
  esac
  end_with "$1"
}

# A plain build ended by SIGHUP (its terminal closed) leaves no temporary.
case_build_hangup() {
  [ -z "$runner" ] || { skip "wine ends the process on SIGHUP, as a signal does"; return 0; }
  fresh
  large_item
  (cd "$out" && exec $runner "$exe" build "$(native_path "$item/outing.def")" >"$work/log" 2>"$work/err") &
  pid=$!
  local deadline=$((SECONDS + limit))
  until compgen -G "$out/quorvel-*.tmp" >/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the large build never showed its temporary package"
    kill -0 "$pid" 2>/dev/null || fail "the build ended before it was signalled"
    sleep 0.005
  done
  kill -HUP "$pid"
  wait "$pid" || true
  pid=""
  no_temporaries "$out"
}

cases=(unwatchable_at_start unwatchable_made_later linked_ignore_unwatchable watch_limit item_folder_replaced folder_above_replaced
  emptied_and_refilled_slowly ignore_file build_hangup)
for smoke_case in "${cases[@]}"; do
  before=$smoke_skipped
  "case_$smoke_case"
  [ "$smoke_skipped" != "$before" ] || pass
done
for signal in INT TERM HUP; do
  for state in watching waiting building; do
    smoke_case="SIG$signal $state"
    if [ -n "$runner" ] && [ "$signal" != INT ]; then
      skip "wine gives a console program no Windows event for SIG$signal"
      continue
    fi
    signal_in "$signal" "$state"
    pass
  done
done
smoke_summary "quorvel-pack watch hostile cases"
