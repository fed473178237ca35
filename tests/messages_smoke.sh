#!/bin/bash
# What the real quorvel-pack says, natively and under wine: a two-item dry
# run against its expected text and JSON (tests/golden/), -o into a folder
# that is not there yet, watch on an item folder that is not there, a
# watch whose build fails, a watch whose -o folder lies in the item, and
# standard output a pipe whose reader is gone.
# usage: messages_smoke.sh [run=RUNNER] QUORVEL_PACK
set -euo pipefail
source "$(dirname "$0")/smoke_lib.sh" "$@"
golden=$(cd "$(dirname "$0")/golden" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
smoke_evidence=("$work/err.txt" "$work/out.txt")

# Item a: a record in a folder, a work file worth ignoring, an ignored file,
# a name code page 1252 cannot hold (left out) and its own ignore file;
# item b: one file.
mkdir -p c/misc/a/maps c/misc/b
printf 'hello' >c/misc/a/x.txt
printf 'deep water' >c/misc/a/maps/lake.bin
printf 'scratch' >c/misc/a/y.tmp
printf 'log' >c/misc/a/z.log
printf 'snow' >"c/misc/a/snow$(printf '\xe2\x98\x83').txt"
printf '*.log\n' >c/misc/a/.quorvelignore
printf 'bb' >c/misc/b/b.txt
root=$(native_path "$work")

# The temporary folder's path becomes ROOT, with '/' after it in JSON on
# every platform (a record's own '\' stays); the line that says whether
# the files were opened depends on the platform and goes.
normal() {
  local escaped=${root//\\/\\\\}
  perl -pe 'BEGIN { $r = shift; $e = shift } s/\r$//; s/\Q$e\E((?:[^"\\]|\\\\)*)/"ROOT" . ($1 =~ s!\\\\!\/!gr)/ge;
            s/\Q$r\E([^:]*)/"ROOT" . ($1 =~ tr!\\!\/!r)/ge; s/"filesOpened":(true|false)/"filesOpened":_/;
            $_ = "" if /^files checked for reading only/' "$root" "$escaped"
}

for form in txt json; do
  flags=(-n --code-page 1252)
  [ "$form" = txt ] || flags+=(--json)
  status=0
  $runner "$exe" build "${flags[@]}" "$(native_path "$work/c/misc/a/x.txt")" "$(native_path "$work/c/misc/b/b.txt")" \
    >out.raw 2>err.txt || status=$?
  [ "$status" = 1 ] || fail "the $form dry run exited $status, not 1 (an item left out)"
  [ ! -s err.txt ] || fail "the $form dry run wrote to standard error"
  normal <out.raw >"out.$form"
  diff -u "$golden/dry_run.$form" "out.$form" >&2 || fail "the $form dry run differs from tests/golden/dry_run.$form"
  pass "the $form dry run of two items is as expected"
done

# -o makes the folder and those above it; on Windows also past 260
# characters, and with letters outside the code page (relative: winepath
# cuts a longer path short).
nested="out/one/two/three"
if [ -n "$runner" ]; then nested="out/$(printf 'd%.0s' {1..120})/$(printf '\xe2\x98\x83')/$(printf 'e%.0s' {1..150})"; fi
status=0
$runner "$exe" build -o "$nested" "$(native_path "$work/c/misc/b/b.txt")" >out.txt 2>err.txt ||
  status=$?
[ "$status" = 0 ] && [ -f "$work/$nested/combo_b.dat" ] || fail "-o into a missing folder exited $status"
pass "-o makes a missing nested folder"
printf 'x' >a-file
status=0
$runner "$exe" build -o "$(native_path "$work/a-file/sub")" "$(native_path "$work/c/misc/b/b.txt")" >out.txt 2>err.txt ||
  status=$?
[ "$status" = 2 ] && [ ! -s out.txt ] || fail "-o through a file exited $status; a-file is now: $(ls -ld a-file 2>&1)"
grep -q "^quorvel-pack: cannot make folder .*a-file: a file has its name" err.txt ||
  fail "-o through a file said: $(cat err.txt)"
pass "-o through a file is refused with the folder and the reason"

# watch on an item folder that is not there: exit 2 at once, said once,
# and its -o folder is not made for a watch that never starts.
started=$(date +%s%N)
status=0
timeout 10 $runner "$exe" watch -o "$(native_path "$work/watch-out")" "$(native_path "$work/c/misc/gone/x.txt")" \
  >out.txt 2>err.txt || status=$?
elapsed=$((($(date +%s%N) - started) / 1000000))
[ "$status" = 2 ] || fail "watch on a missing item exited $status"
[ ! -e "$work/watch-out" ] || fail "watch on a missing item made its -o folder"
[ ! -s out.txt ] && [ "$(grep -c "is not there" err.txt)" = 1 ] || fail "watch on a missing item said it twice"
# Under wine a process takes a while to start; the watch itself waits for nothing.
limit=1000
[ -z "$runner" ] || limit=5000
[ "$elapsed" -lt "$limit" ] || fail "watch on a missing item took $elapsed ms"
pass "watch on a missing item exits 2 in $elapsed ms"
# A build of the watch that fails is said once, with its time, on
# standard error alone; the watch goes on until Ctrl+C.
mkdir -p c/misc/w
printf 'w' >c/misc/w/w.txt
printf '[\n' >c/misc/w/.quorvelignore
$runner "$exe" watch "$(native_path "$work/c/misc/w/w.txt")" >out.txt 2>err.txt &
pid=$!
deadline=$((SECONDS + 20))
until grep -q "quorvelignore line 1" err.txt; do
  [ "$SECONDS" -lt "$deadline" ] || { kill -INT "$pid"; fail "watch never said its build failed"; }
  kill -0 "$pid" 2>/dev/null || fail "watch ended after a failed build"
  sleep 0.05
done
kill -INT "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || fail "watch after a failed build ended with exit $status on Ctrl+C"
[ "$(grep -c "Cannot build" err.txt)" = 1 ] && grep -Eq "^[0-9:.]+ Cannot build: " err.txt ||
  fail "the failed build was not said once with its time on standard error"
! grep -q "Cannot build" out.txt || fail "the failed build reached standard output: $(cat out.txt)"
pass "watch says a failed build once, on standard error"

# watch -o into a folder inside the item that is not there yet: the folder
# it makes is no change that starts a second build.
mkdir -p c/misc/o
printf 'o' >c/misc/o/o.txt
$runner "$exe" watch -o "$(native_path "$work/c/misc/o/out")" "$(native_path "$work/c/misc/o/o.txt")" \
  >out.txt 2>err.txt &
pid=$!
deadline=$((SECONDS + 20))
until grep -q "Created package" out.txt; do
  [ "$SECONDS" -lt "$deadline" ] || { kill -INT "$pid"; fail "watch -o into the item never built"; }
  sleep 0.05
done
# Well past the 300 ms of quiet a change would wait for.
sleep 1.5
kill -INT "$pid"
wait "$pid" || fail "watch -o into the item ended with exit $? on Ctrl+C"
[ -f c/misc/o/out/combo_o.dat ] && [ "$(grep -c "Created package" out.txt)" = 1 ] ||
  fail "watch -o into a new folder in the item built more than once: $(cat out.txt)"
pass "watch -o into a new folder in the item builds once"

# Standard output a pipe whose reader is gone: the write fails and the
# program says so once, exit 2, also a watch, which ends at its first line
# rather than go on building for nobody; no build is cut short by it.
closed_pipe() {
  python3 -c 'import os, subprocess, sys
r, w = os.pipe()
os.close(r)
sys.exit(subprocess.call(sys.argv[1:], stdout=w))' "$@"
}
for verb in build watch; do
  status=0
  timeout 30 bash -c "$(declare -f closed_pipe); closed_pipe \"\$@\"" - $runner "$exe" "$verb" \
    "$(native_path "$work/c/misc/b/b.txt")" 2>err.txt || status=$?
  [ "$status" = 2 ] || fail "$verb into a closed pipe exited $status: $(cat err.txt)"
  [ "$(wc -l <err.txt)" = 1 ] && grep -q "^quorvel-pack: cannot write standard output: " err.txt ||
    fail "$verb into a closed pipe said: $(cat err.txt)"
  ! ls "$work"/*.tmp >/dev/null 2>&1 || fail "$verb into a closed pipe left a temporary file"
  pass "$verb into a closed pipe says so once and exits 2"
done
smoke_summary "messages smoke"
