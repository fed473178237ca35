# Sourced by every smoke script with the script's own arguments,
#   [run=RUNNER] QUORVEL_PACK [EXAMPLES_DIR]
# Sets `runner` (empty natively, the wine runner for the Windows build),
# `exe` and `examples` as absolute paths; gives one native_path and one
# way to count checks: pass, skip, fail (or count_failure to carry on),
# and smoke_summary at the end.
runner=""
case "${1:-}" in run=*) runner="${1#run=}"; shift ;; esac
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
examples=""
[ -z "${2:-}" ] || examples=$(cd "$2" && pwd)

# PATH as the program under test takes it: an absolute path becomes Z:\...
# under wine; a relative one means the same to both builds and stays.
native_path() {
  if [ -n "$runner" ] && [ "${1#/}" != "$1" ]; then winepath -w "$1" 2>/dev/null; else printf "%s" "$1"; fi
}

smoke_passed=0 smoke_skipped=0 smoke_failed=0
# Named in failure and skip messages when set: the case being run.
smoke_case=""
# Files shown after a failure message when they hold something (the
# program's standard error, a log).
smoke_evidence=()

smoke_prefix() { printf '%s%s' "$1" "${smoke_case:+ [$smoke_case]}"; }
# pass [WHAT]: one check held; WHAT is printed when given.
pass() {
  smoke_passed=$((smoke_passed + 1))
  [ -z "${1:-}" ] || echo "$(smoke_prefix ok): $1"
}
# skip WHY: a check this platform or user cannot make.
skip() {
  smoke_skipped=$((smoke_skipped + 1))
  echo "$(smoke_prefix skip): $*"
}
# count_failure MESSAGE: a check failed; the script carries on.
count_failure() {
  smoke_failed=$((smoke_failed + 1))
  echo "$(smoke_prefix FAIL): $*" >&2
  local file
  for file in "${smoke_evidence[@]}"; do
    [ ! -s "$file" ] || { echo "--- $file" >&2; head -n 40 "$file" >&2; }
  done
}
# fail MESSAGE: a check failed and the script ends here.
fail() {
  count_failure "$@"
  exit 1
}
# smoke_summary NAME: the counts; fails when a check failed.
smoke_summary() {
  echo "$1: $smoke_passed passed, $smoke_skipped skipped, $smoke_failed failed"
  [ "$smoke_failed" = 0 ]
}
