#!/usr/bin/env bash
# Held secrets benchmark (not a test): what holding secrets and searching
# texts for them cost, from held_secrets_perftest (its cases: request, flags,
# search, stderr, runs, lines, escapes, blanks, readings, pages, words, ellipses;
# default all; see there).
# search runs over log-like text, stderr over text like the CLI's own stderr
# with --debug and the transport's trace on (log records, trace lines of long
# identifiers and source paths, error reports) with 1 and 10 held values, and
# 10 of which 9 are passphrases (whose blanks the search reads loosely too);
# runs reads one label of base64 of 0.5 to 8 MiB in a request's log record;
# lines hides the stderr text line by line; escapes reads texts dense in
# escapes; blanks reads texts with runs of blanks and YAML's folded lines
# with a passphrase held; readings forces each way the search can read a text (wide,
# compared, every byte, and wide with the groups of base64 asked for
# and each read), on each shape (bench/README.md keeps what each way saves,
# and what each part of them does); pages holds a listing's marked values page after page, what page k
# costs to hold; words holds 10,000 values of short words joined by each
# shape of white space and by "-", and searches texts dense in no-break
# spaces, YAML-fold-like lines and short words between line breaks with
# those of single blanks held; ellipses searches labels of words each ending
# in an ellipsis with long values held, and lines ending in "...".
# bench/held_secrets_cli.sh measures the same through the CLI. Prints
# the program's time and peak memory per case, then the instructions of each
# case's measured work under callgrind (--toggle-collect), by name, and per
# byte (or value, or flag).
#
#   bench/held_secrets.sh [case...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TARVIX_HELD_SECRETS_PERFTEST:-$root/build/src/base/secrets/held_secrets_perftest}
[ -x "$bin" ] || { echo "build first: $bin not found (target held_secrets_perftest)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is needed (Debian package 'valgrind')" >&2; exit 1; }

echo "== time and peak"
cases=$(mktemp)
trap 'rm -f "$cases"' EXIT
"$bin" "$@" | tee "$cases"
echo "== instructions (callgrind), per case in the order above"
# Each case's line ends with what its figures are per ("[per N byte]").
valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='*measuredWork*' "$bin" "$@" 2>&1 >/dev/null |
  awk '/Collected :/ && $NF > 0 {print $NF}' |
  paste <(grep -a '\[per [0-9]* [a-z]*\]$' "$cases" | sed 's/^ *//; s/  .*\[per / [per /') - |
  awk -F'\t' '{
    name = $1; per = name; unit = name
    sub(/ \[per .*/, "", name); sub(/.*\[per /, "", per); sub(/ .*/, "", per); sub(/.*\[per [0-9]* /, "", unit); sub(/\]/, "", unit)
    printf "  %-44s %9.1fM %9.1f instr/%s\n", name, $2 / 1e6, $2 / per, unit }'
