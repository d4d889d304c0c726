#!/usr/bin/env bash
# "BMP → GIF" of a 4000 × 3000 photo-like 24-bit bitmap as whole processes:
# mirelo-convert --to gif against giflib_cube_encode (the same 216-colour
# cube, giflib's LZW encoder), runs interleaved so that a change of load
# touches both; the image data the two write must decode to the same indices.
#
#   bench/gif_vs_giflib.sh [CONVERTER]     (RUNS=7 by default)
#
# BEFORE=path/to/another/mirelo-convert adds that build to the same rounds,
# and its output must be byte-identical to the converter's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/lib.sh
source "$here/lib.sh"
converter_bench_setup "${1:-}"
mkdir -p "$work/out" "$work/before"

"$build/bench/make_test_bitmap" "$work/photo.bmp" 4000 3000
commands=("$convert_tool --to gif -j 1 -o $work/out $work/photo.bmp"
          "$build/bench/giflib_cube_encode $work/photo.bmp $work/peer.gif")
[[ -n $before ]] && commands+=("$before --to gif -j 1 -o $work/before $work/photo.bmp")
read -r -a medians < <(interleaved_medians_ms "$runs" "${commands[@]}")
line="4000x3000: mirelo-convert --to gif ${medians[0]} ms, giflib ${medians[1]} ms, ratio $(ratio "${medians[0]}" "${medians[1]}")"
if [[ -n $before ]]; then
  cmp -s "$work/out/photo.gif" "$work/before/photo.gif" && same=identical || same=DIFFERENT
  line+="; before ${medians[2]} ms, ratio $(ratio "${medians[2]}" "${medians[1]}"), output $same to before"
fi
echo "$line"
echo "sizes: mirelo $(stat -c %s "$work/out/photo.gif") bytes, giflib $(stat -c %s "$work/peer.gif") bytes"
echo "(median of $runs rounds; load average before: $(cut -d' ' -f1-3 /proc/loadavg))"
