#!/bin/sh
# Regenerates data/code128_zint.tsv: text, TAB, the module pattern that zint (an encoder
# independent of ours) makes for it, as 0/1 with 1 for a dark module, quiet zones left out.
set -eu
cd "$(dirname "$0")"
out=data/code128_zint.tsv
: > "$out"
emit() {
    hex=$(zint --barcode=20 --dump -d "$1" | tr -d ' \n')
    bits=$(printf '%s' "$hex" | sed 's/0/0000/g;s/1/0001/g;s/2/0010/g;s/3/0011/g;s/4/0100/g;s/5/0101/g;s/6/0110/g;s/7/0111/g;s/8/1000/g;s/9/1001/g;s/A/1010/g;s/B/1011/g;s/C/1100/g;s/D/1101/g;s/E/1110/g;s/F/1111/g' | sed 's/0*$//')
    printf '%s\t%s\n' "$1" "$bits" >> "$out"
}
# Texts chosen for their code sets: B only, C only (even digit runs), B to C, C to B, and
# both ways more than once.
for t in QZX0123456 QZX0000000 QZX0999999 QZX0101010 A Hello abcXYZ 'Herb 1' 'x-y+z/5' \
         12 1234 12345678 00998877 1234AB 123456ABC 12AB \
         AB1234 AB1234CD ab12345678cd A1B2C3 9876Q 1234a5678 QZX1234X5678 '#@?*' 'Z9Z99Z999Z9999'; do
    emit "$t"
done
# Catalog numbers of the default format for the read-rate test.
i=0
while [ $i -lt 40 ]; do
    n=$(( (i * 7919 + 104729) * 31 % 1000000 ))
    emit "$(printf 'QZX0%06d' $n)"
    i=$((i + 1))
done
