#!/bin/bash
# Makes the release packages of the checked-out commit in build/release:
#   quorvel-<version>-windows-x64.zip  quorvel.exe, quorvel-pack.exe, README.txt
#   quorvel-pack_<version>_amd64.deb   the Linux quorvel-pack with its manual page
#   SHA256SUMS                         the checksums of both
# Release builds (build/release-native, build/release-windows) are made
# afresh each time. Everything the packages carry is dated by the commit
# (SOURCE_DATE_EPOCH), so two clones of one commit give identical bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${QUORVEL_SKIP_SETUP:-}" = 1 ] || bash tools/setup.sh

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release: the work tree has uncommitted changes; the packages are of the commit plus them" >&2
fi

out=build/release
rm -rf build/release-native build/release-windows "$out"
mkdir -p "$out"

for platform in native windows; do
  echo "== release: $platform"
  cmake --preset "release-$platform" >/dev/null
  cmake --build --preset "release-$platform"
  (cd "build/release-$platform" && cpack -B "$PWD/packages" >/dev/null)
done

version=$(sed -n 's/^#define QUORVEL_VERSION "\(.*\)"$/\1/p' build/release-native/generated/quorvel_version.h)
zip=quorvel-$version-windows-x64.zip
deb=quorvel-pack_${version}_$(dpkg --print-architecture).deb
cp "build/release-windows/packages/$zip" "$out/$zip"
cp "build/release-native/packages/$deb" "$out/$deb"
(cd "$out" && sha256sum "$zip" "$deb" >SHA256SUMS)
echo "release: $PWD/$out"
cat "$out/SHA256SUMS"
