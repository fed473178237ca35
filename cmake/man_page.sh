#!/bin/bash
# Writes the manual page of quorvel-pack, gzipped, from the program's own
# help texts and the page's own sections: help2man makes the name and
# synopsis from --help and --version, INCLUDE.h2m (docs/quorvel-pack.h2m)
# gives the description, the ignore file, the exit status and the
# examples, and each verb's --help becomes that verb's part of OPTIONS.
# usage: man_page.sh QUORVEL_PACK INCLUDE.h2m OUTPUT.1.gz
set -euo pipefail
exe=$1 include=$2 out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Help text as roff: backslashes and minus signs escaped, no line taken for
# a request, the exit status and the options' heading on lines of their own.
roff() {
  sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^[.']/\\\\\\&&/" -e 's/^Exit status:/.br\nExit status:/' \
    -e 's/^Options:$/.br\nOptions:/'
}

# The lines after "Options:" as an indented list, one tagged paragraph an
# option, so that a long description wraps under itself rather than into
# the next option.
options() {
  awk '
    /^Options:$/ { print; print ".RS"; inside = 1; next }
    inside && /^  [^ ]/ {
      line = substr($0, 3)
      at = index(line, "  ")
      if (at == 0) { print ".TP"; print ".B " line; next }
      tag = substr(line, 1, at - 1)
      text = substr(line, at); sub(/^ +/, "", text)
      print ".TP"; print ".B " tag; print text; next
    }
    inside && /^ +[^ ]/ { sub(/^ +/, ""); print; next }
    { print }
    END { if (inside) print ".RE" }'
}

{
  cat "$include"
  echo "[OPTIONS]"
  # Every verb the program's usage names, in its order.
  for verb in $("$exe" --help | sed -En 's/^(usage:)? *quorvel-pack ([a-z]+)( .*)?$/\2/p'); do
    "$exe" "$verb" --help >"$work/help"
    echo ".TP"
    sed -n '1s/^usage: //p' "$work/help" | roff | sed 's/^/.B /'
    sed -n '2,$p' "$work/help" | roff | options
  done
} >"$work/include.h2m"

# help2man takes the synopsis from a line starting "Usage:" and the lines
# after it that start "or:".
printf '#!/bin/sh\n"%s" "$@" | sed -e "1s/^usage:/Usage:/" -e "2,\\$s/^ *quorvel-pack /  or: quorvel-pack /"\n' \
  "$exe" >"$work/quorvel-pack"
chmod +x "$work/quorvel-pack"
help2man --no-info --section 1 --source "Marvolk Content Packager" \
  --name "build, diff, list, verify, extract and watch content packages" \
  --include "$work/include.h2m" --output "$work/quorvel-pack.1" "$work/quorvel-pack"
gzip -9n <"$work/quorvel-pack.1" >"$out"
