#!/usr/bin/env bash
# Held secrets benchmark (not a test): what holding secrets and searching
# texts for them cost, from held_secrets_perftest (its cases: request, flags,
# search, stderr, runs; default all). runs reads one label of base64 of 0.5
# to 8 MiB in a request's log record. bench/held_secrets_cli.sh measures the
# same through the CLI. search runs over log-like text, stderr over
# text like the CLI's own stderr with --debug and the transport's trace on
# (log records, trace lines of long identifiers and source paths, error
# reports) with 1 and 10 held values. Prints the program's time and peak
# memory per case, then the instructions of each case's measured work under
# callgrind (--toggle-collect), in the same order.
#
#   bench/held_secrets.sh [case...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TARVIX_HELD_SECRETS_PERFTEST:-$root/build/src/base/secrets/held_secrets_perftest}
[ -x "$bin" ] || { echo "build first: $bin not found (target held_secrets_perftest)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is needed (Debian package 'valgrind')" >&2; exit 1; }

echo "== time and peak"
"$bin" "$@"
echo "== instructions (callgrind), per case in the order above"
valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='*measuredWork*' "$bin" "$@" 2>&1 >/dev/null |
  awk '/Collected :/ && $NF > 0 {printf "  %.1fM\n", $NF / 1e6}'
