#!/usr/bin/env bash
# Runs every benchmark (the program built from each bench/*.cpp, bench/*.js if any) and prints
# one table: each figure beside its target. bench/RESULTS.md keeps the last
# table with the machine and the date.
set -uo pipefail
cd "$(dirname "$0")/.."

figures=$(mktemp)
trap 'rm -f "$figures"' EXIT

# Runs one benchmark, showing its own lines and keeping its figures.
run() {
  local name=$1
  shift
  echo "== $name"
  local output status
  output=$("$@" 2>&1)
  status=$?
  grep -v '^FIGURE|' <<<"$output"
  grep '^FIGURE|' <<<"$output" >>"$figures"
  if [ $status -ne 0 ]; then
    echo "FIGURE|$name|failed (exit status $status)||NOT MET" >>"$figures"
  fi
  echo
}

# One program per bench/*.cpp, built as the target bench_<name>; the build
# folder also holds each target's object folder (bench_<name>.dir), which is
# no benchmark.
for source in bench/*.cpp; do
  program=build/linux/bench_$(basename "$source" .cpp)
  if [ -f "$program" ] && [ -x "$program" ]; then
    run "$(basename "$program")" "$program"
  else
    echo "FIGURE|$(basename "$program")|not built (make linux)||NOT MET" >>"$figures"
  fi
done
# The phone app's benchmarks run in Chromium through Playwright.
for script in bench/*.js; do
  [ -e "$script" ] || continue
  if [ -x node_modules/.bin/playwright ]; then
    run "$(basename "$script")" node "$script"
  else
    echo "FIGURE|$(basename "$script")|not run (npm packages missing: make deps)||" >>"$figures"
  fi
done

exe=build/windows/pickwire.exe
if [ -f "$exe" ]; then
  bytes=$(stat -c %s "$exe")
  verdict=$([ "$bytes" -le $((3 * 1024 * 1024)) ] && echo met || echo "NOT MET")
  echo "FIGURE|Windows pickwire.exe size|$(awk -v b="$bytes" 'BEGIN{printf "%.2f MB (%d bytes)", b/1048576, b}')|<= 3 MB|$verdict" >>"$figures"
else
  echo "FIGURE|Windows pickwire.exe size|not built (make windows)|<= 3 MB|" >>"$figures"
fi

table() {
  echo "| figure | value | target | |"
  echo "|---|---|---|---|"
  awk -F'|' '{ printf "| %s | %s | %s | %s |\n", $2, $3, ($4 == "" ? "-" : $4), $5 }' "$figures"
}

machine() {
  local cpu
  cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
  echo "Machine: ${cpu:-unknown CPU}, $(nproc) cores, $(free -g | awk '/^Mem:/{print $2}') GB memory," \
    "$(. /etc/os-release && echo "$PRETTY_NAME"), Linux $(uname -r); load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
}

echo "== the table"
table
echo
machine

{
  echo "# Benchmark results"
  echo
  echo "The last table \`make bench\` printed. Figures for memory and CPU are of the Linux build."
  echo
  echo "Date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo
  machine
  echo
  table
} >bench/RESULTS.md
