#!/bin/bash
# Tests the release of the committed HEAD: makes it twice, in two fresh
# clones in a temporary folder, and requires byte-identical packages (the
# two SHA256SUMS files equal). Then uses what the first release made, as a
# user would:
#   - the zip, unpacked into a fresh folder, under wine in a wine prefix of
#     its own: quorvel-pack.exe --version and a build of the example item,
#     and quorvel.exe's dialog opens and closes again on Esc;
#   - the Debian package, unpacked with dpkg-deb: quorvel-pack --version,
#     a build of the example item, and its manual page;
#   - lintian reports no error for the Debian package.
# Takes some ten minutes; not part of tools/test-all.sh.
# usage: tools/release-test.sh [KEEP_DIR]   (the clones stay in KEEP_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
bash tools/setup.sh
source tools/xvfb.sh

keep=${1:-}
work=${keep:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
xvfb_pid="" private_prefix=""
cleanup() {
  [ -z "$private_prefix" ] || WINEPREFIX=$private_prefix wineserver -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$keep" ] || rm -rf "$work"
}
trap cleanup EXIT

passed=0 failed=0
check() {  # check NAME COMMAND...: one named check, counted
  local name=$1
  shift
  if "$@"; then
    echo "PASS: $name"
    passed=$((passed + 1))
  else
    echo "FAIL: $name" >&2
    failed=$((failed + 1))
  fi
}

# Two releases of one commit, in clones at paths of different lengths.
commit=$(git rev-parse HEAD)
for clone in one second-clone; do
  echo "== release of $commit in a fresh clone: $work/$clone"
  rm -rf "${work:?}/$clone"
  git clone -q --no-checkout "$repo" "$work/$clone"
  git -C "$work/$clone" fetch -q origin "$commit"  # also a commit that no branch names
  git -C "$work/$clone" checkout -q --detach "$commit"
  if ! QUORVEL_SKIP_SETUP=1 bash "$work/$clone/tools/release.sh" >"$work/$clone.log" 2>&1; then
    tail -n 30 "$work/$clone.log" >&2
    echo "release-test: the release failed in $work/$clone" >&2
    exit 1
  fi
done
first=$work/one/build/release
echo "== $first/SHA256SUMS"
cat "$first/SHA256SUMS"
zip=$(ls "$first"/quorvel-*-windows-x64.zip)
deb=$(ls "$first"/quorvel-pack_*.deb)
version=$(basename "$zip" -windows-x64.zip)
version=${version#quorvel-}
example="$repo/examples/Content/outings/Lake Trip/outing.def"
expected="$repo/examples/expected/outing_Lake Trip.dat"

same_twice() { cmp "$first/SHA256SUMS" "$work/second-clone/build/release/SHA256SUMS"; }
check "two fresh clones give byte-identical packages" same_twice

sums_cover_both() {
  (cd "$first" && [ "$(awk '{print $2}' SHA256SUMS | sort | tr '\n' ' ')" = "$(ls *.zip *.deb | sort | tr '\n' ' ')" ] &&
    sha256sum --quiet -c SHA256SUMS)
}
check "SHA256SUMS holds the checksums of the zip and the deb" sums_cover_both

no_build_paths() {
  local unpacked=$work/unpacked
  rm -rf "$unpacked" && mkdir -p "$unpacked/zip" "$unpacked/deb"
  (cd "$unpacked/zip" && unzip -q "$zip") && dpkg-deb -x "$deb" "$unpacked/deb"
  ! grep -rlaE "$work|$repo|/tmp/" "$unpacked"
}
check "no path of the clones or of the build in any packaged file" no_build_paths

# The zip in a fresh folder, under wine in a prefix of its own: other wine
# processes of the shared prefix could take the dialog to their display.
windows=$work/windows
rm -rf "$windows" && mkdir -p "$windows/programs" "$windows/out"
(cd "$windows/programs" && unzip -q "$zip")
zip_holds_three() { [ "$(cd "$windows/programs" && ls | tr '\n' ' ')" = "README.txt quorvel-pack.exe quorvel.exe " ]; }
check "the zip holds README.txt, quorvel-pack.exe and quorvel.exe" zip_holds_three
readme_for_windows() {
  local readme=$windows/programs/README.txt
  [ "$(grep -c $'\r$' "$readme")" = "$(wc -l <"$readme")" ] && grep -q "quorvel-pack build" "$readme" &&
    grep -q "quorvel.exe" "$readme" && grep -q "Version $version" "$readme"
}
check "README.txt: Windows line endings, the version, both programs" readme_for_windows

private_prefix=$work/prefix
export WINEPREFIX=$private_prefix WINEDEBUG=-all
rm -rf "$private_prefix"
echo "== a wine prefix of its own: $WINEPREFIX"
wineboot -i >/dev/null 2>&1 || true
wineserver -w
start_xvfb "$work" release-test

wine_version() { [ "$(cd "$windows/out" && timeout 120 wine ../programs/quorvel-pack.exe --version | tr -d '\r')" = "quorvel-pack $version" ]; }
check "quorvel-pack.exe --version says $version" wine_version
wine_build() {
  local source
  source=$(winepath -w "$example" 2>/dev/null)
  [ "$(cd "$windows/out" && timeout 120 wine ../programs/quorvel-pack.exe build "$source" | tr -d '\r')" = \
    "Created package outing_Lake Trip.dat" ] && cmp "$windows/out/outing_Lake Trip.dat" "$expected"
}
check "quorvel-pack.exe builds the example item as expected" wine_build

# The dialog: its window appears, stays, and Esc closes it with exit 0.
dialog_opens_and_closes() {
  local exit_file=$work/dialog.exit window
  rm -f "$exit_file"
  (cd "$windows/out" && code=0 && timeout 120 wine ../programs/quorvel.exe || code=$?; echo "$code" >"$exit_file") &
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Marvolk Content Packager$' | head -n 1) || true
  [ -n "$window" ] || { echo "the dialog did not open" >&2; return 1; }
  sleep 2
  [ ! -e "$exit_file" ] || { echo "the dialog ended by itself (exit $(cat "$exit_file"))" >&2; return 1; }
  xdotool key --window "$window" Escape 2>/dev/null  # without a window manager it warns about the focus
  for _ in $(seq 60); do [ -s "$exit_file" ] && break; sleep 0.5; done
  [ "$(cat "$exit_file" 2>/dev/null)" = 0 ] || { echo "the dialog did not close on Esc" >&2; return 1; }
}
check "quorvel.exe: the dialog opens and closes on Esc" dialog_opens_and_closes
wineserver -k 2>/dev/null || true

# The Debian package, unpacked.
linux=$work/linux
rm -rf "$linux" && mkdir -p "$linux/out"
dpkg-deb -x "$deb" "$linux/root"
deb_version() { [ "$("$linux/root/usr/bin/quorvel-pack" --version)" = "quorvel-pack $version" ]; }
check "the deb's quorvel-pack --version says $version" deb_version
deb_build() {
  [ "$(cd "$linux/out" && "$linux/root/usr/bin/quorvel-pack" build "$example")" = \
    "Created package outing_Lake Trip.dat" ] && cmp "$linux/out/outing_Lake Trip.dat" "$expected"
}
check "the deb's quorvel-pack builds the example item as expected" deb_build
deb_manual() {  # each verb's usage and description, as its --help gives them
  local exe=$linux/root/usr/bin/quorvel-pack page verb usage description
  # The page as one line of single spaces: wide enough that nothing is hyphenated.
  page=$(MANWIDTH=2000 man -l "$linux/root/usr/share/man/man1/quorvel-pack.1.gz" 2>&1 | tr '\n' ' ' | tr -s ' ')
  grep -qF "NAME quorvel-pack - " <<<"$page" || { echo "no NAME line" >&2; return 1; }
  for verb in build list verify extract watch; do
    usage=$("$exe" "$verb" --help | sed -n '1s/^usage: //p')
    description=$("$exe" "$verb" --help | sed -n '2,$p' | tr '\n' ' ' | tr -s ' ')
    grep -qF -- "$usage" <<<"$page" && grep -qF -- "${description% }" <<<"$page" ||
      { echo "the page lacks the help of $verb" >&2; return 1; }
  done
}
check "the deb's manual page holds the help texts" deb_manual
deb_lintian() {
  local report
  report=$(lintian "$deb" 2>&1 | grep -v "running with root privileges") || true
  [ -n "$report" ] && echo "$report"
  ! grep -q "^E: " <<<"$report"
}
check "lintian reports no error for the deb" deb_lintian

echo "release-test: $passed passed, $failed failed"
[ "$failed" = 0 ]
