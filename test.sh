#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
#   ./test.sh [ctest options]             the ordinary build in build/
#   ./test.sh --sanitize [ctest options]  the AddressSanitizer + UndefinedBehaviorSanitizer build in
#                                         build-sanitize/ (without the fuzz runs, which carry their own,
#                                         and without the benchmarks)
set -euo pipefail
cd "$(dirname "$0")"
source ./deps.sh
quenwick_install "${QUENWICK_PACKAGES[@]}" "${QUENWICK_TEST_PACKAGES[@]}"
build=build
if [ "${1:-}" = --sanitize ]; then
  shift
  build=build-sanitize
  # Unoptimised: the sanitizers find as much at -O0, and the build takes about half as long as at -O2.
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQUENWICK_SANITIZE=ON
  cmake --build "$build" -j"$(nproc)"
else
  quenwick_build build
fi
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
