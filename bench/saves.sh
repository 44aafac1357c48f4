#!/usr/bin/env bash
# Saves near the readers' limits (not a test): what the saves of the two
# files users grow large cost.
#   kc-495k       peak memory (RSS) and seconds of `mk8s cluster
#                 get-credentials --external --force --kubeconfig K` with a
#                 kubeconfig whose preferences hold a list of 495,000
#                 strings of 62 letters (32 MB, within every reader limit),
#                 read, changed and written back; kc-495k-link: the same
#                 kubeconfig with a second name (a hard link), rewritten in
#                 place
#   cfg-plain-N   the instructions (callgrind) of `config set parent-id`
#                 with a profiles file of N profiles of two settings each,
#                 in the order of their numbers (not of their names, which
#                 the save writes sorted), for N = 5,000, 10,000, 20,000
#                 (the most 1 MiB holds); cfg-sorted-20000: the same as
#                 the save wrote it
#
#   bench/saves.sh                        (this build)
#   TARVIX_BIN=/other/tarvix bench/saves.sh   (another build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TARVIX_BIN:-$root/build/tarvix}
fakebin=${TARVIX_FAKECLOUD_BIN:-$root/build/src/testing/fakecloud/tarvix_fakecloud}
# The cluster get-credentials asks for.
fake_args=(--mk8s-cluster mk8scluster-e00bench)
# shellcheck source=bench/fakecloud.sh
source "$root/bench/fakecloud.sh"

python3 - "$work" <<'EOF'
import sys
work = sys.argv[1]
def write(name, text):
    with open(f"{work}/{name}", "w") as f:
        f.write(text)
write("kc-495k", "apiVersion: v1\nkind: Config\npreferences:\n  big:\n" +
      "".join("  - " + "a" * 62 + "\n" for _ in range(495_000)))
def base36(n):
    digits = "0123456789abcdefghijklmnopqrstuvwxyz"
    out = ""
    while True:
        out = digits[n % 36] + out
        n //= 36
        if n == 0:
            return out
for count in (5_000, 10_000, 20_000):
    names = [f"p{base36(i)}" for i in range(count)]
    def profiles(order):
        return "default: p0\nprofiles:\n" + "".join(
            f"    {n}:\n        endpoint: e\n        parent-id: p\n" for n in order)
    write(f"cfg-plain-{count}.yaml", profiles(names))
    if count == 20_000:
        write("cfg-sorted-20000.yaml", profiles(sorted(names)))
EOF

printf '%-17s %9s %8s %5s  %s\n' input "peak MiB" seconds exit "size before / after"
for name in kc-495k kc-495k-link; do
  cp "$work/kc-495k" "$work/kc.run"
  rm -f "$work/kc.second"
  [ "$name" = kc-495k-link ] && ln "$work/kc.run" "$work/kc.second"
  status=0
  "${run_env[@]}" /usr/bin/time -f '%M %e' -o "$work/time" "$bin" mk8s cluster get-credentials \
    --id mk8scluster-e00bench --external --force --kubeconfig "$work/kc.run" >/dev/null 2>"$work/err" || status=$?
  read -r kib secs < <(tail -n 1 "$work/time")
  printf '%-17s %9s %8s %5s  %s / %s\n' "$name" "$(awk -v k="$kib" 'BEGIN {printf "%.1f", k / 1024}')" "$secs" \
    "$status" "$(stat -c %s "$work/kc-495k")" "$(stat -c %s "$work/kc.run")"
  [ "$status" = 0 ] || head -n 3 "$work/err"
done

if ! command -v valgrind >/dev/null; then
  echo "cfg-*: install valgrind for the instructions"
  exit 0
fi
for name in cfg-plain-5000 cfg-plain-10000 cfg-plain-20000 cfg-sorted-20000; do
  cp "$work/$name.yaml" "$work/home/.tarvix/config.yaml"
  n=$("${run_env[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" config set parent-id \
    project-e00other 2>&1 >/dev/null | awk '/Collected :/ {print $NF}')
  printf '%-17s %.1fM instructions, the file %s bytes, %s after\n' "$name" \
    "$(awk -v n="${n:-0}" 'BEGIN {print n / 1e6}')" "$(stat -c %s "$work/$name.yaml")" \
    "$(stat -c %s "$work/home/.tarvix/config.yaml")"
done
