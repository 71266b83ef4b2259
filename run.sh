#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quenwick from the build folder (its program folder).
set -euo pipefail
cd "$(dirname "$0")"
source ./deps.sh
quenwick_install "${QUENWICK_PACKAGES[@]}"
quenwick_build build
exec ./build/quenwick "$@"
