#!/usr/bin/env bash
# Runs every benchmark program and prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."
for program in build/linux/bench_*; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program"
  echo
done
