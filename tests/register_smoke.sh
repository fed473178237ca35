#!/bin/bash
# Drives register, unregister and register --check of the real quorvel-pack.
# Natively each says it is for Windows and fails. Under wine, in a prefix
# of its own (never the shared one), with the programs in a folder whose
# name has blanks and letters outside the code page: register writes the
# values Explorer's menus need, read back from the registry's export;
# registering twice changes nothing; unregister gives back the export taken
# before register, byte for byte, on a bare prefix and on one where another
# program already uses .dat; --check names a moved quorvel.exe as missing;
# and register refuses without quorvel.exe beside it.
# usage: [QUORVEL_EXE=quorvel.exe] register_smoke.sh [run=RUNNER] QUORVEL_PACK
set -euo pipefail
source "$(dirname "$0")/smoke_lib.sh" "$@"
quorvel_exe=${QUORVEL_EXE:-}

work=$(mktemp -d)
smoke_evidence=("$work/err")

if [ -z "$runner" ]; then
  trap 'rm -rf "$work"' EXIT
  for args in "register" "register --check" "register --check --json" "unregister"; do
    smoke_case=$args
    code=0
    # shellcheck disable=SC2086
    out=$("$exe" $args 2>"$work/err") || code=$?
    [ "$code" = 2 ] || count_failure "exit status $code, not 2"
    [ -z "$out" ] || count_failure "printed: $out"
    grep -q "for Windows" "$work/err" && pass || count_failure "no word of Windows"
  done
  smoke_summary register_smoke
  exit
fi

[ -n "$quorvel_exe" ] || fail "under wine the script needs QUORVEL_EXE, the quorvel.exe to register"
export WINEPREFIX=$work/prefix WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
wineboot -i >/dev/null 2>&1 || true
# Every Windows has the user's classes; a bare wine prefix makes them only
# when something is written there.
wine reg add 'HKCU\Software\Classes' /f >/dev/null 2>&1 || fail "cannot make the user's classes"

