#!/bin/bash
# Sets up, builds and runs the packager on the example item that the project
# ships; the package lands in build/example-output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native --target quorvel-pack
mkdir -p build/example-output
cd build/example-output
../native/cli/quorvel-pack build "$PWD/../../examples/Content/outings/Lake Trip/outing.def"
echo "Package written to $PWD"
