#!/usr/bin/env bash
# Start-up benchmark (not a test): for `tarvix version`, `tarvix --help`,
# `tarvix compute instance get --help`, `tarvix mk8s node-group create --help`
# and `tarvix billing v1alpha1 calculator estimate --help`, the instructions one run executes
# (perf stat where the machine counts them, else callgrind) and the median
# wall time and peak memory over repeated runs. bench/help_all.sh measures
# the help of every command. Then, in callgrind instructions, `tarvix version`
# and the largest help in an empty environment and in one of 100 variables
# with ten kept log files (bench/environment.sh), beside what each may cost
# there: start-up must not grow with either.
#   bench/startup.sh [runs]                  (default 30)
#   bench/startup.sh --schema-files N [runs]
#     also builds, in a scratch copy of the tree ($TARVIX_BENCH_DIR, by
#     default /tmp/tarvix-bench-schema), a tarvix with N more
#     generated schema files (each a resource with its messages, an enum
#     and a service) and compares the instructions of `tarvix version`:
#     start-up must not grow with the schema. Takes minutes; CI never
#     runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TARVIX_BIN:-$root/build/tarvix}
synthetic=0
if [ "${1:-}" = "--schema-files" ]; then
  synthetic=${2:?--schema-files needs a count}
  shift 2
fi
runs=${1:-30}
[ -x "$bin" ] || { echo "build first: $bin not found" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package 'time')" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

# Instructions of one run of "$bin" "$@" in user space, or "-".
instructions() {
  local exe=$1; shift
  local n
  if command -v perf >/dev/null; then
    n=$(HOME=$home TARVIX_CLI_TEST=1 perf stat -x, -e instructions:u "$exe" "$@" 2>&1 >/dev/null |
      awk -F, '$3 ~ /^instructions/ && $1 ~ /^[0-9]+$/ {print $1}')
    if [ -n "$n" ]; then echo "$n perf"; return; fi
  fi
  if command -v valgrind >/dev/null; then
    n=$(HOME=$home TARVIX_CLI_TEST=1 valgrind --tool=callgrind --callgrind-out-file=/dev/null "$exe" "$@" 2>&1 >/dev/null |
      awk '/Collected :/ {print $NF}')
    if [ -n "$n" ]; then echo "$n callgrind"; return; fi
  fi
  echo "- none: install valgrind"
}

millions() { awk -v n="$1" 'BEGIN {if (n == "-") print "-"; else printf "%.2fM", n / 1e6}'; }
millions3() { awk -v n="$1" 'BEGIN {if (n == "-") print "-"; else printf "%.3fM", n / 1e6}'; }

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
  local wall mem count tool
  wall=$(printf '%s\n' "${walls[@]}" | median)
  mem=$(printf '%s\n' "${rss[@]}" | median)
  read -r count tool < <(instructions "$bin" "$@")
  printf '%-36s %8s instructions (%s)   median wall %7.2f ms   median peak RSS %5.1f MiB   (%d runs)\n' \
    "$label" "$(millions "$count")" "$tool" "$wall" "$(awk -v k="$mem" 'BEGIN {print k / 1024}')" "$runs"
}

echo "$bin: $(ldd "$bin" | grep -c '=>') shared libraries, $(stat -c %s "$bin" | awk '{printf "%.1f MB", $1 / 1e6}')"
measure "tarvix version" version
measure "tarvix --help" --help
measure "tarvix compute instance get --help" compute instance get --help
measure "tarvix mk8s node-group create --help" mk8s node-group create --help
# The largest generated command: six compute requests flattened into one,
# its flags, exclusion lists and schema texts made when it is reached.
measure "tarvix billing ... estimate --help" billing v1alpha1 calculator estimate --help

# shellcheck source=bench/environment.sh
source "$root/bench/environment.sh"
# Callgrind instructions of one run of "$bin" "$@" in BENCH_ENV, or "-".
instructions_in_env() {
  command -v valgrind >/dev/null || { echo "-"; return; }
  local n
  n=$(env -i "${BENCH_ENV[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" "$@" 2>&1 >/dev/null </dev/null |
    awk '/Collected :/ {print $NF}')
  echo "${n:--}"
}
# What each may cost in the environment of the variables and log files:
# start-up must not grow, and no help may pass the goal of every help
# (bench/help_all.sh).
declare -A goal=([version]=2935000 ["billing v1alpha1 calculator estimate --help"]=14000000)
echo
printf '%-52s %12s %20s %10s\n' "callgrind instructions" "empty env" "$BENCH_VARIABLES vars, $BENCH_LOG_FILES logs" "goal"
for cmd in "version" "billing v1alpha1 calculator estimate --help"; do
  empty_home=$(mktemp -d "$home/empty.XXXXXX")
  bench_empty_environment "$empty_home"
  # shellcheck disable=SC2086
  empty=$(instructions_in_env $cmd)
  loaded_home=$(mktemp -d "$home/loaded.XXXXXX")
  bench_environment "$loaded_home"
  # shellcheck disable=SC2086
  loaded=$(instructions_in_env $cmd)
  printf '%-52s %12s %20s %10s\n' "tarvix $cmd" "$(millions3 "$empty")" "$(millions3 "$loaded")" \
    "$(millions3 "${goal[$cmd]}")"
