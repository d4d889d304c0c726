# shellcheck shell=bash
# Shared helpers of the benchmark scripts.

# Timings read bash's own clock (EPOCHREALTIME): a `date` started to read the
# end of a timing took a few milliseconds of its own here, added to every
# command timed, which pulled the ratios of short runs towards 1.

# median_of_us: the median of microsecond times, one per line, printed in
# milliseconds with one decimal.
median_of_us() { sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)] / 1000}'; }

# median_ms RUNS COMMAND...: runs the command RUNS times and prints the median
# wall time in milliseconds.
median_ms() {
  local runs=$1
  shift
  local times=()
  for ((i = 0; i < runs; i++)); do
    local start end
    start=${EPOCHREALTIME/[.,]/}
    "$@" >/dev/null 2>&1 || { echo "benchmark command failed: $*" >&2; return 1; }
    end=${EPOCHREALTIME/[.,]/}
    times+=($((10#$end - 10#$start)))
  done
  printf '%s\n' "${times[@]}" | median_of_us
}

# ratio A B: A / B with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The build folder with the benchmark tools and mirelo-convert.
bench_build_dir() {
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  echo "${MIRELO_BUILD_DIR:-$root/build}"
}

# interleaved_medians_ms RUNS COMMAND...: runs each command (a string split
# into words) once per round, RUNS rounds, and prints the median wall time of
# each in milliseconds, in order, on one line. Rounds alternate the commands
# so that a change of the machine's load touches all alike.
interleaved_medians_ms() {
  local runs=$1
  shift
  local count=$# i c
  local -a times
  for ((i = 0; i < runs; i++)); do
    c=0
    for command in "$@"; do
      local start end
      start=${EPOCHREALTIME/[.,]/}
      # shellcheck disable=SC2086  # the command is words
      $command >/dev/null 2>&1 || { echo "benchmark command failed: $command" >&2; return 1; }
      end=${EPOCHREALTIME/[.,]/}
      times[c]+="$((10#$end - 10#$start)) "
      c=$((c + 1))
    done
  done
  local line=""
  for ((c = 0; c < count; c++)); do
    # shellcheck disable=SC2086  # one word per time
    line+="$(printf '%s\n' ${times[c]} | median_of_us) "
  done
  echo "$line"
}

# converter_bench_setup [CONVERTER]: what the whole-process comparisons share.
# Sets build, convert_tool (CONVERTER or the build's mirelo-convert), before
# (the BEFORE build, if any), runs (RUNS, 7 by default) and work, a fresh
# folder removed on exit.
# shellcheck disable=SC2034  # used by the scripts that call it
converter_bench_setup() {
  build=$(bench_build_dir)
  convert_tool=${1:-$build/cli/mirelo-convert}
  before=${BEFORE:-}
  runs=${RUNS:-7}
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}
