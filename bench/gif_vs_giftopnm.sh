#!/usr/bin/env bash
# "GIF → BMP" of the GIF our writer makes from a 4000 × 3000 photo-like
# bitmap (216-colour cube, LZW): mirelo-convert --to bmp against netpbm's
# giftopnm, whole processes, median of RUNS runs each.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build=$(bench_build_dir)
convert_tool=${1:-$build/cli/mirelo-convert}
runs=${RUNS:-7}
command -v giftopnm > /dev/null || { echo "netpbm's giftopnm is not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/make_test_bitmap" "$work/photo.bmp" 4000 3000
mkdir -p "$work/gif" "$work/out"
"$convert_tool" --to gif -o "$work/gif" "$work/photo.bmp" > /dev/null
gif="$work/gif/photo.gif"

ours=$(median_ms "$runs" "$convert_tool" --to bmp -j 1 -o "$work/out" "$gif")
peer=$(median_ms "$runs" sh -c "giftopnm '$gif' > '$work/peer.ppm'")
echo "GIF of $(stat -c %s "$gif") bytes: mirelo-convert --to bmp ${ours} ms, giftopnm ${peer} ms, ratio $(ratio "$ours" "$peer")"
echo "outputs: mirelo $(stat -c %s "$work/out/photo.bmp") bytes (BMP), giftopnm $(stat -c %s "$work/peer.ppm") bytes (PPM)"
