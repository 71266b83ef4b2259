#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
source ./deps.sh
quenwick_install "${QUENWICK_PACKAGES[@]}" "${QUENWICK_TEST_PACKAGES[@]}"
quenwick_build build
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
