#!/bin/bash
# Drives list, verify and extract of the real quorvel-pack (natively, or
# under wine when RUNNER names it): builds the example outing, checks that
# list names what extract writes, byte for byte against the source item,
# that a package with ".." in a folder line or in header line 3, duplicate
# paths or an unusable default folder is refused with nothing written, that
# links in the target folder are not followed, not even when a folder is
# swapped for one while extract runs, that --force on a full disk (as root,
# on a small tmpfs) leaves the old file as it was, and that a file size
# limit leaves no file cut short.
# usage: verbs_smoke.sh [run=RUNNER] QUORVEL_PACK EXAMPLES_DIR
set -euo pipefail
source "$(dirname "$0")/smoke_lib.sh" "$@"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$examples/Content" "$work/Content"
cd "$work"
smoke_evidence=("$work/err")
run() { $runner "$exe" "$@" 2>"$work/err" | tr -d '\r'; }

item="Content/outings/Lake Trip"
[ -z "$runner" ] || item_arg=$(printf 'Content\\outings\\Lake Trip\\outing.def')
run build "${item_arg:-$item/outing.def}" >/dev/null || fail "build"
package="outing_Lake Trip.dat"

list=$(run list "$package") || fail "list exited $?"
printf '%s\n' "$list" | head -n 2 | grep -qx "content path: outings/Lake Trip" || fail "list header: $list"
files=$(printf '%s\n' "$list" | sed -n '3,$p' | grep -P '\t' | cut -f1)
count=$(printf '%s\n' "$files" | wc -l)
bytes=0
while IFS= read -r path; do bytes=$((bytes + $(stat -c %s "$item/${path//\\//}"))); done <<<"$files"
[ "$(printf '%s\n' "$list" | tail -n 1)" = "$count files, $bytes bytes" ] || fail "list totals: $list"
pass

[ "$(run verify "$package")" = "OK: $count files, $bytes bytes" ] || fail "verify: $(run verify "$package")"
pass

