#!/usr/bin/env bash
# make dist: the download for players, from the Windows build in build/windows.
#   build/dist/pickwire-<version>-windows-x64.zip  pickwire.exe, GUIDE.txt,
#                                                  CHANGELOG.md, licences/
#   build/dist/pickwire.exe.debug                  the exe's symbols, for crash addresses
#   build/dist/SHA256SUMS                          the checksums of both
# The zip's entries have a fixed order and time (SOURCE_DATE_EPOCH, which the
# Makefile sets to the last commit's), so the same build gives the same zip.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows
dist=build/dist
version=$(sed -n 's/.*appVersion = "\([^"]*\)".*/\1/p' "$build/generated/support/version.h")
[ -n "$version" ] || { echo "dist.sh: no version in $build/generated/support/version.h" >&2; exit 1; }
zip=pickwire-$version-windows-x64.zip

rm -rf "$dist"
stage=$dist/stage
mkdir -p "$stage"
cp "$build/pickwire.exe" "$stage/pickwire.exe"
cp docs/guide.txt "$stage/GUIDE.txt"
cp CHANGELOG.md "$stage/CHANGELOG.md"
bash scripts/licences.sh "$build" "$build/pickwire.map" "$stage/licences"

python3 scripts/zip_folder.py "$dist/$zip" "$stage"
rm -rf "$stage"
cp "$build/pickwire.exe.debug" "$dist/pickwire.exe.debug"
(cd "$dist" && sha256sum "$zip" pickwire.exe.debug > SHA256SUMS)
echo "make dist:"
(cd "$dist" && ls -l "$zip" pickwire.exe.debug SHA256SUMS)
