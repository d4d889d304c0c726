#!/usr/bin/env bash
# Peak resident memory of one process, heap and file-backed apart:
#
#   bench/peak_memory.sh COMMAND [ARGS...]
#
# prints "anon_kib file_kib total_kib": the largest RssAnon and RssFile seen
# while polling /proc/PID/status (about every millisecond, so a peak shorter
# than that can be missed), and the exact peak of the two together that
# /usr/bin/time reports. The command's output is discarded.
set -euo pipefail
[[ $# -ge 1 ]] || { sed -n '2,9p' "$0" >&2; exit 2; }

total_file=$(mktemp)
trap 'rm -f "$total_file"' EXIT
/usr/bin/time -f %M -o "$total_file" "$@" >/dev/null 2>&1 &
timer=$!
pid=
until [[ -n $pid ]] || ! kill -0 "$timer" 2>/dev/null; do
  read -r pid _ 2>/dev/null <"/proc/$timer/task/$timer/children" || true
done
anon=0 file=0
while [[ -n $pid ]] && read -r -d "" status 2>/dev/null <"/proc/$pid/status"; [[ -n ${status:-} ]]; do
  [[ $status =~ RssAnon:[[:space:]]+([0-9]+) ]] && ((BASH_REMATCH[1] > anon)) && anon=${BASH_REMATCH[1]}
  [[ $status =~ RssFile:[[:space:]]+([0-9]+) ]] && ((BASH_REMATCH[1] > file)) && file=${BASH_REMATCH[1]}
  [[ $status =~ State:[[:space:]]+Z ]] && break
  status=
done
wait "$timer" || { echo "command failed: $*" >&2; exit 1; }
echo "$anon $file $(tail -1 "$total_file")"
