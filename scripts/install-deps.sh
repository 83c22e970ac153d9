#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need,
# and the npm packages of the browser tests (pinned in package-lock.json).
# Safe to run again: it asks apt only for what is missing, updates the
# package lists at most once per run, and runs npm only when node_modules is
# missing or older than the lock file.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config lld
  libboost-dev libcurl4-openssl-dev nlohmann-json3-dev libstb-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix wine64 wine
  curl nginx-light procps iproute2 util-linux
  clang libclang-rt-14-dev llvm
  libqrcodegencpp-dev zbar-tools libzbar-dev icoutils
  chromium nodejs
  unicode-data
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cd "$(dirname "$0")/.."
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  echo "Installing the npm packages of package-lock.json"
  # Playwright drives Debian's chromium; it must never download a browser.
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
fi
