#!/bin/bash
# Sets up, builds and opens the packager dialog, quorvel.exe, under wine on
# the current display; packages land in build/example-output. Without a
# display it says so and packs the example item with the command-line packer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
mkdir -p build/example-output
example="$PWD/examples/Content/outings/Lake Trip/outing.def"

if [ -n "${DISPLAY:-}" ]; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows --target quorvel
  cd build/example-output
  echo "Opening the packager dialog; packages land in $PWD."
  echo "Try the example item: $(WINEDEBUG=-all winepath -w "$example" 2>/dev/null)"
  exec ../../tools/wine-run ../windows/ui/quorvel.exe
fi

echo "No display (DISPLAY is not set): the dialog cannot open here."
echo "Packing the example item with the command-line packer instead."
cmake --preset native >/dev/null
cmake --build --preset native --target quorvel-pack
cd build/example-output
../native/cli/quorvel-pack build "$example"
echo "Package written to $PWD"
