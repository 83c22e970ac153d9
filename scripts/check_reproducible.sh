#!/usr/bin/env bash
# Checks that pickwire.exe and its symbols are the same bytes wherever they
# are built: copies this checkout (tracked files and new ones, as they are
# now) into a fresh folder, builds the exe there with ccache off, so every
# object is compiled at that path, and compares the result with the
# reference build's (whose objects were compiled elsewhere, or came from
# ccache, which compiled them elsewhere and at another time).
#
#   check_reproducible.sh SOURCE_DIR REFERENCE_BUILD_DIR
set -euo pipefail

source=$(cd "$1" && pwd) reference=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pickwire-again.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
copy=$scratch/pickwire
mkdir -p "$copy"

git -C "$source" ls-files -z --cached --others --exclude-standard |
  tar -C "$source" --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -C "$copy" -xf -
# The phone app is bundled by an npm package; the copy uses the same one.
ln -s "$source/node_modules" "$copy/node_modules"

started=$SECONDS
export CCACHE_DISABLE=1
(cd "$copy" && cmake --preset windows > "$scratch/configure.log" 2>&1) || { cat "$scratch/configure.log"; exit 1; }
if ! nice -n 10 cmake --build "$copy/build/windows" -j "${JOBS:-2}" --target pickwire > "$scratch/build.log" 2>&1; then
  cat "$scratch/build.log"
  exit 1
fi
echo "built pickwire.exe again in $copy in $((SECONDS - started)) s"

status=0
rm -rf "$reference/not-reproducible"
for file in pickwire.exe pickwire.exe.debug; do
  if cmp "$reference/$file" "$copy/build/windows/$file"; then
    echo "$file: the same $(stat -c %s "$reference/$file") bytes"
  else
    echo "$file differs from $reference/$file in $(cmp -l "$reference/$file" "$copy/build/windows/$file" | wc -l) bytes; the first (offset, octal values):"
    cmp -l "$reference/$file" "$copy/build/windows/$file" | head -5 || true
    # A path of either folder in the file is the usual cause.
    grep -c -a -F -e "$source" -e "$scratch" "$copy/build/windows/$file" "$reference/$file" || true
    # Kept for a closer look.
    mkdir -p "$reference/not-reproducible"
    cp "$copy/build/windows/$file" "$reference/not-reproducible/$file"
    echo "the other build's $file is kept in $reference/not-reproducible/"
    status=1
  fi
done
exit $status
