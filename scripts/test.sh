#!/usr/bin/env bash
# The test run of `make test`: the Linux suite, then the ASan+UBSan suite,
# then the TSan suite. The suites mostly wait on timers, sockets and other
# processes, so each sanitizer tree is built while the suite before it runs,
# at the lowest CPU priority: the tests keep the processors whenever they want
# them, and the build takes what they leave. Stops at the first failure.
#
# Takes from make: JOBS, NOT_SANITIZED and NOT_SANITIZED_FIXTURES (the tests
# that run other binaries than the sanitized Linux ones), TSAN_PROGRAMS.
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-2}
background=""

# Builds a tree (all of it, or the given targets) in the background.
build_behind() {
  local tree=$1
  shift
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  nice -n 19 cmake --build "$tree" -j "$jobs" "${targets[@]}" > "$tree/behind.log" 2>&1 &
  background=$!
}

# Waits for the build started behind the last suite; shows its log if it failed.
await_build() {
  local tree=$1
  if ! wait "$background"; then
    cat "$tree/behind.log"
    echo "make test: building $tree failed" >&2
    exit 1
  fi
  background=""
}

summaries=()

# One line for a suite from its ctest output: passed, failed, skipped, time.
summarise() {
  local name=$1 log=$2 seconds=$3
  local total failed skipped
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -1)
  skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log")
  if [ -z "$total" ]; then
    summaries+=("$(printf '%-11s did not finish (%d s)' "$name:" "$seconds")")
    return
  fi
  summaries+=("$(printf '%-11s %d passed, %d failed, %d skipped in %d s' "$name:" \
    $((total - failed - skipped)) "$failed" "$skipped" "$seconds")")
  # What failed, by name, where a long run's output cannot bury it: ctest's
  # list (timeouts too), the failed cases inside one-process test programs,
  # browser tests and sanitizer reports.
  local cause
  while IFS= read -r cause; do
    summaries+=("  $cause")
  done < <(grep -E '^\[  FAILED  \] [^0-9 ]|^ +[0-9]+\) \[phone-|^SUMMARY: [A-Za-z]+Sanitizer|^[[:space:]]+[0-9]+ - .* \((Failed|Timeout|Exception|.*Fault|Subprocess.*)\)$' "$log" |
           sed -E 's/^\[  FAILED  \] /failed: /; s/^ +[0-9]+\) /failed: /; s/^[[:space:]]+[0-9]+ - /failed: /; s/, where GetParam\(\).*//; s/ \([0-9]+ ms\)$//' |
           awk '{ name = $0; sub(/ \([A-Za-z ]+\)$/, "", name) } !seen[name]++' | head -20)
}

# Ends every run, passed or not, with a line per suite that ran.
print_summaries() {
  [ ${#summaries[@]} -eq 0 ] && return
  echo "make test: the suites"
  printf '  %s\n' "${summaries[@]}"
}
trap print_summaries EXIT

# Runs one suite; on failure ends the run, and the build behind it with it.
# A failed test's output is printed by ctest as it fails (--output-on-failure);
# a failed browser test also names the trace Playwright kept of it.
run_suite() {
  local name=$1
  shift
  local started=$SECONDS
  local log
  log=$(mktemp)
  "$@" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  summarise "$name" "$log" $((SECONDS - started))
  rm -f "$log"
  if [ "$status" -ne 0 ]; then
    [ -n "$background" ] && kill "$background" 2>/dev/null
    echo "make test: the $name suite failed" >&2
    exit 1
  fi
  echo "make test: the $name suite passed in $((SECONDS - started)) s"
}

build_behind build/linux-asan
run_suite Linux bash -c "cd build/linux && ctest --output-on-failure -j $jobs --timeout 300"
await_build build/linux-asan

# shellcheck disable=SC2086
build_behind build/linux-tsan $TSAN_PROGRAMS
run_suite ASan+UBSan bash -c "cd build/linux-asan && ctest --output-on-failure -j $jobs --timeout 900 \
  -E '$NOT_SANITIZED' -FA '$NOT_SANITIZED_FIXTURES'"
await_build build/linux-tsan

run_suite TSan bash -c "cd build/linux-tsan && TSAN_OPTIONS='halt_on_error=1 second_deadlock_stack=1' \
  ctest --output-on-failure -j $jobs --timeout 900 -E '$NOT_SANITIZED' -FA '$NOT_SANITIZED_FIXTURES'"