tools="$work/Marvolk Tools Øre 日本"
mkdir -p "$tools"
cp "$exe" "$tools/quorvel-pack.exe"
cp "$quorvel_exe" "$tools/quorvel.exe"
pack() { wine "$tools/quorvel-pack.exe" "$@" 2>"$work/err" | tr -d '\r'; }
# The user's classes as the registry exports them, in UTF-8.
export_classes() {
  wine reg export 'HKCU\Software\Classes' "$work/export.reg" /y >/dev/null 2>&1 || fail "reg export failed"
  iconv -f UTF-16 -t UTF-8 "$work/export.reg" | tr -d '\r' >"$1"
}
# holds_value EXPORT KEY NAME DATA: the export has the string value, its
# name "@" for the default.
holds_value() {
  local name=$3 data=$4
  [ "$name" = "@" ] || name="\"$name\""
  data=${data//\\/\\\\}
  awk -v key="[HKEY_CURRENT_USER\\Software\\Classes\\$2]" '$0 == key { on = 1; next } /^\[/ { on = 0 } on' "$1" |
    grep -qxF -- "$name=\"${data//\"/\\\"}\""
}

program=$(winepath -w "$tools/quorvel.exe")
export_classes "$work/bare.reg"

smoke_case="register"
out=$(pack register) || fail "exit status $?"
[ "$out" = "Added Explorer's menus for $program." ] && pass || count_failure "said: $out"
export_classes "$work/registered.reg"
while IFS='|' read -r key name data; do
  data=${data//PROGRAM/$program}
  holds_value "$work/registered.reg" "$key" "$name" "$data" && pass ||
    count_failure "no $key $name = $data in: $(cat "$work/registered.reg")"
done <<'VALUES'
*\shell\QuorvelBuild|@|Build Content Package
*\shell\QuorvelBuild|MultiSelectModel|Player
*\shell\QuorvelBuild\command|@|"PROGRAM" --build "%1"
Directory\shell\QuorvelBuild|@|Build Content Package
Directory\shell\QuorvelBuild|MultiSelectModel|Player
Directory\shell\QuorvelBuild\command|@|"PROGRAM" --build "%1"
Quorvel.Package|@|Marvolk Content Package
Quorvel.Package\DefaultIcon|@|"PROGRAM",0
Quorvel.Package\shell\open\command|@|"PROGRAM" "%1"
.dat\OpenWithProgids|Quorvel.Package|
VALUES
grep -q '^\[HKEY_CURRENT_USER\\Software\\Classes\\\.dat\]' "$work/registered.reg" &&
  ! awk '/^\[HKEY_CURRENT_USER\\Software\\Classes\\\.dat\]$/ { on = 1; next } /^\[/ { on = 0 } on' \
    "$work/registered.reg" | grep -q '^@=' && pass || count_failure ".dat has a default value of ours"

smoke_case="register twice"
out=$(pack register) || fail "exit status $?"
[ "$out" = "Explorer's menus are in place for $program." ] && pass || count_failure "said: $out"
export_classes "$work/twice.reg"
cmp -s "$work/registered.reg" "$work/twice.reg" && pass || count_failure "$(diff "$work/registered.reg" "$work/twice.reg")"

smoke_case="register --check"
out=$(pack register --check) || count_failure "exit status $?"
[ "$(tail -n 1 <<<"$out")" = "Explorer's menus are in place, for $program." ] && pass || count_failure "said: $out"
grep -qxF "HKEY_CURRENT_USER\\Software\\Classes\\Quorvel.Package\\shell\\open\\command: \"$program\" \"%1\" (the program is there)" <<<"$out" &&
  pass || count_failure "no line of the open command in: $out"
json=$(pack register --check --json) || count_failure "--json exit status $?"
grep -q '"verdict":"in place"' <<<"$json" && pass || count_failure "--json said: $json"

smoke_case="moved"
mv "$tools" "$work/moved"
code=0
out=$(wine "$work/moved/quorvel-pack.exe" register --check 2>"$work/err" | tr -d '\r') || code=$?
[ "$code" = 1 ] || count_failure "exit status $code, not 1"
[ "$(tail -n 1 <<<"$out")" = "Explorer's menus start $program, which is not there: if its folder $(winepath -w "$tools") was moved, run \"quorvel-pack register\" again from where quorvel.exe is now." ] &&
  pass || count_failure "said: $out"
mv "$work/moved" "$tools"

# refused FOLDER TEXT: register run from FOLDER exits 2, says TEXT and
# leaves the registry as it was.
refused() {
  local code=0
  wine "$1/quorvel-pack.exe" register >"$work/out" 2>"$work/err" || code=$?
  [ "$code" = 2 ] || count_failure "exit status $code, not 2"
  grep -qF -- "$2" "$work/err" && pass || count_failure "said: $(cat "$work/err")"
  export_classes "$work/refused.reg"
  cmp -s "$work/registered.reg" "$work/refused.reg" && pass || count_failure "the refusal changed the registry"
}
smoke_case="no quorvel.exe beside it"
mkdir "$work/alone"
cp "$exe" "$work/alone/quorvel-pack.exe"
refused "$work/alone" "there is no $(winepath -w "$work/alone")\\quorvel.exe"
# Explorer would put the selected path in place of the folder's %1.
smoke_case="a % in the folder's path"
mkdir "$work/Tools %1"
cp "$exe" "$work/Tools %1/quorvel-pack.exe"
cp "$quorvel_exe" "$work/Tools %1/quorvel.exe"
refused "$work/Tools %1" "cannot add Explorer's menus for $(winepath -w "$work/Tools %1")\\quorvel.exe: Explorer would read the %"

smoke_case="unregister"
out=$(pack unregister) || fail "exit status $?"
[ "$out" = "Removed Explorer's menus." ] && pass || count_failure "said: $out"
export_classes "$work/unregistered.reg"
cmp -s "$work/bare.reg" "$work/unregistered.reg" && pass || count_failure "$(diff "$work/bare.reg" "$work/unregistered.reg")"
out=$(pack unregister) || fail "exit status $?"
[ "$out" = "Explorer's menus were not there: nothing to remove." ] && pass || count_failure "said again: $out"

smoke_case="another program's .dat"
wine reg add 'HKCU\Software\Classes\.dat' /ve /d Other.Data /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Classes\.dat' /v 'Content Type' /d application/x-other /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Classes\.dat\OpenWithProgids' /v Other.Data /d '' /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Classes\*\shell\other' /ve /d 'Other verb' /f >/dev/null 2>&1
export_classes "$work/other.reg"
holds_value "$work/other.reg" ".dat" "@" "Other.Data" || fail "the fixture's .dat is not there"
pack register >/dev/null || fail "register exit status $?"
export_classes "$work/other-registered.reg"
holds_value "$work/other-registered.reg" ".dat" "@" "Other.Data" &&
  holds_value "$work/other-registered.reg" ".dat\\OpenWithProgids" "Other.Data" "" &&
  holds_value "$work/other-registered.reg" ".dat\\OpenWithProgids" "Quorvel.Package" "" && pass ||
  count_failure "register changed another program's .dat: $(cat "$work/other-registered.reg")"
pack unregister >/dev/null || fail "unregister exit status $?"
export_classes "$work/other-unregistered.reg"
cmp -s "$work/other.reg" "$work/other-unregistered.reg" && pass ||
  count_failure "$(diff "$work/other.reg" "$work/other-unregistered.reg")"

# A key the menus go through may be a link to another key, here .dat to an
# empty one outside the user's classes: nothing is written or deleted
# through it, register names it, and unregister removes the rest and
# leaves it.
smoke_case=".dat a link to another key"
if [ -z "${QUORVEL_REGISTRY_LINK:-}" ]; then
  skip "no QUORVEL_REGISTRY_LINK to make the link with"
else
  wine reg delete 'HKCU\Software\Classes\.dat' /f >/dev/null 2>&1 || fail "cannot delete the fixture's .dat"
  # reg add gives the key it names an empty default value; the one above is bare.
  wine reg add 'HKCU\Software\Linked\Below' /f >/dev/null 2>&1 &&
    wine reg delete 'HKCU\Software\Linked\Below' /f >/dev/null 2>&1 || fail "cannot make the link's target"
  wine "$QUORVEL_REGISTRY_LINK" 'Software\Classes\.dat' 'Software\Linked' || fail "cannot make the link"
  linked() { wine reg query 'HKCU\Software\Linked' /s 2>&1 | tr -d '\r'; }
  target=$(linked)
  export_classes "$work/linked.reg"
  code=0
  pack register >/dev/null || code=$?
  [ "$code" = 2 ] || count_failure "register exit status $code, not 2"
  grep -qF 'HKEY_CURRENT_USER\Software\Classes\.dat is a link to another key' "$work/err" && pass ||
    count_failure "said: $(cat "$work/err")"
  [ "$(linked)" = "$target" ] && pass || count_failure "register wrote through the link: $(linked)"
  pack unregister >/dev/null || count_failure "unregister exit status $?"
  [ "$(linked)" = "$target" ] && pass || count_failure "unregister changed the link's target: $(linked)"
  export_classes "$work/linked-unregistered.reg"
  cmp -s "$work/linked.reg" "$work/linked-unregistered.reg" && pass ||
    count_failure "$(diff "$work/linked.reg" "$work/linked-unregistered.reg")"
fi

smoke_summary register_smoke
