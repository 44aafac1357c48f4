# Sourced by the benchmarks that run tarvix against the fake cloud on
# loopback: checks for the binaries ($bin, $fakebin) and /usr/bin/time,
# makes $work (removed on exit), starts the fake there ($address, its CA in
# $work/ca.pem), writes a home with a profile ($work/home) and sets the
# environment of a run ("${run_env[@]}"). The fake is given "${fake_args[@]}",
# where the benchmark sets it.
for exe in "$bin" "$fakebin"; do
  [ -x "$exe" ] || { echo "build first: $exe not found (targets tarvix, tarvix_fakecloud)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package 'time')" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed to write the documents" >&2; exit 1; }

fake_args=("${fake_args[@]+"${fake_args[@]}"}")
work=$(mktemp -d)
fakepid=
cleanup() {
  if [ -n "$fakepid" ]; then
    kill "$fakepid" 2>/dev/null || true
    wait "$fakepid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$fakebin" --ca-file "$work/ca.pem" "${fake_args[@]}" >"$work/fake.out" 2>&1 &
fakepid=$!
address=
for _ in $(seq 100); do
  address=$(sed -n 's/^tarvix fake cloud listening on \([^ ]*\) .*/\1/p' "$work/fake.out")
  [ -n "$address" ] && [ -s "$work/ca.pem" ] && break
  sleep 0.05
done
[ -n "$address" ] || { echo "the fake cloud did not start: $(cat "$work/fake.out")" >&2; exit 1; }
mkdir -p "$work/home/.tarvix"
printf 'default: dev\nprofiles:\n  dev:\n    parent-id: project-e00bench\n' >"$work/home/.tarvix/config.yaml"
run_env=(env -u GRPC_DEFAULT_SSL_ROOTS_FILE_PATH -u SSL_CERT_FILE -u SSL_CERT_DIR HOME="$work/home"
  TARVIX_CLI_TEST=1 TARVIX_IAM_TOKEN=bench-token GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$work/ca.pem"
  ZORP_OVERRIDE_RESOLVERS="*=$address")
