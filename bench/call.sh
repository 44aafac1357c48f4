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
#           (the code and buffers of any call, without the list), and the
#           cost of the run (see below)
#   ratios  what `compute instance list --all` of 10,000 instances in 100
#           pages costs against the same list in one response, in each output
#           format, for near-copies of one instance (sample, as lists serves)
#           and for instances that vary as real ones do (varied: random IDs,
#           names and labels, an ed25519 key in each cloud-init text;
#           varied-rsa: an RSA 4096 key; varied-random: 200-420 random bytes
#           in base64, so that each marked cloud-init text is 400-700 bytes
#           of its own length): the instructions of each run
#           (callgrind) and their ratio, and the peak memory of each above a
#           call that lists one instance against the wire size; the two
#           outputs must be the same bytes. TARVIX_BENCH_SETS="varied ..."
#           picks the lists, TARVIX_BENCH_RATIO_INSTANCES=N lists N instances.
#   traces  what gRPC's full trace (GRPC_TRACE=all GRPC_VERBOSITY=debug)
#           costs: `compute instance list --all` of 1,000 instances in 10
#           pages, plain and with the trace, without and with --debug (every
#           record and gRPC line then also on standard error): the
#           instructions of each run (callgrind), their ratio, the lines the
#           trace wrote to the log file, and the instructions of
#           `tarvix version`; TARVIX_BENCH_TRACE_INSTANCES=N lists N instead,
#           TARVIX_BENCH_TRACE_SET=varied varied instances (as in ratios)
#   scaling what each item of `compute instance list --all` costs as the list
#           grows: varied lists of 100, 1,000, 10,000 and 100,000 instances
#           (TARVIX_BENCH_SCALE="N ..." picks others) in pages of 100, in
#           JSON: the instructions of the run (perf, else callgrind), those
#           of the items added since the list before it divided by their
#           number (the marginal item), the same list in one response and
#           the ratio of the two (none where one response would pass
#           gRPC's largest message), and the peak memory of each above a call
#           listing one instance against the wire size
#   small   what every call pays: the instructions (callgrind) of a small
#           `compute instance create --file small.json --async` and of a
#           `compute instance get` that the fake answers NotFound; the create
#           also in the environment of bench/environment.sh (100 variables,
#           ten kept log files), where its goal is set
#   logs    `logging query` of 100,000 lines read in pages from the log fake
#           (tarvix_logfake) on loopback, in each output format: the median
#           peak memory, also above the start-up footprint, and the cost of
#           the run
# The cost of a run: the median CPU time (user and system), minor page faults
# and wall time, the output size, and the system calls of one run under
# `strace -c -f` when strace is installed (all of them, and the madvise and
# mprotect calls among them: the allocator gives memory back and takes it
# again with these).
#
#   bench/call.sh [section...]        (default: every section, in order)
#   TARVIX_BENCH_RUNS=N bench/call.sh lists    (runs per figure, default 5)
#
# Every run gets the caller's MIMALLOC_* variables, so that one build can be
# measured with other allocator settings (MIMALLOC_ALLOW_DECOMMIT=1 ...).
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
logfakebin=${TARVIX_LOGFAKE_BIN:-$root/build/src/testing/logfake/tarvix_logfake}
all_sections=(roots lists ratios scaling traces small logs)
sections=("$@")
[ ${#sections[@]} -gt 0 ] || sections=("${all_sections[@]}")
for exe in "$bin" "$fakebin" "$logfakebin"; do
  [ -x "$exe" ] || { echo "build first: $exe not found (targets tarvix, tarvix_fakecloud, tarvix_logfake)" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "valgrind is needed (Debian package 'valgrind')" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package 'time')" >&2; exit 1; }

work=$(mktemp -d)
fakepid=
logfakepid=
setfakepid=
cleanup() {
  local pid
  for pid in $fakepid $logfakepid $setfakepid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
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

# One run of tarvix with the environment words before "--" added to
# "${run_env[@]}" and the arguments after it: "KIB WALL CPU FAULTS", its peak
# RSS in KiB, wall and CPU (user and system) seconds and minor page faults.
# The output goes to $work/out. The CPU time is the shell's, in thousandths
# (/usr/bin/time gives hundredths), and holds the 3 ms or so that env and
# /usr/bin/time take themselves.
run_once() {
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  local TIMEFORMAT='%3U %3S'
  { time "${run_env[@]}" "${envs[@]}" /usr/bin/time -f '%M %e %R' -o "$work/time" "$bin" "$@" >"$work/out" \
    2>"$work/err"; } 2>"$work/cpu" || { echo "tarvix $*: failed" >&2; cat "$work/err" >&2; exit 1; }
  local kib wall faults
  read -r kib wall faults < <(tail -n 1 "$work/time")
  echo "$kib $wall $(awk '{printf "%.3f", $1 + $2}' "$work/cpu") $faults"
}

# Medians over the runs of run_once's figures: "KIB WALL CPU FAULTS".
measure() {
  local rss=() wall=() cpu=() faults=() kib secs used minflt
  for _ in $(seq "${TARVIX_BENCH_RUNS:-5}"); do
    read -r kib secs used minflt < <(run_once "$@")
    rss+=("$kib")
    wall+=("$secs")
    cpu+=("$used")
    faults+=("$minflt")
  done
  local figures=() values
  for values in "${rss[*]}" "${wall[*]}" "${cpu[*]}" "${faults[*]}"; do
    # shellcheck disable=SC2086  # one word per run
    figures+=("$(printf '%s\n' $values | median)")
  done
  echo "${figures[*]}"
}

# The system calls of one run as run_once takes it, under strace -c -f:
# "TOTAL MADVISE+MPROTECT", or "- -" without strace.
syscalls() {
  command -v strace >/dev/null || { echo "- -"; return; }
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  "${run_env[@]}" "${envs[@]}" strace -f -c -o "$work/strace" "$bin" "$@" >/dev/null 2>"$work/err" ||
    { echo "tarvix $* (strace): failed" >&2; cat "$work/err" >&2; exit 1; }
  awk '$1 ~ /^[0-9.]+$/ && NF >= 5 {
      if ($NF == "total") total = $4; else if ($NF == "madvise" || $NF == "mprotect") mem += $4
    } END {print total + 0, mem + 0}' "$work/strace"
}

strace_note() {
  if command -v strace >/dev/null; then
    echo "system calls of one run under strace -c -f"
  else
    echo "no system call counts: strace is not installed"
  fi
}

# The header and a row of a table of runs: the format, the section's own
# columns (text laid out by the caller), then the cost columns, from
# "KIB WALL CPU FAULTS" as measure gives them, "CALLS MEM" as syscalls gives
# them, and the size of the output in $work/out.
cost_header() {
  printf '  %-10s %s %7s %8s %7s %10s %7s %11s\n' format "$1" "cpu s" "min flt" calls "madv+mprot" "wall s" "output MiB"
}
cost_row() {
  printf '  %-10s %s' "$1" "$2"
  awk -v t="$4" -v c="$5" -v f="$6" -v n="$7" -v m="$8" -v o="$(stat -c %s "$work/out")" 'BEGIN {
    printf " %7.3f %8d %7s %10s %7.2f %11.2f\n", c, f, n, m, t, o / 1048576 }'
}

section_lists() {
  local wire
  wire=$(sed -n 's/.* \([0-9]*\) bytes on the wire.*/\1/p' "$work/fake.out")
  [ -n "$wire" ] || { echo "the fake cloud did not say the list's size: $(cat "$work/fake.out")" >&2; exit 1; }

  local list_env=(GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$work/ca.pem" ZORP_OVERRIDE_RESOLVERS="*=$address")
  local parent=project-e00a1b2c3d4e5f6a7b start_kib call_kib
  read -r start_kib _ < <(measure -- version)
  read -r call_kib _ < <(measure "${list_env[@]}" -- compute instance list --parent-id "$parent" --page-size 1 --format json)
  echo "Large lists: compute instance list --all, $list_instances instances in 100 pages," \
    "$(awk -v b="$wire" 'BEGIN {printf "%.2f MiB", b / 1048576}') on the wire; medians of ${TARVIX_BENCH_RUNS:-5} runs;" \
    "$(strace_note)"
  awk -v s="$start_kib" -v c="$call_kib" \
    'BEGIN {printf "  start-up footprint (tarvix version) %.1f MiB; a call listing one instance %.1f MiB\n", s / 1024, c / 1024}'
  cost_header "$(printf '%9s %12s %9s %12s %9s' "peak MiB" "above start" "x wire" "above call" "x wire")"
  local format figures calls
  for format in json yaml table \
    'jsonpath={range .items[*]}{.metadata.id}{"\t"}{.status.state}{"\n"}{end}'; do
    local args=(compute instance list --parent-id "$parent" --all --format "$format")
    calls=$(syscalls "${list_env[@]}" -- "${args[@]}")
    figures=$(measure "${list_env[@]}" -- "${args[@]}")
    # shellcheck disable=SC2086  # the figures are words
    cost_row "${format%%=*}" "$(awk -v k="${figures%% *}" -v s0="$start_kib" -v c0="$call_kib" -v w="$wire" \
      'BEGIN {printf "%9.1f %12.1f %9.2f %12.1f %9.2f", k / 1024, (k - s0) / 1024, (k - s0) * 1024 / w, (k - c0) / 1024,
        (k - c0) * 1024 / w}')" $figures $calls
  done
}

# A fake cloud of its own for section_ratios, serving the list named by $1
# (sample, varied, varied-rsa or varied-random) in pages of up to the whole list; its
# address lands in $set_address, its CA in $work/set-ca.pem and the list's
# wire size in $set_wire.
start_set_fake() {
  local args=()
  case $1 in
    sample) ;;
    varied) args=(--varied 1) ;;
    varied-rsa) args=(--varied 1 --ssh-keys rsa4096) ;;
    varied-random) args=(--varied 1 --ssh-keys random) ;;
    *) echo "unknown list $1 (known: sample varied varied-rsa varied-random)" >&2; exit 2 ;;
  esac
  "$fakebin" --ca-file "$work/set-ca.pem" --instances "$list_instances" --max-page "$list_instances" "${args[@]}" \
    >"$work/set-fake.out" 2>&1 &
  setfakepid=$!
  for _ in $(seq 200); do
    set_address=$(sed -n 's/^tarvix fake cloud listening on \([^ ]*\) .*/\1/p' "$work/set-fake.out")
    set_wire=$(sed -n 's/.* \([0-9]*\) bytes on the wire.*/\1/p' "$work/set-fake.out")
    [ -n "$set_address" ] && [ -n "$set_wire" ] && [ -s "$work/set-ca.pem" ] && return
    sleep 0.05
  done
  echo "the fake cloud did not start: $(cat "$work/set-fake.out")" >&2
  exit 1
}

