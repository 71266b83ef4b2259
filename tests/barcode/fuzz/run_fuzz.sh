#!/bin/sh
# Builds the line-decoder fuzz target with clang (libFuzzer, ASan, UBSan) from every engine
# source and runs it. Usage: run_fuzz.sh <src/barcode> <work folder> <seconds>
set -eu
src=$1
work=$2
seconds=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -fno-omit-frame-pointer -I"$src" "$src"/*.cpp "$here/DecodeScanLineFuzz.cpp" -o "$work/decode_scan_line_fuzz"
cd "$work"
exec ./decode_scan_line_fuzz -max_total_time="$seconds" -max_len=8192 -timeout=20 -print_final_stats=1 corpus