done

[ "$synthetic" -gt 0 ] || exit 0

# N schema files of the shape of a resource's pair of files, in one package
# of their own, so that nothing in the tree names them.
write_schema() {
  local dir=$1 count=$2 i
  mkdir -p "$dir"
  for i in $(seq -w 1 "$count"); do
    cat >"$dir/thing$i.proto" <<EOF
syntax = "proto3";

// Generated by bench/startup.sh: a resource and its service.
package tarvix.benchschema.v1;

import "buf/validate/validate.proto";
import "tarvix/annotations.proto";
import "tarvix/common/v1/metadata.proto";
import "tarvix/common/v1/operation.proto";

// Thing $i.
message Thing$i {
  common.v1.ResourceMetadata metadata = 1 [(buf.validate.field).required = true];
  Thing${i}Spec spec = 2 [(buf.validate.field).required = true];
  Thing${i}Status status = 3 [(tarvix.field_behavior) = OUTPUT_ONLY];
}

message Thing${i}Spec {
  // What it is for.
  string description = 1;
  int64 size_bytes = 2 [(buf.validate.field).int64.gt = 0];
  repeated string tags = 3;
  map<string, string> attributes = 4;
  Mode mode = 5;
  oneof source {
    string image_id = 6;
    string snapshot_id = 7;
  }

  enum Mode {
    MODE_UNSPECIFIED = 0;
    FAST = 1;
    SAFE = 2;
  }
}

message Thing${i}Status {
  enum State {
    STATE_UNSPECIFIED = 0;
    CREATING = 1;
    READY = 2;
    DELETING = 3;
  }
  State state = 1;
  bool reconciling = 2;
}

message GetThing${i}Request {
  string id = 1 [(buf.validate.field).required = true];
}

message ListThing${i}Request {
  string parent_id = 1 [(buf.validate.field).required = true];
  int64 page_size = 2;
  string page_token = 3;
}

message ListThing${i}Response {
  repeated Thing$i items = 1;
  string next_page_token = 2;
}

message CreateThing${i}Request {
  common.v1.ResourceMetadata metadata = 1 [(buf.validate.field).required = true];
  Thing${i}Spec spec = 2 [(buf.validate.field).required = true];
}

service Thing${i}Service {
  option (tarvix.api_service_name) = "benchschema";

  rpc Get(GetThing${i}Request) returns (Thing$i);
  rpc List(ListThing${i}Request) returns (ListThing${i}Response);
  rpc Create(CreateThing${i}Request) returns (common.v1.Operation);
}
EOF
  done
}

# A copy of the tree with its own build/ beside it, laid out like this one so
# that the compiler cache serves what the two share.
scratch=${TARVIX_BENCH_DIR:-${TMPDIR:-/tmp}/tarvix-bench-schema}
files_now=$(find "$root/public-proto" -name '*.proto' | wc -l)
echo
echo "building tarvix twice in $scratch, with the schema as it is and with $synthetic more files (minutes)..."
# The tree as it is, working changes included; tar keeps the files' times,
# so the second run of the benchmark rebuilds only what changed.
mkdir -p "$scratch"
find "$scratch" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} +
git -C "$root" ls-files -z -c -o --exclude-standard |
  (cd "$root" && tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -C "$scratch" -xf -
build_scratch() {
  bash "$scratch/scripts/build.sh" tarvix >"$scratch/build.log" 2>&1 ||
    { echo "build failed, see $scratch/build.log" >&2; exit 1; }
}
build_scratch
read -r base tool < <(instructions "$scratch/build/tarvix" version)
write_schema "$scratch/public-proto/tarvix/benchschema/v1" "$synthetic"
build_scratch
read -r more _ < <(instructions "$scratch/build/tarvix" version)
printf '\n%-36s %8s instructions with %d schema files (%s)\n' "tarvix version" "$(millions "$base")" "$files_now" "$tool"
printf '%-36s %8s instructions with %d schema files\n' "tarvix version" "$(millions "$more")" "$((files_now + synthetic))"
awk -v a="$base" -v b="$more" 'BEGIN {if (a + 0 > 0) printf "difference: %+.2f%%\n", (b - a) * 100 / a}'
