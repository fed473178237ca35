#!/bin/bash
# Drives `quorvel-pack watch` (natively, or under wine when RUNNER names it)
# through saves, touches, bursts, new folders, its own package in the item
# folder, the item folder removed and restored, and Ctrl+C in the middle of
# a large build. Time limits here only guard against hangs: the checks are
# about order and outcome.
# usage: watch_smoke.sh [run=RUNNER] QUORVEL_PACK EXAMPLES_DIR
set -euo pipefail
source "$(dirname "$0")/smoke_lib.sh" "$@"

work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -INT "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
# Generous: wine starts slowly and builds slowly.
limit=60
[ -z "$runner" ] || limit=180

smoke_evidence=("$work/log" "$work/err")
# Builds (and other lines) written so far.
lines() { tr -d '\r' <"$work/log" | grep -c "$1" || true; }
# Waits until the log holds at least N lines matching PATTERN.
wait_for() {  # wait_for PATTERN N WHAT
  local deadline=$((SECONDS + limit))
  while [ "$(lines "$1")" -lt "$2" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no $3 within $limit s"
    kill -0 "$pid" 2>/dev/null || { local code=0; wait "$pid" || code=$?; pid=""; fail "watch ended early (exit $code), waiting for $3"; }
    sleep 0.05
  done
}
# Waits for quiet: settle time and a build, with room to spare.
quiet() { sleep "${1:-1.5}"; }
# Starts a watch in folder DIR: start DIR SOURCE [ARGS...]
start() {
  local dir=$1 source=$2
  shift 2
  : >"$work/log"
  (cd "$dir" && exec $runner "$exe" watch "$@" "$(native_path "$source")" >"$work/log" 2>"$work/err") &
  pid=$!
}
# Ends the watch with Ctrl+C and checks it ends at once with exit 0.
stop() {
  local code=0 deadline=$((SECONDS + limit))
  kill -INT "$pid"
  while kill -0 "$pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "watch did not end after Ctrl+C"
    sleep 0.05
  done
  wait "$pid" || code=$?
  pid=""
  [ "$code" = 0 ] || fail "Ctrl+C gave exit $code, expected 0"
}
stamp() { stat -c '%i %y' "$1"; }
no_temporaries() {
  if compgen -G "$1/quorvel-*.tmp" >/dev/null; then fail "temporary package left in $1: $(ls "$1")"; fi
}

cp -r "$examples/Content" "$work/Content"
item="$work/Content/outings/Lake Trip"
out="$work/out"
mkdir "$out"
package="$out/outing_Lake Trip.dat"

# --- The first build, a change, a touch, a burst, a new folder.
start "$out" "$item/outing.def"
wait_for "Created package outing_Lake Trip.dat: 4 files, 74 bytes" 1 "first build"
pass

printf 'A quiet lake at noon: CHANGED-1\r\n' >"$item/readme.txt"
wait_for "Created package" 2 "build after a change"
grep -q "CHANGED-1" "$package" || fail "the package does not hold the changed bytes"
pass

before=$(stamp "$package")
builds=$(lines "Created package")
sleep 1.1  # a new modification time would show
touch "$item/readme.txt" "$item/outing.def"
quiet 2
[ "$(stamp "$package")" = "$before" ] || fail "a touch replaced the package: $before -> $(stamp "$package")"
after=$(lines "Created package")
[ "$after" -le $((builds + 1)) ] || fail "a touch gave $((after - builds)) builds"
[ "$after" = "$builds" ] || tr -d '\r' <"$work/log" | tail -1 | grep -q "same bytes" ||
  fail "the build after a touch does not say the package was left as it was"
pass

builds=$(lines "Created package")
for i in $(seq 1 50); do printf 'save %02d of the burst\r\n' "$i" >"$item/readme.txt"; done
wait_for "Created package" $((builds + 1)) "build after a burst"
quiet 2
burst=$(($(lines "Created package") - builds))
[ "$burst" -le 2 ] || fail "a burst of 50 saves gave $burst builds"
grep -q "save 50 of the burst" "$package" || fail "the package does not hold the burst's last save"
pass

builds=$(lines "Created package")
mkdir -p "$item/new folder/deeper"
printf 'NEW-FOLDER-DATA' >"$item/new folder/deeper/fresh.txt"
wait_for "Created package" $((builds + 1)) "build after a new folder"
quiet 1
grep -q "NEW-FOLDER-DATA" "$package" || fail "the file in a new folder is not packed"
pass

# --- The item folder removed: said, waited for, the package kept; restored: built.
before=$(stamp "$package")
cp -r "$item" "$work/saved"
rm -rf "$item"
wait_for "is gone" 1 "word that the item folder is gone"
quiet 1
[ "$(stamp "$package")" = "$before" ] || fail "the package was replaced while the item folder was gone"
builds=$(lines "Created package")
cp -r "$work/saved" "$item"
wait_for "is back" 1 "word that the item folder is back"
wait_for "Created package" $((builds + 1)) "build after the item folder came back"
grep -q "NEW-FOLDER-DATA" "$package" || fail "the package after the restore lacks the restored file"
pass
stop
no_temporaries "$out"
pass

# --- The package written into the item folder itself: one save, one build.
rm -f "$item"/*.dat
start "$item" "$item/outing.def"
wait_for "Created package" 1 "first build into the item folder"
quiet 2
[ "$(lines "Created package")" = 1 ] || fail "the package in the item folder started another build"
printf 'INTO-ITEM' >"$item/readme.txt"
wait_for "Created package" 2 "build after a save, into the item folder"
quiet 2
[ "$(lines "Created package")" = 2 ] || fail "one save into the item folder gave $(($(lines "Created package") - 1)) builds"
grep -q "INTO-ITEM" "$item/outing_Lake Trip.dat" || fail "the package in the item folder lacks the save"
stop
pass

# --- -o pointing at the item folder, for a sound: the one file is watched.
sound="$work/Content/sound"
start "$work" "$sound/splash.wav" -o "$(native_path "$sound")"
wait_for "Created package sound_splash.dat" 1 "first sound build"
printf 'RIFF-OTHER' >"$sound/other.wav"
quiet 2
[ "$(lines "Created package")" = 1 ] || fail "another file beside the sound started a build"
printf 'RIFF-SPLASH-2' >"$sound/splash.wav"
wait_for "Created package" 2 "build after the sound was saved"
grep -q "RIFF-SPLASH-2" "$sound/sound_splash.dat" || fail "the sound package lacks the save"
stop
pass

# --- Ctrl+C in the middle of a large build: exit 0, no temporary file, the
# earlier package untouched.
big="$work/Content/fish/Big Catch"
mkdir -p "$big"
chunk=$(head -c 16384 /dev/zero | tr '\0' 'x')
for d in $(seq 1 40); do
  mkdir "$big/d$d"
  for f in $(seq 1 100); do printf '%s' "$chunk" >"$big/d$d/f$f.bin"; done
done
printf 'def' >"$big/fish.def"
mkdir "$work/big-out"
start "$work/big-out" "$big/fish.def"
deadline=$((SECONDS + limit))
until compgen -G "$work/big-out/quorvel-*.tmp" >/dev/null; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the large build never showed its temporary package"
  kill -0 "$pid" 2>/dev/null || fail "watch ended before the large build began"
  sleep 0.005
done
stop
no_temporaries "$work/big-out"
# Had the build ended just before the Ctrl+C, its package must be whole and
# reported; otherwise there is none.
if [ -e "$work/big-out/fish_Big Catch.dat" ]; then
  [ "$(lines "Created package")" = 1 ] || fail "a package appeared though no build was reported"
  $runner "$exe" verify "$(native_path "$work/big-out/fish_Big Catch.dat")" >/dev/null 2>&1 ||
    fail "the package left by the stopped watch is damaged"
else
  [ "$(lines "Created package")" = 0 ] || fail "a build was reported but no package is there"
fi
pass

# --- The ignore file a link, by way of another link, to a shared file outside
# the item: an edit there, and each link pointed elsewhere, rebuild within 2 s
# and leave out what is now ignored. The links come from the shell, also
# under wine; Windows watches only the folder at the end of the way, so a
# link halfway pointed elsewhere is checked natively.
# Notes the builds so far and the time, before a change.
mark() {
  builds=$(lines "Created package")
  started=$(($(date +%s%N) / 1000000))
}
# Waits for the next build after `mark`, at most 2 s: rebuilt_within_2s WHAT
rebuilt_within_2s() {
  while [ "$(lines "Created package")" -le "$builds" ]; do
    [ "$(($(date +%s%N) / 1000000))" -lt "$((started + 2000))" ] || fail "no build within 2 s after $1"
    sleep 0.05
  done
  quiet 1
}
linked="$work/Content/outings/Linked"
mkdir -p "$linked" "$work/shared" "$work/links" "$work/other"
printf 'def' >"$linked/outing.def"
printf 'KEEP-NOTES' >"$linked/notes.txt"
printf 'KEEP-DRAFT' >"$linked/draft.txt"
printf 'KEEP-SCRAP' >"$linked/scrap.txt"
printf '*.psd\n' >"$work/shared/items.ignore"
printf 'draft.txt\n' >"$work/other/items.ignore"
ln -s ../../../links/ignore "$linked/.quorvelignore"
ln -s "$work/shared/items.ignore" "$work/links/ignore"
mkdir "$work/linked-out"
linked_package="$work/linked-out/outing_Linked.dat"
start "$work/linked-out" "$linked/outing.def"
wait_for "Created package outing_Linked.dat" 1 "first build of the item with a linked ignore file"
grep -q "KEEP-NOTES" "$linked_package" || fail "the first build lacks notes.txt"
quiet 1

mark
printf '*.psd\nnotes.txt\n' >"$work/shared/items.ignore"
rebuilt_within_2s "the linked ignore file's target was edited"
! grep -q "KEEP-NOTES" "$linked_package" || fail "notes.txt, now ignored, is still packed"
pass "an edit where the linked ignore file leads rebuilds"

# The link halfway pointed elsewhere, then the new target edited.
if [ -n "$runner" ]; then
  skip "a link halfway pointed elsewhere: Windows watches only the end of the way"
else
  mark
  ln -sfn "$work/other/items.ignore" "$work/links/ignore"
  rebuilt_within_2s "the link halfway was pointed elsewhere"
  grep -q "KEEP-NOTES" "$linked_package" || fail "notes.txt, no longer ignored, is not packed"
  ! grep -q "KEEP-DRAFT" "$linked_package" || fail "draft.txt, now ignored, is still packed"
  mark
  printf 'draft.txt\nscrap.txt\n' >"$work/other/items.ignore"
  rebuilt_within_2s "the new target of the link halfway was edited"
  ! grep -q "KEEP-SCRAP" "$linked_package" || fail "scrap.txt, now ignored, is still packed"
  pass "a link halfway pointed elsewhere is followed"
fi

# The item's own link pointed elsewhere (replaced by a rename, as tools do), then that target edited.
printf 'scrap.txt\n' >"$work/shared/items.ignore"
quiet 2
mark
ln -s "$work/shared/items.ignore" "$linked/.quorvelignore.new"
mv -T "$linked/.quorvelignore.new" "$linked/.quorvelignore"
rebuilt_within_2s "the item's ignore link was pointed elsewhere"
grep -q "KEEP-DRAFT" "$linked_package" || fail "draft.txt, no longer ignored, is not packed"
mark
printf 'scrap.txt\ndraft.txt\n' >"$work/shared/items.ignore"
rebuilt_within_2s "the new target of the item's ignore link was edited"
! grep -q "KEEP-DRAFT" "$linked_package" || fail "draft.txt, now ignored, is still packed"
pass "the item's ignore link pointed elsewhere is followed"
stop
no_temporaries "$work/linked-out"

# --- Wrong usage and a path that can make no package end at once with exit 2.
for args in "" "-o" "outing.def"; do
  code=0
  # shellcheck disable=SC2086  # the words are the arguments
  $runner "$exe" watch $args >/dev/null 2>&1 || code=$?
  [ "$code" = 2 ] || fail "watch $args gave exit $code, expected 2"
done
pass

smoke_summary "quorvel-pack watch smoke"