stop_set_fake() {
  kill "$setfakepid" 2>/dev/null || true
  wait "$setfakepid" 2>/dev/null || true
  setfakepid=
}

# Instructions of one run of tarvix with the environment words before "--"
# added to "${run_env[@]}" and the arguments after it, under callgrind; its
# output goes to the file named first.
instructions() {
  local out=$1
  shift
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  "${run_env[@]}" "${envs[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" "$@" >"$out" \
    2>"$work/cg.err" || { echo "tarvix $* (callgrind): failed" >&2; grep -v '^==' "$work/cg.err" >&2; exit 1; }
  awk '/Collected :/ {print $NF}' "$work/cg.err"
}

# The peak RSS in KiB of one run, as instructions takes it (output dropped).
peak_kib() {
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  "${run_env[@]}" "${envs[@]}" /usr/bin/time -f '%M' -o "$work/time" "$bin" "$@" >/dev/null 2>"$work/err" ||
    { echo "tarvix $*: failed" >&2; cat "$work/err" >&2; exit 1; }
  tail -n 1 "$work/time"
}

section_ratios() {
  local parent=project-e00a1b2c3d4e5f6a7b sets saved=$list_instances
  read -r -a sets <<<"${TARVIX_BENCH_SETS:-sample varied varied-rsa varied-random}"
  list_instances=${TARVIX_BENCH_RATIO_INSTANCES:-$list_instances}
  echo "list --all ($list_instances instances in pages of 100) against one response of them: instructions (callgrind)" \
    "and peak memory above a call listing one instance, in multiples of the wire size (medians of" \
    "${TARVIX_BENCH_RUNS:-5} runs)"
  printf '  %-10s %-10s %11s %11s %7s %14s %14s\n' list format "one resp." "--all" ratio "peak one/wire" "peak all/wire"
  local set format
  for set in "${sets[@]}"; do
    start_set_fake "$set"
    local set_env=(GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$work/set-ca.pem" ZORP_OVERRIDE_RESOLVERS="*=$set_address")
    local call_kib
    call_kib=$(for _ in $(seq "${TARVIX_BENCH_RUNS:-5}"); do
      peak_kib "${set_env[@]}" -- compute instance list --parent-id "$parent" --page-size 1 --format json
    done | median)
    for format in json yaml table \
      'jsonpath={range .items[*]}{.metadata.id}{"\t"}{.status.state}{"\n"}{end}'; do
      local one_args=(compute instance list --parent-id "$parent" --page-size "$list_instances" --format "$format")
      local all_args=(compute instance list --parent-id "$parent" --all --format "$format")
      local one all one_kib all_kib
      one=$(instructions "$work/one.out" "${set_env[@]}" -- "${one_args[@]}")
      all=$(instructions "$work/all.out" "${set_env[@]}" -- "${all_args[@]}")
      cmp -s "$work/one.out" "$work/all.out" ||
        { echo "$set ${format%%=*}: list --all printed other bytes than one response" >&2; exit 1; }
      one_kib=$(for _ in $(seq "${TARVIX_BENCH_RUNS:-5}"); do peak_kib "${set_env[@]}" -- "${one_args[@]}"; done | median)
      all_kib=$(for _ in $(seq "${TARVIX_BENCH_RUNS:-5}"); do peak_kib "${set_env[@]}" -- "${all_args[@]}"; done | median)
      awk -v s="$set" -v f="${format%%=*}" -v a="$one" -v b="$all" -v ra="$one_kib" -v rb="$all_kib" -v c="$call_kib" \
        -v w="$set_wire" 'BEGIN {
          printf "  %-10s %-10s %10.1fM %10.1fM %6.2fx %13.2fx %13.2fx\n", s, f, a / 1e6, b / 1e6, b / a,
            (ra - c) * 1024 / w, (rb - c) * 1024 / w }'
    done
    stop_set_fake
  done
  list_instances=$saved
}

