# Sourced by the benchmarks: the environment a run is measured in, as a CI
# runner or a long shell session gives it. Start-up work that grows with the
# environment or with the CLI's kept log files shows in the figures.
#   bench_environment HOME   fills BENCH_ENV with HOME, PATH, TARVIX_CLI_TEST
#                            and 100 variables of 30 bytes each, and puts
#                            ten kept log files in HOME's log folder
#   bench_empty_environment HOME   the same without the 100 variables and
#                            the log files
# A run then goes through: env -i "${BENCH_ENV[@]}" tarvix ...
BENCH_VARIABLES=100
BENCH_LOG_FILES=10

bench_empty_environment() {
  BENCH_ENV=(HOME="$1" PATH="${PATH:-/usr/bin:/bin}" TARVIX_CLI_TEST=1)
}

bench_environment() {
  local home=$1 i
  bench_empty_environment "$home"
  for i in $(seq -w 1 "$BENCH_VARIABLES"); do
    # "BENCH_VARIABLE_001=vvvvvvvvvvv": 30 bytes.
    BENCH_ENV+=("BENCH_VARIABLE_$i=vvvvvvvvvvv")
  done
  mkdir -p "$home/.tarvix/logs"
  for i in $(seq -w 1 "$BENCH_LOG_FILES"); do
    printf 'kept\n' >"$home/.tarvix/logs/cli-20260101T0000$i.000000000Z-1.log"
  done
}
