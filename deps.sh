#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quenwick need, when any is missing.
# Sourced by run.sh and test.sh; needs root or sudo only when something is missing.
set -euo pipefail

QUENWICK_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libjpeg62-turbo-dev libsqlite3-dev sqlite3 libpcre2-dev
  libgtest-dev libgmock-dev
)
# Outside tools the tests use to check our outputs, the peer reader of the benchmarks, zlib for
# the compressed answer of a misbehaving portal, and an exFAT file system through FUSE, as camera
# cards and external drives have.
QUENWICK_TEST_PACKAGES=(
  zint libimage-exiftool-perl exiv2 libxml2-utils libjpeg-turbo-progs python3 zbar-tools
  libzxing-dev zlib1g-dev clang libclang-rt-dev xvfb xauth xdotool
  exfat-fuse exfatprogs
)

quenwick_install() {
  local wanted=("$@") missing=() p
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

quenwick_build() {
  local build_dir="$1"
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${QUENWICK_BUILD_TYPE:-RelWithDebInfo}"
  cmake --build "$build_dir" -j"$(nproc)"
}
