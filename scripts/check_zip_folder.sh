#!/usr/bin/env bash
# Checks that zip_folder.py gives the same bytes for the same files however
# and whenever they were written: two folders with the same contents, made in
# opposite orders with different times and modes, zip the same; the entries
# come out sorted, at SOURCE_DATE_EPOCH, executables marked so.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

make_folder() {
  local folder=$1 stamp=$2
  shift 2
  mkdir -p "$folder/licences"
  for name in "$@"; do
    case "$name" in
      pickwire.exe) printf 'MZ program' > "$folder/$name"; chmod 755 "$folder/$name" ;;
      *) printf 'text of %s\n' "$name" > "$folder/$name"; chmod 600 "$folder/$name" ;;
    esac
    touch -d "$stamp" "$folder/$name"
  done
}
make_folder "$scratch/a" "2001-02-03 04:05:06" pickwire.exe GUIDE.txt licences/b.txt licences/a.txt
make_folder "$scratch/b" "2030-01-01 00:00:00" licences/a.txt licences/b.txt GUIDE.txt pickwire.exe
chmod 644 "$scratch/b/GUIDE.txt"

SOURCE_DATE_EPOCH=1700000000 python3 "$here/zip_folder.py" "$scratch/a.zip" "$scratch/a"
SOURCE_DATE_EPOCH=1700000000 python3 "$here/zip_folder.py" "$scratch/b.zip" "$scratch/b"
cmp "$scratch/a.zip" "$scratch/b.zip"

python3 - "$scratch/a.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    entries = [(i.filename, i.date_time, oct(i.external_attr >> 16)) for i in z.infolist()]
expected = [
    ("GUIDE.txt", (2023, 11, 14, 22, 13, 20), "0o100644"),
    ("licences/a.txt", (2023, 11, 14, 22, 13, 20), "0o100644"),
    ("licences/b.txt", (2023, 11, 14, 22, 13, 20), "0o100644"),
    ("pickwire.exe", (2023, 11, 14, 22, 13, 20), "0o100755"),
]
if entries != expected:
    sys.exit(f"entries {entries}\nexpected {expected}")
PY
echo "zip_folder.py: the same bytes from both folders, entries sorted and dated alike"
