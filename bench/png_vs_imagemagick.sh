#!/bin/sh
# Times "BMP → PNG" of a 4000 × 3000 synthetic photograph with our
# command-line converter against ImageMagick (zlib level 7, adaptive
# filters), several runs each, and prints the ratio of the median times.
#
#   bench/png_vs_imagemagick.sh PATH/TO/mirelo-convert [RUNS]
#
# The photograph is written by make_test_bitmap of the same build (found
# in the bench folder beside the converter's folder, or named by
# MAKE_BITMAP). IM_CONVERT and IM_COMPARE name ImageMagick's programs;
# by default Debian's convert-im6.q16 and compare-im6.q16, else the first
# convert and compare on the PATH.
set -eu

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 PATH/TO/mirelo-convert [RUNS]" >&2
  exit 2
fi
CONVERTER=$1
RUNS=${2:-5}
[ -x "$CONVERTER" ] || { echo "not executable: $CONVERTER" >&2; exit 2; }
BUILD_DIR=$(cd "$(dirname "$CONVERTER")/.." && pwd)
MAKE_BITMAP=${MAKE_BITMAP:-$BUILD_DIR/bench/make_test_bitmap}
[ -x "$MAKE_BITMAP" ] || { echo "missing $MAKE_BITMAP (build the target make_test_bitmap)" >&2; exit 2; }
IM=${IM_CONVERT:-$(command -v convert-im6.q16 || command -v convert || true)}
IM_COMPARE=${IM_COMPARE:-$(command -v compare-im6.q16 || command -v compare || true)}
if [ -z "$IM" ] || [ -z "$IM_COMPARE" ]; then
  echo "ImageMagick is not installed" >&2
  exit 2
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
mkdir "$WORK/mirelo" "$WORK/magick"
"$MAKE_BITMAP" "$WORK/photo.bmp"
OURS=$WORK/mirelo/photo.png
THEIRS=$WORK/magick/photo.png

mirelo_run() { "$CONVERTER" --to png -o "$WORK/mirelo" "$WORK/photo.bmp" > /dev/null; }
magick_run() { "$IM" "$WORK/photo.bmp" "$THEIRS"; }

# Wall time of one run of a command, in seconds.
time_once() {
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }'
}

median() {
  sort -g "$1" | awk '{ t[NR] = $1 } END { if (NR % 2) print t[(NR + 1) / 2]; else print (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}

# A first run of each warms the file cache and shows that both work and
# write the same pixels.
mirelo_run
magick_run
[ -s "$OURS" ] || { echo "mirelo-convert wrote no $OURS" >&2; exit 1; }
differing=$("$IM_COMPARE" -metric AE "$OURS" "$THEIRS" null: 2>&1 || true)
[ "$differing" = "0" ] || { echo "the two files differ in $differing pixels" >&2; exit 1; }

# Rounds alternate the two programs, so that a change in the machine's load
# touches both alike.
: > "$WORK/ours"
: > "$WORK/theirs"
round=0
while [ "$round" -lt "$RUNS" ]; do
  time_once mirelo_run >> "$WORK/ours"
  time_once magick_run >> "$WORK/theirs"
  round=$((round + 1))
done
ours=$(median "$WORK/ours")
theirs=$(median "$WORK/theirs")

printf 'runs each:            %d\n' "$RUNS"
printf 'mirelo-convert:       %.3f s median, %d bytes\n' "$ours" "$(wc -c < "$OURS")"
printf 'ImageMagick:          %.3f s median, %d bytes (%s)\n' "$theirs" "$(wc -c < "$THEIRS")" "$IM"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "mirelo / ImageMagick: %.3f\n", a / b }'