run extract "$package" out >/dev/null || fail "extract exited $?"
while IFS= read -r path; do
  unix=${path//\\//}
  cmp "out/$unix" "$item/$unix" || fail "extracted $unix differs from the source"
done <<<"$files"
[ "$(find out -type f | wc -l)" = "$count" ] || fail "extract wrote $(find out -type f | wc -l) files"
code=0; run extract "$package" out >/dev/null || code=$?
[ "$code" = 1 ] || fail "extract over existing files exited $code, expected 1"
run extract --force "$package" out >/dev/null || fail "extract --force exited $?"
pass

good=$'msg\na\n.\nsd\n.\nok.txt\n2\nok'
printf '%s..\\\nevil.txt\n4\nevil' "$good" >evil.dat
code=0; run extract evil.dat >/dev/null || code=$?
[ "$code" = 2 ] && grep -qF "fault at byte ${#good}: record 2 (..\\evil.txt): folder line" "$work/err" || fail "evil.dat: exit $code"
[ ! -e evil ] && [ ! -e evil.txt ] || fail "evil.dat: something was written"
pass

# Header line 3 places the content in the game: ".." there is a fault to
# every reading verb, and nothing is extracted.
printf 'msg\nouting.def\noutings/..\nsd\n.\nok.txt\n2\nok' >up.dat
for verb in list verify extract; do
  code=0; run "$verb" up.dat >/dev/null || code=$?
  [ "$code" = 2 ] && grep -qF 'up.dat: fault at byte 15: header line 3 "outings/.." holds a name that is ".."' "$work/err" ||
    fail "$verb up.dat: exit $code"
done
[ ! -e up ] || fail "up.dat: something was extracted"
pass

# Links planted in the target folder are never followed, with or without
# --force (under wine a POSIX link looks like a plain folder or file).
mkdir -p linked/outside linked/target
echo keep >linked/outside/secret.txt
ln -s ../outside linked/target/maps
ln -s ../outside/secret.txt linked/target/secret.txt
printf 'msg\na\n.\nsd\nmaps\\\nlake.bin\n4\nlake' >linked/maps.dat
printf 'msg\na\n.\nsd\n.\nsecret.txt\n3\nnew' >linked/secret.dat
for args in "maps.dat target" "--force maps.dat target" "--force secret.dat target"; do
  code=0; (cd linked && run extract $args >/dev/null) || code=$?
  [ "$code" = 2 ] && grep -q "is a link, which extract does not follow" "$work/err" || fail "extract $args: exit $code"
done
[ "$(cat linked/outside/secret.txt)" = keep ] && [ ! -e linked/outside/lake.bin ] || fail "a link was followed"
[ -L linked/target/secret.txt ] || fail "the link secret.txt was removed"
pass

# Duplicates and case conflicts are refused before anything is written.
printf '%s.\nOK.txt\n2\nok' "$good" >dup.dat
code=0; run extract --force dup.dat >/dev/null || code=$?
[ "$code" = 2 ] && grep -qF "differs only in letter case" "$work/err" && [ ! -e dup ] || fail "dup.dat: exit $code"
# The default folder must be a plain name, not a link.
cp dup.dat ...dat
code=0; run extract ...dat >/dev/null || code=$?
[ "$code" = 2 ] && grep -q "^usage: quorvel-pack extract" "$work/err" || fail "...dat: exit $code"
mkdir elsewhere && ln -s elsewhere lnk && printf '%s' "$good" >lnk.dat
code=0; run extract lnk.dat >/dev/null || code=$?
[ "$code" = 2 ] && [ -z "$(ls elsewhere)" ] || fail "lnk.dat: exit $code, followed the link"
pass

# A folder swapped for a link, and back, while extract writes into it.
mkdir -p race/outside race/target/maps
{ printf 'msg\na\n.\nsd\n'; for i in $(seq 1 1500); do printf 'maps\\\nf%d\n3\nabc' "$i"; done; } >race/p.dat
for trial in 1 2 3 4; do
  ( cd race/target && while [ ! -e ../stop ]; do
      if mv maps moved 2>/dev/null; then
        ln -s ../outside maps 2>/dev/null || true; [ ! -L maps ] || rm maps; mv moved maps 2>/dev/null || true
      fi
    done ) &
  swapper=$!
  (cd race && run extract --force p.dat target >/dev/null) || true
  touch race/stop; wait "$swapper"; rm -f race/stop
  [ -z "$(ls race/outside)" ] || fail "swap race, trial $trial: files outside the target: $(ls race/outside | head -3)"
  rm -rf race/target race/moved; mkdir -p race/target/maps
done
pass

# --force on a full disk: the old file stays as it was, nothing is left beside it.
if [ "$(id -u)" = 0 ] && mkdir full && mount -t tmpfs -o size=256k tmpfs full 2>/dev/null; then
  mkdir full/ok && echo mine >full/ok/last.txt
  { printf 'msg\na\n.\nsd\nok\\\nlast.txt\n1000000\n'; head -c 1000000 /dev/zero; } >big.dat
  code=0; run extract --force big.dat full >/dev/null || code=$?
  result="$code $(cat full/ok/last.txt) $(ls -A full/ok | tr '\n' ' ')"
  umount full
  [ "$result" = "2 mine last.txt " ] || fail "full disk: $result"
  grep -q "not enough space\|No space left\|Disk full" "$work/err" || fail "full disk message"
  pass
else
  skip "a full disk needs root to mount a small tmpfs"
fi

# A file size limit (POSIX): the write fails, is reported, and leaves no
# file cut short and no temporary, with or without --force; a later run
# writes the file again rather than keep a short one.
if [ -z "$runner" ]; then
  { printf 'msg\na\n.\nsd\n.\nsmall.txt\n3\nabc.\nbig.bin\n300000\n'; head -c 300000 /dev/zero; } >limit.dat
  limited() { code=0; (trap - XFSZ; ulimit -f 100; exec "$exe" "$@") >/dev/null 2>"$work/err" || code=$?; }
  for force in "" --force; do
    rm -rf limit
    [ -z "$force" ] || { mkdir limit && echo mine >limit/big.bin; }
    for attempt in 1 2; do
      limited extract $force limit.dat
      [ "$code" = 2 ] && grep -q "big.bin: cannot write: File too large" "$work/err" ||
        fail "ulimit -f ${force:-without --force}, run $attempt: exit $code"
      left=$(ls -A limit | tr '\n' ' ')
      [ "$left" = "small.txt " ] || [ "$force" = --force ] || fail "ulimit -f, run $attempt: left $left"
      [ "$left" = "big.bin small.txt " ] && [ "$(cat limit/big.bin)" = mine ] || [ -z "$force" ] ||
        fail "ulimit -f --force, run $attempt: left $left"
    done
  done
  pass
else
  skip "a file size limit exists only on POSIX"
fi

# Standard output that cannot be written fails every verb (a device that
# is always full takes nothing), with the reason on standard error.
full_output() {  # full_output WHAT ARGS...: runs the program into /dev/full, checks exit and message
  local what=$1 code=0
  shift
  $runner "$exe" "$@" >/dev/full 2>"$work/err" || code=$?
  [ "$code" = 2 ] && tr -d '\r' <"$work/err" | grep -qx "quorvel-pack: cannot write standard output: No space left on device" ||
    count_failure "$what into /dev/full: exit $code"
}
diff_arg=${item_arg:-$item/outing.def}
full_output "--help" --help
full_output "--version" --version
full_output "build" build -o full-out "$diff_arg"
full_output "diff" diff "$package" "$diff_arg"
full_output "diff --json" diff --json "$package" "$diff_arg"
for verb in list verify; do
  full_output "$verb" "$verb" "$package"
  full_output "$verb --json" "$verb" --json "$package"
  full_output "$verb --help" "$verb" --help
done
full_output "extract" extract "$package" full-extract
full_output "extract --json" extract --json "$package" full-extract-json
# watch: its first build's line cannot be written, which ends it; the
# package is built all the same.
mkdir -p full-watch
(cd full-watch && exec $runner "$exe" watch "$(native_path "$work/$item/outing.def")" >/dev/full 2>"$work/err") &
watcher=$!
for _ in $(seq 1 600); do kill -0 "$watcher" 2>/dev/null || break; sleep 0.1; done
kill -INT "$watcher" 2>/dev/null && count_failure "watch into /dev/full went on after its line failed"
code=0; wait "$watcher" || code=$?
[ -e "full-watch/$package" ] || count_failure "watch into /dev/full built no package"
[ "$code" = 2 ] && tr -d '\r' <"$work/err" | grep -qx "quorvel-pack: cannot write standard output: .*" ||
  count_failure "watch into /dev/full: exit $code"
pass

version=$(run --version)  # its text is checked against CMake's version by the test quorvel_pack_version
for verb in list verify extract build diff; do
  [ "$(run "$verb" --version)" = "$version" ] || fail "$verb --version"
  run "$verb" --help | head -n 1 | grep -q "^usage: quorvel-pack $verb" || fail "$verb --help"
  code=0; run "$verb" >/dev/null || code=$?
  [ "$code" = 2 ] && grep -q "^usage: quorvel-pack $verb" "$work/err" || fail "$verb without arguments: exit $code"
done
pass
smoke_summary "quorvel-pack verbs smoke"
