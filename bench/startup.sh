#!/usr/bin/env bash
# Start-up benchmark (not a test): median wall time and peak memory of
# `tarvix --help` and `tarvix version` over repeated runs.
#   bench/startup.sh [runs]   (default 30)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TARVIX_BIN:-$root/build/tarvix}
runs=${1:-30}
[ -x "$bin" ] || { echo "build first: $bin not found" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package 'time')" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

measure() {
  local label=$1; shift
  local walls=() rss=()
  for _ in $(seq "$runs"); do
    local start end
    start=$EPOCHREALTIME
    HOME=$home TARVIX_CLI_TEST=1 /usr/bin/time -f '%M' -o "$home/.rss" "$bin" "$@" >/dev/null 2>&1 || true
    end=$EPOCHREALTIME
    walls+=("$(awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f", (e - s) * 1000}')")
    rss+=("$(tail -n 1 "$home/.rss")")
  done
  local wall mem
  wall=$(printf '%s\n' "${walls[@]}" | median)
  mem=$(printf '%s\n' "${rss[@]}" | median)
  printf '%-22s median wall %8.2f ms   median peak RSS %6.1f MiB   (%d runs)\n' \
    "$label" "$wall" "$(awk -v k="$mem" 'BEGIN {print k / 1024}')" "$runs"
}

measure "tarvix --help" --help
measure "tarvix version" version
