#!/usr/bin/env bash
# "BMP → JPG" of a 4000 × 3000 24-bit bitmap: mirelo-convert against
# cjpeg -quality 90 -baseline (libjpeg-turbo's own tool), whole processes,
# and a folder of 16 such files with -j 2 against -j 1.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build=$(bench_build_dir)
convert_tool=${1:-$build/cli/mirelo-convert}
runs=${RUNS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/make_test_bitmap" "$work/photo.bmp" 4000 3000
mkdir -p "$work/out" "$work/many" "$work/out1" "$work/out2"

ours=$(median_ms "$runs" "$convert_tool" --to jpg -j 1 -o "$work/out" "$work/photo.bmp")
peer=$(median_ms "$runs" sh -c "cjpeg -quality 90 -baseline '$work/photo.bmp' > '$work/peer.jpg'")
echo "one 4000x3000 file: mirelo-convert ${ours} ms, cjpeg ${peer} ms, ratio $(ratio "$ours" "$peer")"
echo "output sizes: mirelo $(stat -c %s "$work/out/photo.jpg") bytes, cjpeg $(stat -c %s "$work/peer.jpg") bytes"

for i in $(seq -w 1 16); do "$build/bench/make_test_bitmap" "$work/many/p$i.bmp" 4000 3000 "$i"; done
one=$(median_ms 3 "$convert_tool" --to jpg -j 1 -o "$work/out1" "$work/many")
two=$(median_ms 3 "$convert_tool" --to jpg -j 2 -o "$work/out2" "$work/many")
echo "16 files: -j 1 ${one} ms, -j 2 ${two} ms, speed-up $(ratio "$one" "$two")"
