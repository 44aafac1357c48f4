#!/usr/bin/env bash
# Child-output relay benchmark (not a test): what relaying 48 MiB of a
# child's output costs by the length of its lines (80 B to 1 MiB), in reads of
# 4 KiB, asked whether it holds lines and ticked after each read as the loops
# of `update` and `ai ... ssh` do, through the gate of standard error with one
# value held (line_relay_perftest). Prints the CPU time per line length, then
# the instructions of each under callgrind (--toggle-collect), in the same
# order. The cost is linear in the bytes when each line length costs the same.
#
#   bench/line_relay.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TARVIX_LINE_RELAY_PERFTEST:-$root/build/src/base/io/line_relay_perftest}
[ -x "$bin" ] || { echo "build first: $bin not found (target line_relay_perftest)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is needed (Debian package 'valgrind')" >&2; exit 1; }

lines=(80 1024 16384 65536 1048576)
echo "== CPU time"
"$bin" "${lines[@]}"
echo "== instructions (callgrind), per byte relayed"
for line in "${lines[@]}"; do
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='*measuredWork*' "$bin" "$line" 2>&1 >/dev/null |
    awk -v line="$line" '/Collected :/ && $NF > 0 {printf "%-12s %9.1fM %6.2f a byte\n", line, $NF / 1e6, $NF / (48 * 1048576)}'
done
