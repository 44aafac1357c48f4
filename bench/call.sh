#!/usr/bin/env bash
# Call benchmark (not a test): what whole runs of tarvix cost when they reach
# the API, against the fake cloud on loopback. Each section prints its own
# figures:
#   roots   instructions (callgrind) of one `compute instance get` over TLS,
#           with the system trust store against a roots file of one
#           certificate, and the ratio of the two (also: the system bundle
#           named as the roots file, as some environments set it)
#   lists   `compute instance list --all` of 10,000 instances served in 100
#           pages, in each output format: the median peak memory above the
#           start-up footprint (peak RSS of `tarvix version`) against the
#           list's wire size, the same above a call that lists one instance
#           (the code and buffers of any call, without the list), the median
#           wall time and the output size
#
#   bench/call.sh [section...]        (default: every section, in order)
#   TARVIX_BENCH_RUNS=N bench/call.sh lists    (runs per figure, default 5)
#
# A section is a function section_NAME below, listed in all_sections; each
# has the fake cloud ($address, its CA in $work/ca.pem), a home with a
# profile ($work/home) and the environment of a run ("${run_env[@]}").
#
# The system-store case runs tarvix in a mount namespace of its own
# (unshare -m, so root or a user namespace is needed) where /etc/ssl/certs is
# a copy of the machine's with the fake's CA added to the bundle and hashed
# in; the machine's store is never touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TARVIX_BIN:-$root/build/tarvix}
fakebin=${TARVIX_FAKECLOUD_BIN:-$root/build/src/testing/fakecloud/tarvix_fakecloud}
all_sections=(roots lists)
sections=("$@")
[ ${#sections[@]} -gt 0 ] || sections=("${all_sections[@]}")
for exe in "$bin" "$fakebin"; do
  [ -x "$exe" ] || { echo "build first: $exe not found (targets tarvix, tarvix_fakecloud)" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "valgrind is needed (Debian package 'valgrind')" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package 'time')" >&2; exit 1; }

work=$(mktemp -d)
fakepid=
cleanup() {
  if [ -n "$fakepid" ]; then kill "$fakepid" 2>/dev/null || true; wait "$fakepid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The fake cloud over TLS, its instance listing holding $list_instances
# instances; its CA certificate lands in $work/ca.pem and its address in
# $address.
list_instances=10000
start_fake() {
  "$fakebin" --ca-file "$work/ca.pem" --instances "$list_instances" >"$work/fake.out" 2>&1 &
  fakepid=$!
  for _ in $(seq 100); do
    address=$(sed -n 's/^tarvix fake cloud listening on \([^ ]*\) .*/\1/p' "$work/fake.out")
    [ -n "$address" ] && [ -s "$work/ca.pem" ] && return
    sleep 0.05
  done
  echo "the fake cloud did not start: $(cat "$work/fake.out")" >&2
  exit 1
}

# A home with a profile, and the environment every run gets: the API sent to
# the fake, a token, and nothing of the caller's TLS settings.
make_home() {
  mkdir -p "$work/home/.tarvix"
  printf 'default: dev\nprofiles:\n  dev:\n    parent-id: project-e00bench\n' >"$work/home/.tarvix/config.yaml"
}
run_env=(env -u GRPC_DEFAULT_SSL_ROOTS_FILE_PATH -u SSL_CERT_FILE -u SSL_CERT_DIR HOME="$work/home"
  TARVIX_CLI_TEST=1 TARVIX_IAM_TOKEN=bench-token)

# Instructions of one run of tarvix "$@" under callgrind; the run's
# environment comes before it ("${run_env[@]}" and more).
callgrind() {
  "$@" valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" compute instance get --id bench-missing \
    2>"$work/cg.err" >/dev/null || true
  local n
  n=$(awk '/Collected :/ {print $NF}' "$work/cg.err")
  # A run that never reached the fake measures the wrong thing.
  if [ -z "$n" ] || ! grep -q "bench-missing not found" "$work/cg.err"; then
    echo "the call did not reach the fake:" >&2
    grep -v '^==' "$work/cg.err" >&2 || true
    exit 1
  fi
  echo "$n"
}

millions() { awk -v n="$1" 'BEGIN {printf "%.1fM", n / 1e6}'; }

section_roots() {
  # The machine's store with the fake's CA added, both to the bundle and as a
  # hashed file, mounted over /etc/ssl/certs for the system-store run only.
  local certs=$work/certs
  cp -a /etc/ssl/certs "$certs"
  cat "$work/ca.pem" >>"$certs/ca-certificates.crt"
  cp "$work/ca.pem" "$certs/tarvix-bench-ca.pem"
  openssl rehash "$certs" >/dev/null 2>&1
  local count
  count=$(grep -c 'BEGIN CERTIFICATE' "$certs/ca-certificates.crt")
  local one bundle system
  one=$(callgrind "${run_env[@]}" GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$work/ca.pem" ZORP_OVERRIDE_RESOLVERS="*=$address")
  bundle=$(callgrind "${run_env[@]}" GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$certs/ca-certificates.crt" \
    ZORP_OVERRIDE_RESOLVERS="*=$address")
  system=$(callgrind unshare -m sh -c 'mount --bind "$0" /etc/ssl/certs && exec "$@"' "$certs" \
    "${run_env[@]}" ZORP_OVERRIDE_RESOLVERS="*=$address")
  echo "compute instance get over TLS, one call (callgrind instructions):"
  printf '  %-44s %9s\n' "roots file of one certificate" "$(millions "$one")"
  printf '  %-44s %9s\n' "roots file of the system bundle" "$(millions "$bundle")"
  printf '  %-44s %9s\n' "system trust store ($count certificates)" "$(millions "$system")"
  awk -v a="$system" -v b="$one" 'BEGIN {printf "  system store / one root: %.2fx\n", a / b}'
}

median() { sort -n | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

# Peak RSS in KiB and wall seconds of one run, "KIB SECONDS"; the output
# goes to $work/out.
run_once() {
  "${run_env[@]}" GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$work/ca.pem" ZORP_OVERRIDE_RESOLVERS="*=$address" \
    /usr/bin/time -f '%M %e' -o "$work/time" "$bin" "$@" >"$work/out" 2>"$work/err" ||
    { echo "tarvix $*: failed" >&2; cat "$work/err" >&2; exit 1; }
  tail -n 1 "$work/time"
}

# Median peak RSS (KiB) and wall time (s) over the runs: "KIB SECONDS".
measure() {
  local rss=() wall=() kib secs
  for _ in $(seq "${TARVIX_BENCH_RUNS:-5}"); do
    read -r kib secs < <(run_once "$@")
    rss+=("$kib")
    wall+=("$secs")
  done
  echo "$(printf '%s\n' "${rss[@]}" | median) $(printf '%s\n' "${wall[@]}" | median)"
}

section_lists() {
  local wire
  wire=$(sed -n 's/.* \([0-9]*\) bytes on the wire.*/\1/p' "$work/fake.out")
  [ -n "$wire" ] || { echo "the fake cloud did not say the list's size: $(cat "$work/fake.out")" >&2; exit 1; }

  local parent=project-e00a1b2c3d4e5f6a7b start_kib call_kib
  read -r start_kib _ < <(measure version)
  read -r call_kib _ < <(measure compute instance list --parent-id "$parent" --page-size 1 --format json)
  echo "Large lists: compute instance list --all, $list_instances instances in 100 pages," \
    "$(awk -v b="$wire" 'BEGIN {printf "%.2f MiB", b / 1048576}') on the wire; medians of ${TARVIX_BENCH_RUNS:-5} runs"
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

make_home
start_fake
for s in "${sections[@]}"; do
  declare -F "section_$s" >/dev/null || { echo "unknown section $s (known: ${all_sections[*]})" >&2; exit 2; }
  echo "== $s"
  "section_$s"
done
