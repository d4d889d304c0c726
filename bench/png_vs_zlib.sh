#!/usr/bin/env bash
# "BMP → PNG" of a 4000 × 3000 24-bit bitmap against its floor, as whole
# processes: mirelo-convert --to png against png_floor (zlib level 7 alone
# over the same Sub-filtered rows of the mapped file), runs interleaved.
#
#   bench/png_vs_zlib.sh [CONVERTER]     (RUNS=7 by default)
#
# BEFORE=path/to/another/mirelo-convert adds that build to the same rounds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/lib.sh
source "$here/lib.sh"
converter_bench_setup "${1:-}"
mkdir -p "$work/out" "$work/before"

"$build/bench/make_test_bitmap" "$work/photo.bmp" 4000 3000
commands=("$convert_tool --to png -j 1 -o $work/out $work/photo.bmp" "$build/bench/png_floor $work/photo.bmp $work/floor.zlib")
[[ -n $before ]] && commands+=("$before --to png -j 1 -o $work/before $work/photo.bmp")
read -r -a medians < <(interleaved_medians_ms "$runs" "${commands[@]}")
line="4000x3000: mirelo-convert --to png ${medians[0]} ms, zlib alone ${medians[1]} ms, ratio $(ratio "${medians[0]}" "${medians[1]}")"
[[ -n $before ]] && line+="; before ${medians[2]} ms, ratio $(ratio "${medians[2]}" "${medians[1]}")"
echo "$line"
echo "sizes: PNG $(stat -c %s "$work/out/photo.png") bytes, zlib stream $(stat -c %s "$work/floor.zlib") bytes"
echo "(median of $runs rounds; load average before: $(cut -d' ' -f1-3 /proc/loadavg))"
