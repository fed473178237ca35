#!/bin/bash
# quorvel.exe must be a GUI program that runs on a clean Windows: it may
# import only DLLs that every Windows has, none of the compiler's own.
# usage: check_program_file.sh OBJDUMP QUORVEL_EXE
set -euo pipefail
objdump=$1 exe=$2

headers=$("$objdump" -p "$exe")
status=0
if ! grep -qE '^Subsystem[[:space:]]+00000002' <<<"$headers"; then
  echo "FAIL: $exe is not a GUI-subsystem program: $(grep '^Subsystem' <<<"$headers")" >&2
  status=1
fi
system_dlls=" kernel32.dll user32.dll gdi32.dll comdlg32.dll shell32.dll advapi32.dll msvcrt.dll comctl32.dll ole32.dll ntdll.dll "
while read -r dll; do
  if [[ "$system_dlls" != *" ${dll,,} "* ]]; then
    echo "FAIL: $exe needs $dll, which a clean Windows does not have" >&2
    status=1
  fi
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
[ $status = 0 ] && echo "quorvel.exe: GUI subsystem, system DLLs only"
exit $status
