#!/usr/bin/env bash
# Runs one libFuzzer target, or folds what it found into its committed corpus.
#
#   fuzz.sh run TARGET CORPUS SECONDS WORK
#     Runs every input of CORPUS once, then fuzzes for SECONDS in all. New
#     inputs go to WORK/new (kept between runs, never into CORPUS), a crashing
#     input to WORK/ as crash-<sha1>. Fails when the target crashes.
#   fuzz.sh check TARGET CORPUS SECONDS WORK
#     The same from the corpus alone: WORK/new is emptied first, so the pass
#     takes the same time however often it ran before.
#   fuzz.sh merge TARGET CORPUS WORK
#     Replaces CORPUS by the smallest set of its inputs and WORK/new's that
#     covers everything they cover together.
set -euo pipefail

mode=$1 target=$2 corpus=$3
case "$mode" in
  run | check)
    seconds=$4 work=$5
    [ "$mode" = check ] && rm -rf "$work/new"
    mkdir -p "$work/new"
    # Input files bigger than the largest seed are never made up; 64 KiB lets
    # bodies, sessions and documents grow well past their seeds.
    exec "$target" -max_total_time="$seconds" -max_len=65536 -timeout=25 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/" "$work/new" "$corpus"
    ;;
  merge)
    work=$4
    merged=$(mktemp -d)
    trap 'rm -rf "$merged"' EXIT
    mkdir -p "$work/new"
    "$target" -merge=1 -max_len=65536 -rss_limit_mb=2048 "$merged" "$corpus" "$work/new"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    cp "$merged"/* "$corpus"/
    ;;
  *)
    echo "usage: fuzz.sh run|check TARGET CORPUS SECONDS WORK | merge TARGET CORPUS WORK" >&2
    exit 2
    ;;
esac
