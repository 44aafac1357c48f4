#!/usr/bin/env bash
# scripts/fuzz.sh [seconds-per-target] [target...]
#
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ and runs each target (default:
# every one) for the time given (default 600 seconds), up to TARVIX_FUZZ_JOBS
# targets at once (default 4, one core each; TARVIX_FUZZ_BUILD_JOBS compile
# jobs, by default as many). Then prints per target the executions, the
# coverage and the findings; the inputs of findings are written to
# build-fuzz/findings/<target>/, the logs to build-fuzz/logs/.
# A target starts again after a finding, so one run reports what it meets;
# the script exits with 1 when any target had one. CI runs every target for
# a few seconds (.ci/run).
# New corpus inputs collect in build-fuzz/corpus/<target>/; the committed
# seeds (testdata/fuzz/<target>/ beside each target) are only read. Add an
# input that found something to the seeds once it is fixed: CI replays them
# (ctest -R fuzz_replay).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVIX_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${TARVIX_FUZZ_JOBS:-4}
seconds=600
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi

# The sanitizers' runtimes come with libclang-rt, their symbolizer with
# llvm: reports name functions and lines.
bash "$root/scripts/install-deps.sh" clang-14 libfuzzer-14-dev libclang-rt-14-dev llvm-14
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer

# The compiler cache as scripts/build.sh sets it up: the libraries load a
# precompiled header, which ccache takes only with these settings.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
export CCACHE_DEPEND=${CCACHE_DEPEND:-true}
# TARVIX_WERROR=ON|OFF overrides whether warnings are errors, as for
# scripts/build.sh (clang's stay warnings unless asked).
werror=()
if [ -n "${TARVIX_WERROR:-}" ]; then werror=(-DTARVIX_WERROR="$TARVIX_WERROR"); fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTARVIX_FUZZ=ON "${werror[@]}" >/dev/null
elif [ ${#werror[@]} -gt 0 ]; then
  cmake "${werror[@]}" "$build" >/dev/null
fi
# Programs the build runs (the schema indexer) are instrumented too; what
# they leave allocated at exit is no finding.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j "${TARVIX_FUZZ_BUILD_JOBS:-$jobs}" --target tarvix_fuzz_targets

declare -A corpus_of dict_of
all=()
while IFS=$'\t' read -r name corpus dict; do
  all+=("$name")
  corpus_of[$name]=$corpus
  dict_of[$name]=$dict
done <"$build/fuzz/targets.tsv"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
for t in "${targets[@]}"; do
  if [ -z "${corpus_of[$t]+x}" ]; then
    echo "unknown fuzz target: $t (targets: ${all[*]})" >&2
    exit 2
  fi
done

export ASAN_OPTIONS=external_symbolizer_path=$symbolizer
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:external_symbolizer_path=$symbolizer
# One fuzzing process at a time until the time is up: the engine stops at a
# finding, so after one it starts again on the grown corpus (at most 50
# times; a finding that comes back at once would otherwise fill the time).
# The engine's fork mode would keep going by itself, but its jobs find far
# less in the same time. Every end of the engine before its time is up is
# a finding (a crash, a leak, a timeout, running out of memory, or an
# engine that does not start); logs/<target>.findings counts them.
run_target() {
  local t=$1
  local args=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/findings/$t/" -print_final_stats=1)
  [ -z "${dict_of[$t]}" ] || args+=(-dict="${dict_of[$t]}")
  mkdir -p "$build/corpus/$t" "$build/findings/$t" "$build/logs"
  : >"$build/logs/$t.log"
  local deadline=$((SECONDS + seconds)) starts=0 findings=0
  local left
  while [ $starts -lt 50 ]; do
    left=$((deadline - SECONDS))
    [ $left -gt 0 ] || break
    starts=$((starts + 1))
    if (cd "$build/corpus/$t" && "$build/fuzz/${t}_fuzz" "${args[@]}" -max_total_time=$left \
      "$build/corpus/$t" "${corpus_of[$t]}") >>"$build/logs/$t.log" 2>&1; then
      break
    fi
    findings=$((findings + 1))
  done
  echo "$findings" >"$build/logs/$t.findings"
}

echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at a time"
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
wait || true

found=()
printf '%-20s %12s %8s %9s  %s\n' target executions coverage findings "distinct reports"
for t in "${targets[@]}"; do
  log=$build/logs/$t.log
  # Each process ends with its count of executions; the coverage is the
  # last progress line's "cov:".
  execs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' "$log" | awk '{n += $1} END {print n + 0}')
  cov=$(grep -oE ' cov: [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+' || true)
  findings=$(cat "$build/logs/$t.findings" 2>/dev/null || echo "?")
  [ "$findings" = 0 ] || found+=("$t")
  # A finding's report ends in one SUMMARY line naming the fault and where.
  reports=$(grep -E '^SUMMARY: ' "$log" | sort -u | wc -l || true)
  printf '%-20s %12s %8s %9s  %s\n' "$t" "$execs" "${cov:-?}" "$findings" "$reports"
done
echo "findings: $build/findings/, logs: $build/logs/"
if [ ${#found[@]} -gt 0 ]; then
  echo "fuzz targets with findings: ${found[*]}" >&2
  # The first report of each, for a log that is all one has (CI).
  for t in "${found[@]}"; do
    log=$build/logs/$t.log
    first=$(grep -n -m 1 -E 'ERROR|runtime error|fuzz check failed' "$log" | cut -d: -f1 || true)
    echo "--- $log, from line ${first:-1}:" >&2
    sed -n "${first:-1},+60p" "$log" >&2
  done
  exit 1
fi
