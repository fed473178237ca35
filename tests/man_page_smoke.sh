#!/bin/bash
# Makes the manual page as the Debian package gets it (cmake/man_page.sh,
# help2man) from the real quorvel-pack and checks that it has its sections
# in order, that OPTIONS holds each verb's usage line and options, and
# that man formats it without a warning, the check lintian makes of a
# manual page.
# usage: man_page_smoke.sh QUORVEL_PACK SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/smoke_lib.sh" "$@"
root=$examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
smoke_evidence=("$work/err")

bash "$root/cmake/man_page.sh" "$exe" "$root/docs/quorvel-pack.h2m" "$work/quorvel-pack.1.gz" 2>"$work/err" ||
  fail "cmake/man_page.sh could not make the page"
zcat "$work/quorvel-pack.1.gz" >"$work/page.1"

sections=$(sed -n 's/^\.SH //p' "$work/page.1" | tr -d '"')
wanted=$'NAME\nSYNOPSIS\nDESCRIPTION\nOPTIONS\nIGNORE FILE\nEXIT STATUS\nEXAMPLES'
[ "$sections" = "$wanted" ] && pass || count_failure "the page's sections are"$'\n'"$sections"$'\n'"not"$'\n'"$wanted"

# What man shows, with hyphenation and adjustment off so that a line of
# --help stays one line.
MANWIDTH=2000 man -l "$work/page.1" 2>/dev/null | sed 's/^ *//; s/  */ /g' >"$work/shown"
options=$(sed -n '/^OPTIONS$/,/^IGNORE FILE$/p' "$work/shown")
for verb in $("$exe" --help | sed -En 's/^(usage:)? *quorvel-pack ([a-z]+)( .*)?$/\2/p'); do
  usage=$("$exe" "$verb" --help | sed -n '1s/^usage: //p' | sed 's/  */ /g')
  grep -qxF -- "$usage" <<<"$options" && pass || count_failure "OPTIONS lacks the usage line: $usage"
  # The verb's part: from its usage line to the next verb's.
  part=$(awk -v usage="$usage" '$0 == usage { inside = 1; next } inside && /^quorvel-pack [a-z]+ / { exit } inside' <<<"$options")
  for option in $("$exe" "$verb" --help | sed -n 's/^  \(-[^ ,]*\).*/\1/p'); do
    grep -q -- "^$option" <<<"$part" && pass || count_failure "OPTIONS of $verb lacks $option"
  done
done

# lintian's manpage-has-errors-from-man runs man so.
LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$work/page.1" 2>"$work/err" >/dev/null
[ ! -s "$work/err" ] && pass || count_failure "man warns about the page"

smoke_summary "man_page_smoke"
