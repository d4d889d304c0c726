# shellcheck shell=bash
# Shared helpers of the benchmark scripts.

# median_ms RUNS COMMAND...: runs the command RUNS times and prints the median
# wall time in milliseconds.
median_ms() {
  local runs=$1
  shift
  local times=()
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo "benchmark command failed: $*" >&2; return 1; }
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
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
      start=$(date +%s%N)
      # shellcheck disable=SC2086  # the command is words
      $command >/dev/null 2>&1 || { echo "benchmark command failed: $command" >&2; return 1; }
      end=$(date +%s%N)
      times[c]+="$(((end - start) / 1000000)) "
      c=$((c + 1))
    done
  done
  local line=""
  for ((c = 0; c < count; c++)); do
    # shellcheck disable=SC2086  # one word per time
    line+="$(printf '%s\n' ${times[c]} | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}') "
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
