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

# Runs one suite; on failure ends the run, and the build behind it with it.
run_suite() {
  local name=$1
  shift
  local started=$SECONDS
  if ! "$@"; then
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
