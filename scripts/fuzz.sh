#!/usr/bin/env bash
# Runs one libFuzzer target, or folds what it found into its committed corpus.
# A corpus is kept as one zip per target (fuzz/corpus/<target>.zip), so the
# tree holds ten files rather than thousands; each run unpacks it into WORK.
#
#   fuzz.sh run TARGET CORPUS.zip SECONDS WORK
#     Runs every input of the corpus once, then fuzzes for SECONDS in all. New
#     inputs go to WORK/new (kept between runs, never into the corpus), a
#     crashing input to WORK/ as crash-<sha1>. Fails when the target crashes,
#     and when the corpus holds no input (a fuzz pass from nothing proves little).
#   fuzz.sh check TARGET CORPUS.zip SECONDS WORK
#     The same from the corpus alone: WORK/new is emptied first, so the pass
#     takes the same time however often it ran before.
#   fuzz.sh merge TARGET CORPUS.zip WORK
#     Replaces the corpus by the smallest set of its inputs and WORK/new's
#     that covers everything they cover together.
#   fuzz.sh add CORPUS.zip FILE...
#     Puts the files into the corpus as they are (a fixed crash's input, kept
#     whatever it covers).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)

# Unpacks the archive $1 into the fresh folder $2; fails when it holds no file.
unpack() {
  rm -rf "$2"
  mkdir -p "$2"
  python3 -m zipfile -e "$1" "$2"
  if [ -z "$(find "$2" -type f -print -quit)" ]; then
    echo "fuzz.sh: $1 holds no input" >&2
    exit 1
  fi
}

mode=${1:-} target=${2:-} corpus=${3:-}
case "$mode" in
  run | check)
    seconds=$4 work=$5
    [ "$mode" = check ] && rm -rf "$work/new"
    mkdir -p "$work/new"
    unpack "$corpus" "$work/corpus"
    # Input files bigger than the largest seed are never made up; 64 KiB lets
    # bodies, sessions and documents grow well past their seeds.
    exec "$target" -max_total_time="$seconds" -max_len=65536 -timeout=25 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/" "$work/new" "$work/corpus"
    ;;
  merge)
    work=$4
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    mkdir -p "$work/new" "$scratch/merged"
    unpack "$corpus" "$scratch/old"
    "$target" -merge=1 -max_len=65536 -rss_limit_mb=2048 "$scratch/merged" "$scratch/old" "$work/new"
    python3 "$here/zip_folder.py" "$corpus" "$scratch/merged"
    ;;
  add)
    corpus=$2
    shift 2
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    unpack "$corpus" "$scratch/corpus"
    # Named by content, as libFuzzer names its inputs, so adding one twice keeps one.
    for file in "$@"; do
      cp "$file" "$scratch/corpus/$(sha1sum < "$file" | cut -d' ' -f1)"
    done
    python3 "$here/zip_folder.py" "$corpus" "$scratch/corpus"
    ;;
  *)
    echo "usage: fuzz.sh run|check TARGET CORPUS.zip SECONDS WORK | merge TARGET CORPUS.zip WORK | add CORPUS.zip FILE..." >&2
    exit 2
    ;;
esac
