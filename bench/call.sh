#!/usr/bin/env bash
# Call benchmark (not a test): real calls of the built tarvix against the fake
# cloud on loopback (build/src/testing/fakecloud/tarvix_fakecloud).
#   bench/call.sh [runs]                  (default 5)
# Large lists: `compute instance list --all` of 10,000 instances served in
# 100 pages, in each output format: the median peak memory above the
# start-up footprint (peak RSS of `tarvix version`) against the list's wire
# size, the same above a call that lists one instance (the code and buffers
# of any call, without the list), the median wall time and the output size.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TARVIX_BIN:-$root/build/tarvix}
fake=${TARVIX_FAKECLOUD:-$root/build/src/testing/fakecloud/tarvix_fakecloud}
runs=${1:-5}
[ -x "$bin" ] || { echo "build first: $bin not found" >&2; exit 1; }
[ -x "$fake" ] || { echo "build first: $fake not found (target tarvix_fakecloud)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package 'time')" >&2; exit 1; }

work=$(mktemp -d)
fake_pid=
cleanup() {
  if [ -n "$fake_pid" ]; then kill "$fake_pid" 2>/dev/null || true; wait "$fake_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

median() { sort -n | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

# Peak RSS in KiB and wall seconds of one run, "KIB SECONDS"; the output
# goes to $work/out.
run_once() {
  HOME=$work/home TARVIX_CLI_TEST=1 /usr/bin/time -f '%M %e' -o "$work/time" "$bin" "$@" >"$work/out" 2>"$work/err" ||
    { echo "tarvix $*: failed" >&2; cat "$work/err" >&2; exit 1; }
  tail -n 1 "$work/time"
}

# Median peak RSS (KiB) and wall time (s) over the runs: "KIB SECONDS".
measure() {
  local rss=() wall=() kib secs
  for _ in $(seq "$runs"); do
    read -r kib secs < <(run_once "$@")
    rss+=("$kib")
    wall+=("$secs")
  done
  echo "$(printf '%s\n' "${rss[@]}" | median) $(printf '%s\n' "${wall[@]}" | median)"
}

list_figures() {
  local instances=10000
  mkdir -p "$work/home/.tarvix"
  printf 'default: bench\nprofiles:\n  bench: {}\n' >"$work/home/.tarvix/config.yaml"
  "$fake" --plaintext --instances "$instances" >"$work/fake.out" 2>"$work/fake.err" &
  fake_pid=$!
  for _ in $(seq 100); do
    grep -q '^export ' "$work/fake.out" 2>/dev/null && break
    sleep 0.1
  done
  grep -q '^export ' "$work/fake.out" || { echo "the fake cloud did not start" >&2; cat "$work/fake.err" >&2; exit 1; }
  eval "$(grep '^export ' "$work/fake.out")"
  local wire
  wire=$(sed -n 's/.* \([0-9]*\) bytes on the wire.*/\1/p' "$work/fake.out")

  local parent=project-e00a1b2c3d4e5f6a7b start_kib call_kib
  read -r start_kib _ < <(measure version)
  read -r call_kib _ < <(measure compute instance list --parent-id "$parent" --page-size 1 --format json)
  echo "Large lists: compute instance list --all, $instances instances in 100 pages," \
    "$(awk -v b="$wire" 'BEGIN {printf "%.2f MiB", b / 1048576}') on the wire; medians of $runs runs"
  awk -v s="$start_kib" -v c="$call_kib" \
    'BEGIN {printf "  start-up footprint (tarvix version) %.1f MiB; a call listing one instance %.1f MiB\n", s / 1024, c / 1024}'
  printf '  %-10s %9s %12s %9s %12s %9s %8s %11s\n' format "peak MiB" "above start" "x wire" "above call" "x wire" "wall s" "output MiB"
  local format kib secs
  for format in json yaml table \
    'jsonpath={range .items[*]}{.metadata.id}{"\t"}{.status.state}{"\n"}{end}'; do
    read -r kib secs < <(measure compute instance list --parent-id "$parent" --all --format "$format")
    awk -v f="${format%%=*}" -v k="$kib" -v s0="$start_kib" -v c0="$call_kib" -v w="$wire" -v t="$secs" \
      -v o="$(stat -c %s "$work/out")" 'BEGIN {
        printf "  %-10s %9.1f %12.1f %9.1f %12.1f %9.1f %8.2f %11.2f\n", f, k / 1024, (k - s0) / 1024,
          (k - s0) * 1024 / w, (k - c0) / 1024, (k - c0) * 1024 / w, t, o / 1048576 }'
  done
}

list_figures
