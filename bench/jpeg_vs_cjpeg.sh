#!/usr/bin/env bash
# "BMP → JPG" of 24-bit bitmaps of 1920 × 1080 and 4000 × 3000: mirelo-convert
# against cjpeg -quality 90 -baseline (libjpeg-turbo's own tool), whole
# processes, runs interleaved so that a change of load touches both; the
# outputs must be byte-identical. Then a folder of 16 files of 4000 × 3000
# with -j 2 against -j 1, and against two separate processes on 8 of them
# each (what -j 2 can reach on this machine at its present load).
#
#   bench/jpeg_vs_cjpeg.sh [CONVERTER]     (RUNS=7 by default)
#
# BEFORE=path/to/another/mirelo-convert adds that build to every timing, in
# the same rounds (for before/after figures).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/lib.sh
source "$here/lib.sh"
converter_bench_setup "${1:-}"
mkdir -p "$work/out" "$work/before" "$work/many" "$work/out1" "$work/out2" "$work/half1" "$work/half2"

for size in "1920 1080" "4000 3000"; do
  read -r width height <<<"$size"
  "$build/bench/make_test_bitmap" "$work/photo.bmp" "$width" "$height"
  commands=("$convert_tool --to jpg -j 1 -o $work/out $work/photo.bmp"
            "cjpeg -quality 90 -baseline -outfile $work/peer.jpg $work/photo.bmp")
  [[ -n $before ]] && commands+=("$before --to jpg -j 1 -o $work/before $work/photo.bmp")
  read -r -a medians < <(interleaved_medians_ms "$runs" "${commands[@]}")
  cmp -s "$work/out/photo.jpg" "$work/peer.jpg" && same=identical || same=DIFFERENT
  line="${width}x${height}: mirelo-convert ${medians[0]} ms, cjpeg ${medians[1]} ms, ratio $(ratio "${medians[0]}" "${medians[1]}")"
  [[ -n $before ]] && line+="; before ${medians[2]} ms, ratio to cjpeg $(ratio "${medians[2]}" "${medians[1]}")"
  echo "$line; output $same ($(stat -c %s "$work/out/photo.jpg") bytes)"
done

for i in $(seq -w 1 16); do
  "$build/bench/make_test_bitmap" "$work/many/p$i.bmp" 4000 3000 "$i"
  half=half2
  ((10#$i <= 8)) && half=half1
  ln "$work/many/p$i.bmp" "$work/$half/"
done
cat >"$work/two.sh" <<TWO
"$convert_tool" --to jpg -j 1 -o "$work/out1" "$work/half1" & "$convert_tool" --to jpg -j 1 -o "$work/out2" "$work/half2"
wait
TWO
commands=("$convert_tool --to jpg -j 1 -o $work/out1 $work/many" "$convert_tool --to jpg -j 2 -o $work/out2 $work/many"
          "sh $work/two.sh")
[[ -n $before ]] && commands+=("$before --to jpg -j 1 -o $work/out1 $work/many" "$before --to jpg -j 2 -o $work/out2 $work/many")
read -r -a medians < <(interleaved_medians_ms 3 "${commands[@]}")
line="16 files of 4000x3000: -j 1 ${medians[0]} ms, -j 2 ${medians[1]} ms, speed-up $(ratio "${medians[0]}" "${medians[1]}");"
line+=" two processes on 8 files each ${medians[2]} ms, speed-up $(ratio "${medians[0]}" "${medians[2]}")"
[[ -n $before ]] && line+="; before: -j 1 ${medians[3]} ms, -j 2 ${medians[4]} ms, speed-up $(ratio "${medians[3]}" "${medians[4]}")"
echo "$line"
echo "(median of $runs rounds, 3 for the folder; load average before: $(cut -d' ' -f1-3 /proc/loadavg))"
