#!/usr/bin/env bash
# Collects the licence texts of everything compiled or linked into the Windows
# program, from the Debian packages that provided it, as installed here:
# the headers its objects read (ninja's record of each object's includes) and
# the archives and objects the linker took (its map file), each traced to its
# package with `dpkg -S`, then that package's copyright file and every text
# of /usr/share/common-licenses the file points to.
#
#   licences.sh BUILD_DIR MAP_FILE OUTPUT_DIR
# Writes OUTPUT_DIR/<doc folder>.txt per copyright file, common-licenses/<name>,
# and README.txt, the index: which package gave which licence, at which version.
set -euo pipefail

build=$1 map=$2 out=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Inputs from outside the project: headers under /usr, and what the linker
# took from /usr (archive members it needed, objects it loaded).
{
  # Relative paths are the build folder's.
  (cd "$build" && ninja -t deps | sed -n 's/^    //p' | sort -u | tr '\n' '\0' | xargs -0 -r realpath -e -q)
  sed -n -e 's|^\(/usr/[^ (]*\.a\)(.*|\1|p' -e 's|^LOAD \(/usr/[^ ]*\.o\)$|\1|p' "$map" | sort -u |
    xargs -r realpath -e
} | grep '^/usr/' | sort -u > "$scratch/inputs"

if [ ! -s "$scratch/inputs" ]; then
  echo "licences.sh: no input from outside the project found in $build and $map" >&2
  exit 1
fi

# dpkg -S answers "package[:arch][, package...]: path"; a path no package owns fails the run.
tr '\n' '\0' < "$scratch/inputs" | xargs -0 dpkg -S > "$scratch/owners" 2> "$scratch/unowned" || {
  cat "$scratch/unowned" >&2
  echo "licences.sh: a file built into the program belongs to no installed package" >&2
  exit 1
}
sed 's/: .*//; s/, /\n/g' "$scratch/owners" | sed 's/:.*//' | sort -u > "$scratch/packages"

mkdir -p "$out/common-licenses"
: > "$scratch/index"
while read -r package; do
  copyright=$(realpath -e "/usr/share/doc/$package/copyright") || {
    echo "licences.sh: $package has no copyright file" >&2
    exit 1
  }
  # Packages of one source share a doc folder; its text goes in once.
  name=$(basename "$(dirname "$copyright")")
  cp "$copyright" "$out/$name.txt"
  version=$(dpkg-query -W -f '${Version}' "$package")
  files=$(grep -c -e "^$package[:,]" -e ", $package[:,]" "$scratch/owners" || true)
  printf '%-36s %-28s %5s files  licence: %s.txt\n' "$package" "$version" "$files" "$name" >> "$scratch/index"
  { grep -o '/usr/share/common-licenses/[A-Za-z0-9._+-]*' "$copyright" || true; } | sed 's/\.*$//' | sort -u |
    while read -r text; do
      if [ -e "$text" ]; then
        cp "$(realpath "$text")" "$out/common-licenses/$(basename "$(realpath "$text")")"
      fi
    done
done < "$scratch/packages"

{
  echo "The licences of what is built into pickwire.exe, taken from the Debian"
  echo "packages it was built with. Each line: the package, its version, how many of"
  echo "its files went into the build, and the file here with its copyright and"
  echo "licence. The texts a copyright file refers to are in common-licenses."
  echo "(The GCC runtime libraries are under the GPL version 3 with the GCC Runtime"
  echo "Library Exception, which the GCC packages' copyright file states in full; the"
  echo "exception lets them be part of a program under any licence.)"
  echo
  sort "$scratch/index"
} > "$out/README.txt"
