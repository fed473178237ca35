#!/bin/bash
# Fails, naming each file, when a C++ source of the project differs from
# what .clang-format makes of it.
set -uo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cc' '*.h')
status=0
for file in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "check-format: $file is not formatted (clang-format -i $file)" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "check-format: ${#files[@]} files formatted"
exit $status
