#!/bin/bash
# Attacks on `quorvel-pack build` with the real binary: hostile names, code
# pages, unreadable folders, files and links (as an unprivileged user), files
# replaced while builds run, builds killed or run side by side, a file size
# limit, a large earlier package, mistyped paths and folder links. Every
# package a build writes must pass verify and extract to exactly the files
# it lists. Cases that need root, POSIX-only features or signal timing are
# skipped (with a word) under a RUNNER such as wine.
# usage: build_attacks.sh [run=RUNNER] QUORVEL_PACK
set -euo pipefail
source "$(dirname "$0")/smoke_lib.sh" "$@"

work=$(mktemp -d)
chmod 755 "$work"
bg_pids=()
cleanup() {
  local p
  for p in "${bg_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  chmod -R u+rwX "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
smoke_evidence=("$work/err")
# Every attack runs, whatever the one before it found: a failed check is
# counted (count_failure) and its attack returns, rather than ending the
# script as fail would.

# q [VERB ARGS...]: runs the packer in the current directory; stdout in
# $out, exit status in $code, standard error in $work/err.
q() {
  code=0
  set +e
  out=$(timeout 60 $runner "$exe" "$@" 2>"$work/err")
  code=$?
  set -e
  out=${out//$'\r'/}
}
build() { local src=$1; shift; q build "$@" "$(native_path "$src")"; }
# What a failed run said: standard error's first message, without the
# program's name; a failure says nothing on standard output.
said() {
  [ -z "$out" ] || { echo "(also on standard output: $out)"; return; }
  sed -n 's/^quorvel-pack: //p' "$work/err" | tr -d '\r' | head -n 1
}

# A fresh item folder CASE/Content/outings/Item with outing.def in it.
new_item() {
  item=$work/$1/Content/outings/Item
  mkdir -p "$item"
  printf 'outing-def' >"$item/outing.def"
}

# package_sound PACKAGE DIR: verify passes and extract into DIR recreates
# exactly the files list names; the files' paths go to $work/listed.
package_sound() {
  local package=$1 dir=$2
  q verify "$package"
  [ "$code" = 0 ] || { echo "verify exited $code: $out $(cat "$work/err")"; return 1; }
  q list "$package"
  [ "$code" = 0 ] || { echo "list exited $code"; return 1; }
  printf '%s\n' "$out" | sed -n '3,$p' | LC_ALL=C grep -a $'\t' | cut -f1 >"$work/listed" || true
  q extract "$package" "$dir"
  [ "$code" = 0 ] || { echo "extract exited $code: $(head -c 600 "$work/err")"; return 1; }
  local n
  n=$(find "$dir" -type f | wc -l)
  [ "$n" = "$(wc -l <"$work/listed")" ] || { echo "extract wrote $n files, list names $(wc -l <"$work/listed")"; return 1; }
  return 0
}

count_left_out() { grep -c '^quorvel-pack: left out ' "$work/err" || true; }

# 1. Hostile names: each left out and named, none forged into a record.
attack_hostile_names() {
  if [ -n "$runner" ]; then skip "hostile names (wine shows such POSIX names under other names)"; return; fi
  new_item hostile
  local names=($'a\n1\nZ..\\..\\\nevil.dll' 'back\slash' 'co:lon' $'ctl\x01x' $'tab\tx' 'dot.' 'space '
    CON NUL.txt 'NUL .txt' 'CONIN$' 'COM¹' 'lpt3.log' 'q?x' 'st*r' 'lt<x' 'pi|pe' 'quo"te')
  local n
  for n in "${names[@]}"; do printf 'evil' >"$item/$n"; done
  mkdir "$item/sub." "$item/AUX"
  printf 'deep' >"$item/sub./inner.txt"
  printf 'deep' >"$item/AUX/inner.txt"
  printf 'kept' >"$item/kept.txt"
  mkdir "$work/hostile/out" && cd "$work/hostile/out"
  build "$item/outing.def"
  local want=$((${#names[@]} + 2))
  if [ "$code" != 1 ] || [ "$out" != "Left out $want items from package outing_Item.dat" ] ||
    [ "$(count_left_out)" != "$want" ]; then
    count_failure "hostile names: exit $code, \"$out\", $(count_left_out) named; expected 1, $want left out and named"
    return
  fi
  local why
  if ! why=$(package_sound outing_Item.dat x); then count_failure "hostile names: $why"; return; fi
  if [ "$(sort "$work/listed" | tr '\n' ' ')" != "kept.txt outing.def " ]; then
    count_failure "hostile names: package holds $(tr '\n' ' ' <"$work/listed")"
    return
  fi
  cmp -s x/kept.txt "$item/kept.txt" || { count_failure "hostile names: kept.txt extracted wrong"; return; }
  pass "hostile names left out and named, package sound"
}

# 1b. The selected file's name goes into header line 2: a line feed in it
# must never forge a record. Here it would end the header early and start
# a record "evil.dll" whose 21 data bytes swallow the real header lines.
attack_forged_header() {
  new_item forged
  mkdir "$work/forged/out" && cd "$work/forged/out"
  local name=$'outing.def\nouting\nsd\n.\nevil.dll\n21\nEVIL'
  build "$item/$name"
  if [ "$code" = 2 ]; then
    [ ! -e outing_Item.dat ] && ! compgen -G 'quorvel-*.tmp' >/dev/null &&
      pass "a line feed in the selected file's name: refused" ||
      count_failure "a line feed in the selected file's name: refused, yet something was written"
    return
  fi
  q list outing_Item.dat
  if printf '%s\n' "$out" | grep -q '^evil\.dll'; then
    count_failure "a line feed in the selected file's name forged the record evil.dll (build exit $code)"
    return
  fi
  local why
  if ! why=$(package_sound outing_Item.dat x); then count_failure "a line feed in the selected file's name: $why"; return; fi
  pass "a line feed in the selected file's name forges nothing"
}

# 3b. Only the package and real temporary packages pass without a word in
# the output folder: a folder named like a temporary package, or (on a
# file system that tells letter case) a file named like the package in
# other letters, is content.
attack_lookalike_outputs() {
  new_item lookalike
  mkdir "$item/quorvel-1-1.tmp"
  printf 'inside' >"$item/quorvel-1-1.tmp/inside.txt"
  [ -n "$runner" ] || printf 'other' >"$item/OUTING_ITEM.DAT"
  cd "$item"
  build "$(native_path "$item/outing.def")"
  q list outing_Item.dat
  local listed=$out
  build "$(native_path "$item/outing.def")"
  local n missing=""
  for n in inside.txt OUTING_ITEM.DAT; do
    [ -z "$runner" ] || [ "$n" != OUTING_ITEM.DAT ] || continue
    printf '%s\n' "$listed" | grep -q "$n" || grep -q "$n" "$work/err" || missing+=" $n"
  done
  [ -z "$missing" ] && pass "look-alikes of a build's output: packed or named" ||
    count_failure "look-alikes of a build's output dropped without a word:$missing (exit $code, \"$out\")"
  rm -f "$item/outing_Item.dat"
}

# 2. Names outside ASCII: in code page 1252 by default or the one asked for;
# what does not convert (invalid UTF-8 too) is left out and named; whatever
# is packed extracts again.
attack_code_pages() {
  new_item cp
  if [ -z "$runner" ]; then
    printf 'bad' >"$item/"$'\xff\xferaw.txt'
    printf 'bad' >"$item/Łodz.txt"
  fi
  printf 'cafe' >"$item/café.txt"
  mkdir "$item/Été" && printf 'deep' >"$item/Été/x.txt"
  mkdir "$work/cp/out" && cd "$work/cp/out"
  build "$item/outing.def"
  local want=2
  [ -z "$runner" ] || want=0
  if [ -z "$runner" ] && { [ "$code" != 1 ] || [ "$(count_left_out)" != 2 ] ||
    ! grep -q 'Łodz.txt: its name cannot be written in code page 1252' "$work/err" ||
    ! grep -qF '\xff\xferaw.txt: its name cannot be written in code page 1252' "$work/err"; }; then
    count_failure "code page 1252: exit $code, \"$out\"; expected both unconvertible names named"
    return
  fi
  [ -n "$runner" ] && [ "$code" != 0 ] && { count_failure "code page 1252: exit $code, \"$out\""; return; }
  # The whole package, byte for byte: é is 0xE9, É is 0xC9.
  printf 'msg\nouting.def\noutings/Item\nsd\n.\ncaf\351.txt\n4\ncafe.\nouting.def\n10\nouting-def\311t\351\\\nx.txt\n4\ndeep' \
    >"$work/cp/expected"
  cmp -s outing_Item.dat "$work/cp/expected" || { count_failure "code page 1252: package bytes differ from the expected"; return; }
  local why
  if ! why=$(package_sound outing_Item.dat x); then count_failure "code page 1252: $why"; return; fi
  cmp -s x/café.txt "$item/café.txt" && cmp -s x/Été/x.txt "$item/Été/x.txt" ||
    { count_failure "code page 1252: extracted names or bytes differ"; return; }
  pass "code page 1252: names converted, $want unconvertible names named"
}

attack_double_byte_code_page() {
  # A double-byte code page whose second bytes include 0x5C ('\'): the name
  # ソ.txt is 83 5C 2E 74 78 74 in code page 932, the folder 表 is 95 5C.
  new_item cp932
  printf 'so' >"$item/ソ.txt"
  mkdir "$item/表" && printf 'hyo' >"$item/表/x.txt"
  printf 'plain' >"$item/plain.txt"
  mkdir "$work/cp932/out" && cd "$work/cp932/out"
  local why
  build "$item/outing.def" --code-page 932
  if [ "$code" = 2 ]; then count_failure "code page 932: not written: $out"; return; fi
  if ! why=$(package_sound outing_Item.dat x); then
    count_failure "code page 932: the package that build wrote does not extract: $why"
    return
  fi
  pass "code page 932: every packed name extracts"
}

# 3. As an unprivileged user nothing is dropped without a word.
attack_unprivileged() {
  if [ -n "$runner" ]; then skip "unprivileged user (POSIX permissions)"; return; fi
  if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null; then skip "unprivileged user (needs root and setpriv)"; return; fi
  new_item unpriv
  mkdir "$item/noexec" "$item/noread" "$item/private"
  printf 'hidden' >"$item/noexec/f1.txt"
  printf 'hidden' >"$item/noread/f2.txt"
  printf 'secret' >"$item/private/s.txt"
  printf 'closed' >"$item/closed.txt"
  printf 'kept' >"$item/kept.txt"
  ln -s private/s.txt "$item/into-private"
  ln -s nowhere "$item/dangling"
  chmod -R a+rX "$work/unpriv"
  chmod 644 "$item/noexec"
  chmod 311 "$item/noread"
  chmod 700 "$item/private"
  chmod 600 "$item/closed.txt"
  mkdir "$work/unpriv/out" && chmod 777 "$work/unpriv/out" && cd "$work/unpriv/out"
  code=0
  setpriv --reuid=65534 --regid=65534 --clear-groups "$exe" build "$item/outing.def" >"$work/out" 2>"$work/err" || code=$?
  out=$(cat "$work/out")
  cp "$work/err" "$work/build-err"
  local n missing=""
  for n in noexec/f1.txt noread/ private/ closed.txt into-private dangling; do
    grep -qF "Item/$n:" "$work/err" || missing+=" $n"
  done
  if [ "$code" != 1 ] || [ -n "$missing" ] || [ "$(count_left_out)" != 6 ]; then
    count_failure "unprivileged: exit $code, \"$out\", not named:${missing:- none}"
    return
  fi
  local why
  if ! why=$(package_sound outing_Item.dat x); then count_failure "unprivileged: $why"; return; fi
  [ "$(sort "$work/listed" | tr '\n' ' ')" = "kept.txt outing.def " ] || { count_failure "unprivileged: package holds $(cat "$work/listed")"; return; }
  # A dry run as the same user, which checks files without reading them,
  # names the very entries with the build's reasons.
  code=0
  setpriv --reuid=65534 --regid=65534 --clear-groups "$exe" build --dry-run "$item/outing.def" >"$work/dry" 2>/dev/null || code=$?
  # The dry run names them from the item folder.
  if [ "$code" != 1 ] || ! diff <(sed -n "s|^quorvel-pack: left out $item/||p" "$work/build-err") <(sed -n 's/^left out //p' "$work/dry") >"$work/dry-diff"; then
    count_failure "unprivileged: dry run exit $code, differs from the build: $(cat "$work/dry-diff")"
    return
  fi
  pass "unprivileged: unreadable folders, files and links named, by the dry run alike"
}

# 4. A file replaced by rename over and over while builds run: each record
# is one whole version; a FIFO swapped in never hangs the build.
attack_replaced_files() {
  if [ -n "$runner" ]; then skip "files replaced while builds run (timing, FIFO)"; return; fi
  new_item replace
  local small=$work/replace/small large=$work/replace/large
  mkdir -p "$small" "$large"
  head -c 3000 /dev/zero | tr '\0' A >"$small/A"
  head -c 5000 /dev/zero | tr '\0' B >"$small/B"
  head -c 100000 /dev/zero | tr '\0' C >"$large/C"
  head -c 300000 /dev/zero | tr '\0' D >"$large/D"
  # Both names are there before the first build, whenever the loop begins.
  cp "$small/A" "$item/small.txt"
  cp "$large/C" "$item/large.txt"
  (
    trap 'exit 0' TERM
    while :; do
      cp "$small/A" "$item/.s" && mv -f "$item/.s" "$item/small.txt"
      cp "$large/C" "$item/.l" && mv -f "$item/.l" "$item/large.txt"
      cp "$small/B" "$item/.s" && mv -f "$item/.s" "$item/small.txt"
      cp "$large/D" "$item/.l" && mv -f "$item/.l" "$item/large.txt"
    done
  ) &
  local loop=$!
  bg_pids+=("$loop")
  mkdir "$work/replace/out" && cd "$work/replace/out"
  local i bad="" f letters seen=0
  for i in $(seq 1 12); do
    build "$item/outing.def"
    if [ "$code" = 2 ]; then bad="build $i exited 2: $out"; break; fi
    rm -rf x
    if ! why=$(package_sound outing_Item.dat x); then bad="build $i: $why"; break; fi
    for f in small.txt large.txt; do
      # A file rewritten without a pause may be left out, but then named.
      if [ ! -f "x/$f" ]; then
        [ "$code" = 1 ] || { bad="build $i: $f neither packed nor named (exit $code)"; break 2; }
        continue
      fi
      seen=$((seen + 1))
      letters=$(tr -d '\n' <"x/$f" | fold -w1 | sort -u | tr -d '\n')
      case "$f:$letters:$(stat -c %s "x/$f")" in
        small.txt:A:3000 | small.txt:B:5000 | large.txt:C:100000 | large.txt:D:300000) ;;
        *) bad="build $i: $f holds \"$letters\" in $(stat -c %s "x/$f") bytes, no version of it"; break 2 ;;
      esac
    done
  done
  kill "$loop" 2>/dev/null || true
  wait "$loop" 2>/dev/null || true
  # A slow build (the sanitizers) may find both files rewritten every time
  # and name them each time; a build that packs one packs a whole version.
  [ -n "$bad" ] || [ "$seen" -gt 0 ] || echo "note: no build packed either file; each named them"
  [ -z "$bad" ] && pass "renamed files: every record one whole version ($seen records)" || count_failure "renamed files: $bad"

  # A FIFO and a file take turns under one name.
  rm -f "$item/.s" "$item/.l" "$item/small.txt" "$item/large.txt"
  mkfifo "$work/replace/fifo-master"
  (
    trap 'exit 0' TERM
    while :; do
      mkfifo "$item/.f" 2>/dev/null && mv -f "$item/.f" "$item/pipe.txt"
      cp "$small/A" "$item/.s" && mv -f "$item/.s" "$item/pipe.txt"
    done
  ) &
  loop=$!
  bg_pids+=("$loop")
  bad=""
  for i in $(seq 1 10); do
    code=0
    timeout 10 "$exe" build "$item/outing.def" >/dev/null 2>"$work/err" || code=$?
    if [ "$code" = 124 ] || [ "$code" = 137 ]; then bad="build $i hung"; break; fi
    if [ "$code" = 2 ]; then bad="build $i exited 2"; break; fi
  done
  kill "$loop" 2>/dev/null || true
  wait "$loop" 2>/dev/null || true
  [ -z "$bad" ] && pass "FIFO swapped in: no build hangs" || count_failure "FIFO swapped in: $bad"
}

# Starts a build of $item in the background with the item folder as its
# working directory and stops it (SIGSTOP) once its temporary file holds
# MIN bytes; false when the build ended first. Sets $pid (the packer's) and
# $tmp. Under strace each open is delayed, so that the moments are met
# reliably.
start_and_stop_build() {
  local min=$1 found=() i
  cd "$item"
  if command -v strace >/dev/null; then
    # The leak checker of a sanitized build cannot run under ptrace.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
      strace -f -qq -o /dev/null -e trace=openat -e inject=openat:delay_exit=20000 \
      "$exe" build "$item/outing.def" >/dev/null 2>&1 &
  else
    "$exe" build "$item/outing.def" >/dev/null 2>&1 &
  fi
  launcher=$!
  for i in $(seq 1 200000); do
    found=(quorvel-*-????????????????.tmp)
    [ ! -e "${found[0]}" ] || break
    kill -0 "$launcher" 2>/dev/null || return 1
  done
  tmp=$item/${found[0]}
  pid=${found[0]#quorvel-}
  pid=${pid%%-*}
  while [ "$(stat -c %s "$tmp" 2>/dev/null || echo 0)" -lt "$min" ]; do
    kill -0 "$pid" 2>/dev/null || return 1
  done
  kill -STOP "$pid" 2>/dev/null
}

# 5. Leftovers of killed builds and builds side by side in the item folder.
attack_leftovers() {
  if [ -n "$runner" ]; then skip "killed and concurrent builds (POSIX signals)"; return; fi
  new_item leftovers
  local i launcher pid tmp
  # Enough bytes that the build takes a moment: 40 files of 200 KB.
  for i in $(seq -w 1 40); do head -c 200000 /dev/urandom >"$item/f$i.bin"; done
  local moment bad="" why
  for moment in 1 2000000 6000000; do
    if ! start_and_stop_build "$moment"; then
      skip "killed build at $moment bytes (it ended first; strace makes it slower)"
      wait "$launcher" 2>/dev/null || true
      rm -f "$item/outing_Item.dat"
      continue
    fi
    kill -KILL "$pid"
    wait "$launcher" 2>/dev/null || true
    [ -e "$tmp" ] || { bad="no temporary left by the killed build at $moment bytes"; break; }
    build "$item/outing.def"
    if [ "$code" != 0 ] || [ "$out" != "Created package outing_Item.dat" ]; then
      bad="build after a kill at $moment bytes: exit $code, \"$out\""
      break
    fi
    [ ! -e "$tmp" ] || { bad="the next build left $(basename "$tmp") in place"; break; }
    rm -rf "$work/leftovers/x"
    if ! why=$(package_sound outing_Item.dat "$work/leftovers/x"); then bad="after a kill at $moment: $why"; break; fi
    if grep -q -e 'quorvel-' -e '\.dat' "$work/listed"; then bad="packed $(grep -e quorvel- -e .dat "$work/listed")"; break; fi
    [ "$(wc -l <"$work/listed")" = 41 ] || { bad="$(wc -l <"$work/listed") files packed, expected 41"; break; }
  done
  [ -z "$bad" ] && pass "killed builds: leftovers removed, never packed" || count_failure "killed builds: $bad"

  # A live build held still while another runs in the same folder.
  bad=""
  if ! start_and_stop_build 1; then skip "concurrent builds (the first ended early)"; return; fi
  local first=$pid first_launcher=$launcher first_tmp=$tmp
  build "$item/outing.def"
  [ "$code" = 0 ] || bad="second build: exit $code, \"$out\""
  [ -n "$bad" ] || [ -e "$first_tmp" ] || bad="the second build removed the live build's temporary"
  if [ -z "$bad" ]; then
    rm -rf "$work/leftovers/y"
    if ! why=$(package_sound outing_Item.dat "$work/leftovers/y"); then bad="second package: $why"
    elif grep -q -e 'quorvel-' -e '\.dat' "$work/listed"; then bad="second build packed $(grep -e quorvel- -e .dat "$work/listed")"
    fi
  fi
  kill -CONT "$first" 2>/dev/null || true
  local first_code=0
  wait "$first_launcher" || first_code=$?
  if [ -z "$bad" ]; then
    [ "$first_code" = 0 ] || bad="the first build exited $first_code"
    rm -rf "$work/leftovers/z"
    if [ -z "$bad" ] && ! why=$(package_sound outing_Item.dat "$work/leftovers/z"); then bad="first package: $why"
    elif [ -z "$bad" ] && grep -q -e 'quorvel-' -e '\.dat' "$work/listed"; then bad="first build packed $(grep -e quorvel- -e .dat "$work/listed")"
    fi
  fi
  [ -z "$bad" ] && pass "concurrent builds: neither packs nor removes the other's files" || count_failure "concurrent builds: $bad"
}

# 6. A file size limit: the build fails whole, the earlier package stays.
attack_file_size_limit() {
  if [ -n "$runner" ]; then skip "file size limit (ulimit -f)"; return; fi
  new_item ulimit
  mkdir "$work/ulimit/out" && cd "$work/ulimit/out"
  build "$item/outing.def"
  cp outing_Item.dat "$work/ulimit/earlier"
  head -c 30000 /dev/urandom >"$item/small.bin"   # through the batch
  head -c 300000 /dev/urandom >"$item/large.bin"  # copied by the kernel
  local limit bad=""
  for limit in 20 100; do
    code=0
    (trap - XFSZ; ulimit -f "$limit"; exec "$exe" build "$item/outing.def") >"$work/out" 2>"$work/err" || code=$?
    out=$(cat "$work/out")
    if [ "$code" != 2 ] || [[ "$(said)" != "Cannot write package outing_Item.dat: "* ]]; then
      bad="limit ${limit} KiB: exit $code, \"$(said)\""
    elif compgen -G 'quorvel-*.tmp' >/dev/null; then
      bad="limit ${limit} KiB: a temporary file stayed"
    elif ! cmp -s outing_Item.dat "$work/ulimit/earlier"; then
      bad="limit ${limit} KiB: the earlier package changed"
    fi
    [ -z "$bad" ] || break
  done
  [ -z "$bad" ] && pass "file size limit: Cannot write, nothing left, earlier package kept" || count_failure "file size limit: $bad"
}

# 7. An earlier package above 20,000,000 bytes in the item folder is not
# content, and is not reported.
attack_large_earlier_package() {
  new_item large
  head -c 10500000 /dev/zero >"$item/big1.bin"
  head -c 10500000 /dev/zero | tr '\0' x >"$item/big2.bin"
  cd "$item"
  build "$(native_path "$item/outing.def")"
  [ "$code" = 0 ] && [ "$(stat -c %s outing_Item.dat)" -gt 20000000 ] ||
    { count_failure "large earlier package: first build exit $code, \"$out\""; return; }
  build "$(native_path "$item/outing.def")"
  if [ "$code" != 0 ] || [ "$out" != "Created package outing_Item.dat" ]; then
    count_failure "large earlier package: second build exit $code, \"$out\""
    return
  fi
  pass "large earlier package in the item folder: not reported"
  rm -f "$item"/big*.bin "$item/outing_Item.dat"
}

# 8. Mistyped folders and sounds that name no file: refused, nothing written.
# (A folder kind packs the item folder whichever file is named, so a file
# that is not there is no refusal: its name only goes into the header.)
attack_mistyped_paths() {
  new_item typo
  mkdir -p "$work/typo/Content/sound/folder.wav" "$work/typo/out"
  : >"$work/typo/Content/sound/empty.wav"
  cd "$work/typo/out"
  build "$item/outing.def"
  printf 'earlier' >sound_empty.dat
  printf 'earlier' >sound_folder.dat
  cp outing_Item.dat "$work/typo/earlier"
  local bad="" src pkg typo="$work/typo/content/outings/Item/outing.def:outing_Item.dat"
  # Wine finds a name in other letters: there `content` is no typo.
  [ -z "$runner" ] || typo="$work/typo/Content/outings/Itme/outing.def:outing_Item.dat"
  for src in "$typo" \
    "$work/typo/Content/sound/empty.wav:sound_empty.dat" \
    "$work/typo/Content/sound/folder.wav:sound_folder.dat" \
    "$work/typo/Content/sound/folder.wav/:sound_folder.dat"; do
    pkg=${src##*:}
    src=${src%:*}
    local before
    before=$(md5sum "$pkg")
    build "$src"
    if [ "$code" != 2 ] || [[ "$(said)" != "Cannot build: "* ]]; then
      bad+=" [$src: exit $code, \"$(said)\"]"
    elif [ "$(md5sum "$pkg")" != "$before" ] || compgen -G 'quorvel-*.tmp' >/dev/null ||
      [ "$(ls | wc -l)" != 3 ]; then
      bad+=" [$src: something written: $(ls | tr '\n' ' ')]"
    fi
  done
  [ -z "$bad" ] && pass "mistyped paths, empty and folder sounds: refused, nothing written" ||
    count_failure "mistyped paths:$bad"
}

# 9. Links to folders, to the item's parent and to the item itself are named
# and never followed.
attack_folder_links() {
  if [ -n "$runner" ]; then skip "folder links (POSIX links)"; return; fi
  new_item links
  mkdir "$item/real"
  printf 'real' >"$item/real/r.txt"
  ln -s real "$item/to-real"
  ln -s .. "$item/up"
  ln -s . "$item/self"
  ln -s "$item" "$item/absolute-self"
  mkdir "$work/links/out" && cd "$work/links/out"
  build "$item/outing.def"
  local n missing=""
  for n in to-real up self absolute-self; do grep -qF "Item/$n: a link to a folder is not followed" "$work/err" || missing+=" $n"; done
  if [ "$code" != 1 ] || [ "$out" != "Left out 4 items from package outing_Item.dat" ] || [ -n "$missing" ]; then
    count_failure "folder links: exit $code, \"$out\", not named:${missing:- none}"
    return
  fi
  local why
  if ! why=$(package_sound outing_Item.dat x); then count_failure "folder links: $why"; return; fi
  [ "$(sort "$work/listed" | tr '\n' ' ')" = "outing.def real\\r.txt " ] || { count_failure "folder links: package holds $(cat "$work/listed")"; return; }
  pass "folder links named, not followed"
}

# 10. Names of one folder that differ only in letter case, Latin-1 letters
# too, files and folders: the first in package order is packed, the others
# are named, and extract takes what build wrote.
attack_case_twins() {
  new_item twins
  printf 'upper' >"$item/README.TXT"
  printf 'lower' >"$item/readme.txt"
  printf 'upper' >"$item/CAFÉ.txt"
  printf 'lower' >"$item/café.txt"
  mkdir "$item/Sub" "$item/sub" "$item/DATA"
  printf 'kept' >"$item/Sub/a.txt"
  printf 'dropped' >"$item/sub/b.txt"
  printf 'kept' >"$item/DATA/x.txt"
  printf 'file' >"$item/data"
  mkdir "$work/twins/out" && cd "$work/twins/out"
  build "$item/outing.def"
  local pair missing=""
  for pair in "café.txt:CAFÉ.txt" "data:DATA" "readme.txt:README.TXT" "sub:Sub"; do
    grep -qF "${pair%%:*}: differs only in letter case from " "$work/err" &&
      grep -F "${pair%%:*}: differs only in letter case from " "$work/err" | grep -qF "${pair#*:}" ||
      missing+=" ${pair%%:*}"
  done
  if [ "$code" != 1 ] || [ "$out" != "Left out 4 items from package outing_Item.dat" ] || [ -n "$missing" ]; then
    count_failure "case twins: exit $code, \"$out\", not named:${missing:- none}"
    return
  fi
  local why
  if ! why=$(package_sound outing_Item.dat x); then count_failure "case twins: $why"; return; fi
  [ "$(sort "$work/listed" | tr '\n' ' ')" = "CAFÉ.txt DATA\\x.txt README.TXT Sub\\a.txt outing.def " ] ||
    { count_failure "case twins: package holds $(tr '\n' ' ' <"$work/listed")"; return; }
  [ "$(cat x/README.TXT x/CAFÉ.txt x/Sub/a.txt)" = "upperupperkept" ] || { count_failure "case twins: extracted the wrong twins"; return; }
  pass "case twins: the first packed, the others named, extract takes the package"
}

# 11. Files named like temporary packages that an author made: a build into
# their folder never removes them; in the item folder the one whose name is
# no build's is packed.
attack_author_temporaries() {
  new_item authortmp
  printf 'my precious notes' >"$item/quorvel-3-0.tmp"
  printf 'more notes' >"$item/quorvel-7-0123456789abcdef.tmp"
  printf 'msg\nouting.def\nout' >"$item/quorvel-9-fedcba9876543210.tmp"
  cd "$item"
  build "$item/outing.def"
  local bad=""
  [ "$code" = 0 ] && [ "$out" = "Created package outing_Item.dat" ] || bad="exit $code, \"$out\""
  [ -n "$bad" ] || [ "$(cat quorvel-3-0.tmp)" = "my precious notes" ] || bad="quorvel-3-0.tmp changed or gone"
  [ -n "$bad" ] || [ "$(cat quorvel-7-0123456789abcdef.tmp)" = "more notes" ] || bad="the author's file of a build's name went"
  [ -n "$bad" ] || [ ! -e quorvel-9-fedcba9876543210.tmp ] || bad="a killed build's leftover stayed"
  local why
  # Relative paths: wine takes an absolute Linux path for an option.
  cd "$work/authortmp"
  if [ -z "$bad" ] && ! why=$(package_sound Content/outings/Item/outing_Item.dat x); then bad=$why; fi
  [ -n "$bad" ] || [ "$(sort "$work/listed" | tr '\n' ' ')" = "outing.def quorvel-3-0.tmp " ] ||
    bad="package holds $(tr '\n' ' ' <"$work/listed")"
  [ -z "$bad" ] && pass "an author's files named like temporaries stay; the dead build's goes" ||
    count_failure "author's temporaries: $bad"
}

# 12. "." and ".." in the source path: resolved before the path is
# analysed, so the package is the named item's and no header line holds
# them; a name that is no real name is refused.
attack_dot_components() {
  new_item dots
  mkdir "$item/maps"
  printf 'map' >"$item/maps/m.txt"
  local bad="" src
  cd "$item/maps"
  for src in "../outing.def" "./../outing.def" "$item/../Item/./outing.def" "$item/maps/../outing.def"; do
    rm -f outing_Item.dat
    build "$src"
    if [ "$code" != 0 ] || [ "$out" != "Created package outing_Item.dat" ]; then
      bad+=" [$src: exit $code, \"$out\"]"
      continue
    fi
    q list outing_Item.dat
    [ "$(printf '%s\n' "$out" | sed -n 2p)" = "content path: outings/Item" ] || bad+=" [$src: $(printf '%s\n' "$out" | sed -n 2p)]"
    # Extracted beside the item, by relative paths (wine takes an absolute
    # Linux path for an option).
    cd "$work/dots"
    rm -rf x
    local why
    why=$(package_sound Content/outings/Item/maps/outing_Item.dat x) || bad+=" [$src: $why]"
    cd "$item/maps"
  done
  mkdir -p "$work/dots/Content/outings/Lake." && printf 'def' >"$work/dots/Content/outings/Lake./outing.def"
  if [ -z "$runner" ]; then
    build "$work/dots/Content/outings/Lake./outing.def"
    [ "$code" = 2 ] && [[ "$(said)" = *'"Lake." cannot stand in a package'* ]] && [ ! -e outing_Lake..dat ] ||
      bad+=" [Lake.: exit $code, \"$(said)\"]"
  fi
  [ -z "$bad" ] && pass "dot components resolved, the named item packed" || count_failure "dot components:$bad"
}

# 13. Folders whose paths pass the old Windows limit of 260 characters: all
# are packed, and none is taken for a link.
attack_long_folders() {
  new_item long
  local base length made=() inside
  base=$(native_path "$item")
  for length in 250 259 260 261 275; do
    # The folder's own path, as the program sees it, `length` characters long.
    local pad=$((length - ${#base} - 1))
    local name
    name=$(printf 'f%.0s' $(seq 1 $((pad - 4))))$(printf '%04d' "$length")
    mkdir "$item/$name"
    printf 'deep' >"$item/$name/a"  # one-byte name: never packed, so the folder needs another
    printf 'deep' >"$item/$name/in"
    made+=("$name")
  done
  mkdir "$work/long/out" && cd "$work/long/out"
  build "$item/outing.def"
  local bad=""
  if grep -q "a link to a folder" "$work/err"; then bad="named as a link: $(grep "a link to a folder" "$work/err" | head -c 300)"; fi
  # Both builds reach paths past Windows' 260 characters: every folder is
  # packed, none is named (as a link or otherwise).
  [ "$code" = 0 ] && [ "$out" = "Created package outing_Item.dat" ] || bad+=" exit $code, \"$out\""
  local why
  [ -n "$bad" ] || why=$(package_sound outing_Item.dat x) || bad+=" $why"
  [ -z "$bad" ] && pass "long folder paths packed, none taken for a link" || count_failure "long folders:$bad"
}

attack_hostile_names
attack_forged_header
attack_code_pages
attack_double_byte_code_page
attack_unprivileged
attack_lookalike_outputs
attack_replaced_files
attack_leftovers
attack_file_size_limit
attack_large_earlier_package
attack_mistyped_paths
attack_folder_links
attack_case_twins
attack_author_temporaries
attack_dot_components
attack_long_folders

smoke_summary "build attacks"
