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

# The phone app in Chromium: document size, first painted state, bytes per poll.
if [ -x node_modules/.bin/playwright ]; then
  echo "== phone_app"
  node bench/phone_app.js
fi
