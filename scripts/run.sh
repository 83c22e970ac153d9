#!/usr/bin/env bash
# Starts the simulated League client playing demo matches, then Pickwire
# pointed at it through its lockfile, the way a player's PC would look.
set -euo pipefail
cd "$(dirname "$0")/.."

run_dir=build/run
mkdir -p "$run_dir/league" "$run_dir/data"
ready_file="$run_dir/sim-ready.txt"
rm -f "$ready_file"

build/linux/pickwire-lcu-sim --dir "$run_dir/league" --scenario demo > "$ready_file" &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null || true' EXIT INT TERM

for _ in $(seq 100); do
  grep -q ' ready ' "$ready_file" 2>/dev/null && break
  sleep 0.1
done
ready=$(grep ' ready ' "$ready_file") || { echo "The simulated League client did not start." >&2; exit 1; }
web=$(sed -n 's/.* web=\([^ ]*\).*/\1/p' <<< "$ready")
echo "Simulated League client: $ready"
echo

export LOL_PATH="$PWD/$run_dir/league"
export PKW_DATA="${PKW_DATA:-$PWD/$run_dir/data}"
export PKW_DDRAGON="${PKW_DDRAGON:-$web}"
export PKW_VERSION_URL="${PKW_VERSION_URL:-$web/version.json}"
export PKW_NTFY_URL="${PKW_NTFY_URL:-$web}"
build/linux/pickwire
