# Sourced by the smoke scripts with their arguments, [run=RUNNER]
# QUORVEL_PACK [EXAMPLES_DIR]: sets `runner` (empty natively, the wine
# runner for the Windows build), `exe` and `examples` as absolute paths.
runner=""
case "${1:-}" in run=*) runner="${1#run=}"; shift ;; esac
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
examples=""
[ -z "${2:-}" ] || examples=$(cd "$2" && pwd)