# The instructions of one run as instructions gives them, counted by perf
# where it can count them (a list of 100,000 items takes minutes under
# callgrind), else by callgrind.
counted_instructions() {
  if [ -z "${perf_ok:-}" ]; then
    perf_ok=no
    if command -v perf >/dev/null && perf stat -x, -e instructions:u true 2>&1 >/dev/null | grep -q '^[0-9]'; then
      perf_ok=yes
    fi
  fi
  [ "$perf_ok" = yes ] || { instructions "$@"; return; }
  local out=$1
  shift
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  "${run_env[@]}" "${envs[@]}" perf stat -x, -e instructions:u -o "$work/perf.out" "$bin" "$@" >"$out" \
    2>"$work/perf.err" || { echo "tarvix $* (perf): failed" >&2; cat "$work/perf.err" >&2; exit 1; }
  awk -F, '/instructions/ {print $1}' "$work/perf.out"
}

section_scaling() {
  local parent=project-e00a1b2c3d4e5f6a7b counts saved=$list_instances
  read -r -a counts <<<"${TARVIX_BENCH_SCALE:-100 1000 10000 100000}"
  echo "list --all of varied instances in pages of 100, as the list grows: instructions of the run, of one" \
    "more item (over the list before), of one response and their ratio; peak memory above a call listing" \
    "one instance, in multiples of the wire size (medians of ${TARVIX_BENCH_RUNS:-5} runs)"
  printf '  %9s %11s %13s %11s %7s %14s %14s\n' items "--all" "per item" "one resp." ratio "peak one/wire" \
    "peak all/wire"
  local n prev_n=0 prev_all=0
  for n in "${counts[@]}"; do
    list_instances=$n
    start_set_fake varied
    local set_env=(GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$work/set-ca.pem" ZORP_OVERRIDE_RESOLVERS="*=$set_address")
    local one_args=(compute instance list --parent-id "$parent" --page-size "$n" --format json)
    local all_args=(compute instance list --parent-id "$parent" --all --format json)
    local call_kib one all one_kib all_kib
    call_kib=$(for _ in $(seq "${TARVIX_BENCH_RUNS:-5}"); do
      peak_kib "${set_env[@]}" -- compute instance list --parent-id "$parent" --page-size 1 --format json
    done | median)
    all=$(counted_instructions "$work/all.out" "${set_env[@]}" -- "${all_args[@]}")
    all_kib=$(for _ in $(seq "${TARVIX_BENCH_RUNS:-5}"); do peak_kib "${set_env[@]}" -- "${all_args[@]}"; done | median)
    # One response larger than gRPC's largest message is refused: 0 below.
    one=0
    one_kib=$call_kib
    if [ "$set_wire" -le $((32 << 20)) ]; then
      one=$(counted_instructions "$work/one.out" "${set_env[@]}" -- "${one_args[@]}")
      cmp -s "$work/one.out" "$work/all.out" || { echo "$n: list --all printed other bytes than one response" >&2; exit 1; }
      one_kib=$(for _ in $(seq "${TARVIX_BENCH_RUNS:-5}"); do peak_kib "${set_env[@]}" -- "${one_args[@]}"; done | median)
    fi
    awk -v n="$n" -v pn="$prev_n" -v a="$all" -v pa="$prev_all" -v o="$one" -v ra="$one_kib" -v rb="$all_kib" \
      -v c="$call_kib" -v w="$set_wire" 'BEGIN {
        printf "  %9d %10.1fM %12.1fk %10.1fM %6.2fx %13.2fx %13.2fx\n", n, a / 1e6, (a - pa) / (n - pn) / 1e3,
          o / 1e6, (o > 0 ? a / o : 0), (ra - c) * 1024 / w, (rb - c) * 1024 / w }'
    prev_n=$n
    prev_all=$all
    stop_set_fake
  done
  list_instances=$saved
}

