#!/bin/bash
# Drives list, verify and extract of the real quorvel-pack (natively, or
# under wine when RUNNER names it): builds the example outing, checks that
# list names what extract writes, byte for byte against the source item,
# that a package with a ".." folder line is refused with nothing written,
# and that links in the target folder are not followed.
# usage: verbs_smoke.sh [run=RUNNER] QUORVEL_PACK EXAMPLES_DIR
set -euo pipefail
runner=""
case "${1:-}" in run=*) runner="${1#run=}"; shift ;; esac
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
examples=$(cd "$2" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$examples/Content" "$work/Content"
cd "$work"
passed=0
fail() { echo "FAIL: $*" >&2; cat "$work/err" >&2 2>/dev/null || true; exit 1; }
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
passed=$((passed + 1))

[ "$(run verify "$package")" = "OK: $count files, $bytes bytes" ] || fail "verify: $(run verify "$package")"
passed=$((passed + 1))

run extract "$package" out >/dev/null || fail "extract exited $?"
while IFS= read -r path; do
  unix=${path//\\//}
  cmp "out/$unix" "$item/$unix" || fail "extracted $unix differs from the source"
done <<<"$files"
[ "$(find out -type f | wc -l)" = "$count" ] || fail "extract wrote $(find out -type f | wc -l) files"
code=0; run extract "$package" out >/dev/null || code=$?
[ "$code" = 1 ] || fail "extract over existing files exited $code, expected 1"
run extract --force "$package" out >/dev/null || fail "extract --force exited $?"
passed=$((passed + 1))

good=$'msg\na\n.\nsd\n.\nok.txt\n2\nok'
printf '%s..\\\nevil.txt\n4\nevil' "$good" >evil.dat
code=0; run extract evil.dat >/dev/null || code=$?
[ "$code" = 2 ] && grep -qF "record 2 (..\\evil.txt) at byte ${#good}: refused" "$work/err" || fail "evil.dat: exit $code"
[ ! -e evil ] && [ ! -e evil.txt ] || fail "evil.dat: something was written"
passed=$((passed + 1))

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
passed=$((passed + 1))

version=$(run --version)  # its text is checked against CMake's version by the test quorvel_pack_version
for verb in list verify extract build; do
  [ "$(run "$verb" --version)" = "$version" ] || fail "$verb --version"
  run "$verb" --help | head -n 1 | grep -q "^usage: quorvel-pack $verb" || fail "$verb --help"
  code=0; run "$verb" >/dev/null || code=$?
  [ "$code" = 2 ] && grep -q "^usage: quorvel-pack $verb" "$work/err" || fail "$verb without arguments: exit $code"
done
passed=$((passed + 1))
echo "quorvel-pack verbs smoke: $passed passed, 0 failed"
