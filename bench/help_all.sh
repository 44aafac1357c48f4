#!/usr/bin/env bash
# Help benchmark (not a test): the instructions that `--help` of every
# command executes (callgrind; the figure does not depend on the machine's
# load), for each way help is shown:
#   plain     standard output a pipe: the rendered Markdown written as it is
#   terminal  standard output a terminal of 100 columns (script(1)): the
#             same through the pager (TARVIX_PAGER=cat; the pager's own
#             instructions are not counted)
#   old       the classic template (TARVIX_OLD_HELP=1)
#   json      --help --format json
#   yaml      --help --format yaml
#   help      `tarvix help WORDS...` instead of --help, to a pipe
#   help-terminal  the same on a terminal of 100 columns
# Every run starts in the environment of bench/environment.sh: 100
# variables of 30 bytes and ten kept log files.
# Prints, per route, the distribution, how many helps cost more than the goal
# (14.0M instructions), the largest few and the maximum.
#   bench/help_all.sh [--route R]... [--largest N] [--top N] [--jobs N]
#     --route     a route above, or "all" (default: plain and terminal)
#     --largest   measure only the N commands whose help text is the longest
#                 (found by running each once without callgrind); default:
#                 every command, which takes about an hour on 3 cores
#     --commands  measure the commands listed in a file, one path a line
#                 ("compute instance get"), instead
#     --top       how many of the largest figures to print (default 10)
#     --jobs      parallel callgrind runs (default 3)
# The commands are those `tarvix docs commands-list` lists, the root too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TARVIX_BIN:-$root/build/tarvix}
routes=() largest=0 top=10 jobs=3 listed=
while [ $# -gt 0 ]; do
  case $1 in
    --route) routes+=("${2:?--route needs a name}"); shift 2 ;;
    --largest) largest=${2:?--largest needs a count}; shift 2 ;;
    --commands) listed=${2:?--commands needs a file}; shift 2 ;;
    --top) top=${2:?--top needs a count}; shift 2 ;;
    --jobs) jobs=${2:?--jobs needs a count}; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
[ ${#routes[@]} -gt 0 ] || routes=(plain terminal)
if [ "${routes[*]}" = all ]; then routes=(plain terminal old json yaml help help-terminal); fi
for r in "${routes[@]}"; do
  case $r in plain | terminal | old | json | yaml | help | help-terminal) ;; *) echo "unknown route: $r" >&2; exit 2 ;; esac
done
[ -x "$bin" ] || { echo "build first: $bin not found" >&2; exit 1; }
for tool in valgrind jq script; do
  command -v $tool >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
# shellcheck source=bench/environment.sh
source "$root/bench/environment.sh"
bench_environment "$work/home"
# The environment passes to the parallel runs one entry a line.
TARVIX_BENCH_ENV=$(printf '%s\n' "${BENCH_ENV[@]}")
export TARVIX_BENCH_BIN=$bin TARVIX_BENCH_ENV

# One command path a line ("" for the root).
env -i "${BENCH_ENV[@]}" "$bin" docs commands-list --format json |
  jq -r 'def walk(p): (p + [.name]) as $q | ($q[1:] | join(" ")), ((.subcommands // [])[] | walk($q)); walk([])' \
    >"$work/commands"

# run ROUTE WRAPPER WORDS...: runs the help of the command WORDS, through
# WRAPPER ("" or a valgrind command line), with its output where it goes.
run_help() {
  local route=$1 wrapper=$2; shift 2
  local -a args=("$@" --help)
  local -a env
  mapfile -t env <<<"$TARVIX_BENCH_ENV"
  case $route in
    old) env+=(TARVIX_OLD_HELP=1) ;;
    json | yaml) args+=(--format "$route") ;;
    help | help-terminal) args=(help "$@") ;;
  esac
  if [ "$route" = terminal ] || [ "$route" = help-terminal ]; then
    local line
    line=$(printf '%q ' env -i "${env[@]}" TARVIX_PAGER=cat $wrapper "$TARVIX_BENCH_BIN" "${args[@]}")
    script -qec "stty cols 100 rows 40; $line" /dev/null
  else
    env -i "${env[@]}" $wrapper "$TARVIX_BENCH_BIN" "${args[@]}"
  fi
}
export -f run_help

# Prints "<instructions> <route> <path>" for one command.
measure_one() {
  local route=$1 path=$2 log
  log=$(mktemp)
  # shellcheck disable=SC2086
  run_help "$route" "valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file=$log" $path \
    </dev/null >/dev/null 2>&1 || true
  local n
  n=$(awk '/Collected :/ {print $NF}' "$log")
  rm -f "$log"
  echo "${n:--1} $route ${path:-(root)}"
}
export -f measure_one

# Prints "<bytes>\t<path>": the length of one command's help.
size_one() {
  # shellcheck disable=SC2086
  printf '%d\t%s\n' "$(run_help "$1" "" $2 </dev/null 2>/dev/null | wc -c)" "$2"
}
export -f size_one

# The commands to measure for a route: all, or the longest helps.
select_commands() {
  local route=$1
  if [ -n "$listed" ]; then
    cat "$listed"
    return
  fi
  if [ "$largest" -le 0 ]; then
    cat "$work/commands"
    return
  fi
  # Every stage reads its input to the end: one that stopped early (head)
  # would fail the sort before it under pipefail and end the run silently.
  tr '\n' '\0' <"$work/commands" | xargs -0 -P "$jobs" -I{} bash -c 'size_one "$1" "$2"' _ "$route" {} |
    sort -t$'\t' -k1,1nr | awk -v n="$largest" 'NR <= n' | cut -f2-
}

millions() { awk '{printf "%7.2fM", $1 / 1e6}'; }
# What no help may cost, on any route.
goal=14000000

echo "$bin: $(wc -l <"$work/commands") commands, $BENCH_VARIABLES environment variables, $BENCH_LOG_FILES kept log files"
for route in "${routes[@]}"; do
  select_commands "$route" >"$work/selected"
  tr '\n' '\0' <"$work/selected" |
    xargs -0 -P "$jobs" -I{} bash -c 'measure_one "$1" "$2"' _ "$route" {} >"$work/figures.$route"
  sort -n -k1,1 "$work/figures.$route" >"$work/sorted"
  failed=$(awk '$1 < 0' "$work/sorted" | wc -l)
  awk '$1 >= 0' "$work/sorted" >"$work/ok"
  count=$(wc -l <"$work/ok")
  echo
  echo "route $route: $count commands measured$([ "$failed" -eq 0 ] || echo ", $failed failed")"
  [ "$count" -gt 0 ] || continue
  pct() { awk -v p="$1" -v n="$count" 'NR == (int(n * p / 100) > 0 ? int(n * p / 100) : 1) {print $1}' "$work/ok"; }
  printf '  median %s   p90 %s   p99 %s   max %s   over %s: %d\n' \
    "$(pct 50 | millions)" "$(pct 90 | millions)" "$(pct 99 | millions)" "$(tail -n 1 "$work/ok" | cut -d' ' -f1 | millions)" \
    "$(echo "$goal" | millions | tr -d ' ')" "$(awk -v g="$goal" '$1 > g' "$work/ok" | wc -l)"
  echo "  largest:"
  tail -n "$top" "$work/ok" | sort -rn -k1,1 | while read -r n _ path; do
    printf '  %s  %s\n' "$(echo "$n" | millions)" "$path"
  done
done
