#!/usr/bin/env bash
# "BMP → GIF" of a 4000 × 3000 photo-like 24-bit bitmap: mirelo-convert
# against ImageMagick mapping to the same 216-colour cube without dithering,
# each run several times as a whole process; prints the best and median
# times and their ratio.
#
#   bench/gif_vs_imagemagick.sh path/to/mirelo-convert [repetitions]
#
# The ImageMagick command is `convert in.bmp -dither None -remap netscape:
# out.gif`. Set MAGICK_THREAD_LIMIT=1 in the environment to compare with
# ImageMagick on one thread.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 path/to/mirelo-convert [repetitions]" >&2
  exit 2
fi
converter=$1
repetitions=${2:-3}
[[ -x "$converter" ]] || { echo "not an executable: $converter" >&2; exit 2; }
command -v convert > /dev/null || { echo "ImageMagick's convert is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bitmap="$work/in.bmp"

# The benchmarks' synthetic photograph, written by make_test_bitmap of the
# same build (beside the converter's folder).
make_bitmap=${MAKE_BITMAP:-$(cd "$(dirname "$converter")/.." && pwd)/bench/make_test_bitmap}
[[ -x "$make_bitmap" ]] || { echo "missing $make_bitmap (build the target make_test_bitmap)" >&2; exit 2; }
"$make_bitmap" "$bitmap" 4000 3000
read -r width height < <(identify -format "%w %h\n" "$bitmap")
echo "test bitmap: ${width} × ${height}, $(stat -c %s "$bitmap") bytes"

now() { date +%s.%N; }

# Runs a command `repetitions` times after one warm-up run and prints the
# seconds of each run, one per line.
time_runs() {
  "$@" > /dev/null
  for ((i = 0; i < repetitions; i++)); do
    local start end
    start=$(now)
    "$@" > /dev/null
    end=$(now)
    echo "$end - $start" | bc -l
  done
}

mkdir -p "$work/mirelo" "$work/magick"
mirelo_times=$(time_runs "$converter" --to gif -o "$work/mirelo" "$bitmap")
magick_times=$(time_runs convert "$bitmap" -dither None -remap netscape: "$work/magick/in.gif")

for out in "$work/mirelo/in.gif" "$work/magick/in.gif"; do
  [[ -s "$out" ]] || { echo "no output: $out" >&2; exit 1; }
  identify "$out" > /dev/null
done

summary() {  # best and median of the times on stdin
  sort -g | awk '{ t[NR] = $1 } END { m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.3f %.3f\n", t[1], m }'
}
read -r mirelo_best mirelo_median < <(echo "$mirelo_times" | summary)
read -r magick_best magick_median < <(echo "$magick_times" | summary)

printf '%-16s %10s %10s %12s\n' "" "best (s)" "median (s)" "output"
printf '%-16s %10s %10s %12s\n' "mirelo-convert" "$mirelo_best" "$mirelo_median" "$(stat -c %s "$work/mirelo/in.gif")"
printf '%-16s %10s %10s %12s\n' "ImageMagick" "$magick_best" "$magick_median" "$(stat -c %s "$work/magick/in.gif")"
echo "ImageMagick / mirelo-convert (median): $(echo "$magick_median / $mirelo_median" | bc -l | xargs printf '%.2f')×"
echo "($repetitions runs each, after one warm-up; MAGICK_THREAD_LIMIT=${MAGICK_THREAD_LIMIT:-unset})"