section_traces() {
  local parent=project-e00a1b2c3d4e5f6a7b count=${TARVIX_BENCH_TRACE_INSTANCES:-1000}
  local saved=$list_instances
  list_instances=$count
  start_set_fake "${TARVIX_BENCH_TRACE_SET:-sample}"
  list_instances=$saved
  local set_env=(GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$work/set-ca.pem" ZORP_OVERRIDE_RESOLVERS="*=$set_address")
  local trace_env=(GRPC_TRACE=all GRPC_VERBOSITY=debug)
  local version
  version=$(instructions "$work/version.out" -- version)
  echo "gRPC's full trace (${trace_env[*]}) of compute instance list --all, $count instances in" \
    "pages of 100: instructions (callgrind) of the run with the trace against the plain one"
  printf '  %-10s %11s %11s %7s %12s\n' run plain "full trace" ratio "trace lines"
  local debug plain traced lines
  for debug in "" --debug; do
    local args=(compute instance list --parent-id "$parent" --all --format json)
    [ -z "$debug" ] || args+=("$debug")
    rm -rf "$work/home/.tarvix/logs"
    plain=$(instructions "$work/plain.out" "${set_env[@]}" -- "${args[@]}")
    rm -rf "$work/home/.tarvix/logs"
    traced=$(instructions "$work/traced.out" "${set_env[@]}" "${trace_env[@]}" -- "${args[@]}")
    cmp -s "$work/plain.out" "$work/traced.out" ||
      { echo "the traced run printed other bytes than the plain one" >&2; exit 1; }
    # gRPC's lines in the run's log file: how many the trace wrote (it
    # varies a little from run to run with the timing of the calls).
    lines=$(cat "$work/home/.tarvix/logs"/*.log | grep -c ' grpc.source=' || true)
    awk -v d="${debug:-plain}" -v a="$plain" -v b="$traced" -v n="$lines" 'BEGIN {
      printf "  %-10s %10.1fM %10.1fM %6.2fx %12d\n", d, a / 1e6, b / 1e6, b / a, n }'
  done
  printf '  tarvix version: %s instructions\n' "$(millions "$version")"
  stop_set_fake
}

section_small() {
  local call_env=(GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$work/ca.pem" ZORP_OVERRIDE_RESOLVERS="*=$address")
  cat >"$work/small.json" <<'JSON'
{"metadata": {"name": "small-vm", "parent_id": "project-e00a1b2c3d4e5f6a7b"},
 "spec": {"resources": {"platform": "cpu-e2", "preset": "2vcpu-8gb"},
          "boot_disk": {"attach_mode": "READ_WRITE", "existing_disk": {"id": "computedisk-e00aaaaaaaaaaaaaaaa"}},
          "network_interfaces": [{"name": "eth0", "subnet_id": "vpcsubnet-e00aaaaaaaaaaaaaaaa", "ip_address": {}}]}}
JSON
  local create get loaded
  create=$(instructions "$work/small.out" "${call_env[@]}" -- compute instance create --file "$work/small.json" --async)
  get=$(callgrind "${run_env[@]}" "${call_env[@]}")
  # The same create (of an instance of another name) in a home of its own
  # with the goal environment's variables and kept log files; its profile is
  # the one above.
  # shellcheck source=bench/environment.sh
  source "$root/bench/environment.sh"
  local home=$work/goal-home
  bench_environment "$home"
  cp "$work/home/.tarvix/config.yaml" "$home/.tarvix/config.yaml"
  sed 's/"small-vm"/"small-vm-goal"/' "$work/small.json" >"$work/small-goal.json"
  loaded=$(env -i "${BENCH_ENV[@]}" TARVIX_IAM_TOKEN=bench-token "${call_env[@]}" valgrind --tool=callgrind \
    --callgrind-out-file=/dev/null "$bin" compute instance create --file "$work/small-goal.json" --async 2>"$work/cg.err" \
    >/dev/null </dev/null) || { echo "the create in the goal environment failed" >&2; grep -v '^==' "$work/cg.err" >&2; exit 1; }
  loaded=$(awk '/Collected :/ {print $NF}' "$work/cg.err")
  echo "what every call pays (callgrind instructions):"
  printf '  %-58s %9s\n' "compute instance create --file small.json --async" "$(millions "$create")"
  printf '  %-58s %9s\n' "the same in the goal environment (bench/environment.sh)" "$(millions "$loaded") (goal <= 37M)"
  printf '  %-58s %9s\n' "compute instance get of an instance that is not there" "$(millions "$get")"
}

# The log fake on loopback, its bucket "big" holding $log_lines lines; its
# address lands in $log_url.
log_lines=100000
start_logfake() {
  "$logfakebin" --lines "$log_lines" >"$work/logfake.out" 2>&1 &
  logfakepid=$!
  for _ in $(seq 100); do
    log_url=$(sed -n 's/^tarvix log fake listening on \([^;]*\);.*/\1/p' "$work/logfake.out")
    [ -n "$log_url" ] && return
    sleep 0.05
  done
  echo "the log fake did not start: $(cat "$work/logfake.out")" >&2
  exit 1
}

section_logs() {
  start_logfake
  local log_env=(TARVIX_LOGGING_ENDPOINT="$log_url" TZ=UTC)
  local start_kib
  read -r start_kib _ < <(measure -- version)
  echo "Large log queries: logging query of $log_lines lines in pages of 1,000; medians of ${TARVIX_BENCH_RUNS:-5} runs;" \
    "$(strace_note)"
  awk -v s="$start_kib" 'BEGIN {printf "  start-up footprint (tarvix version) %.1f MiB\n", s / 1024}'
  cost_header "$(printf '%9s %12s' "peak MiB" "above start")"
  local format figures calls
  for format in text json yaml table; do
    local args=(logging query --bucket big --limit "$log_lines" --since 2023-11-14T22:00:00Z --until 2023-11-15T22:00:00Z)
    [ "$format" = text ] || args+=(--format "$format")
    calls=$(syscalls "${log_env[@]}" -- "${args[@]}")
    figures=$(measure "${log_env[@]}" -- "${args[@]}")
    # Each format shows every line's message once.
    local shown
    shown=$(grep -c 'GET /api/v1/items/' "$work/out" || true)
    [ "$shown" = "$log_lines" ] || { echo "logging query ($format) showed $shown of $log_lines lines" >&2; exit 1; }
    # shellcheck disable=SC2086  # the figures are words
    cost_row "$format" "$(awk -v k="${figures%% *}" -v s0="$start_kib" \
      'BEGIN {printf "%9.1f %12.1f", k / 1024, (k - s0) / 1024}')" $figures $calls
  done
}

make_home
start_fake
for s in "${sections[@]}"; do
  declare -F "section_$s" >/dev/null || { echo "unknown section $s (known: ${all_sections[*]})" >&2; exit 2; }
  echo "== $s"
  "section_$s"
done
