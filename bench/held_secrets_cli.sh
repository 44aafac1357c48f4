#!/usr/bin/env bash
# Held secrets through the CLI (not a test): what the gate costs a real run
# against the fake cloud on loopback, where the texts it reads grow with
# the input.
#   label   `compute instance create --file F --async` whose one label
#           (metadata.labels.blob) is 0.5 ... 4 MiB of base64, or 2 MiB of
#           plain words, or 8 MiB of base64 in lines of 64 KiB: the request's
#           log record is searched on every call. CPU seconds (user + system,
#           median of the runs) and, under callgrind, the instructions of the
#           2 MiB labels, the 8 MiB one, and their ratios. The fake cloud
#           refuses a message over 4 MiB (exit 8), after the record of the
#           request was written: the gate's work is done all the same.
#   stderr  `compute instance list --all --debug` of 10,000 instances with
#           gRPC's full trace (GRPC_TRACE=all GRPC_VERBOSITY=debug): the
#           instructions (callgrind) the gate spends in searching every
#           record and stderr line on its own, a byte of stderr; then the
#           same stderr through held_secrets_perftest's lines case (whole
#           and line by line, with the bearer token and with values of
#           300-700 bytes), where that is built
#
#   bench/held_secrets_cli.sh [runs]          (default 3)
#   TARVIX_BIN=/other/tarvix bench/held_secrets_cli.sh   (another build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TARVIX_BIN:-$root/build/tarvix}
fakebin=${TARVIX_FAKECLOUD_BIN:-$root/build/src/testing/fakecloud/tarvix_fakecloud}
runs=${1:-3}
perftest=${TARVIX_HELD_SECRETS_PERFTEST:-$root/build/src/base/secrets/held_secrets_perftest}
fake_args=(--instances 10000)
# shellcheck source=bench/fakecloud.sh
source "$root/bench/fakecloud.sh"

python3 - "$work" <<'PY'
import base64, json, random, sys
work = sys.argv[1]
rng = random.Random(5)
def write(name, label):
    doc = {"metadata": {"name": "NAME", "labels": {"blob": label}},
           "spec": {"resources": {"platform": "cpu-e2", "preset": "4vcpu-16gb"},
                    "bootDisk": {"attachMode": "READ_WRITE", "existingDisk": {"id": "disk-e00boot"}},
                    "networkInterfaces": [{"name": "eth0", "subnetId": "vpcsubnet-e00bench", "ipAddress": {}}]}}
    with open(f"{work}/{name}.json", "w") as f:
        json.dump(doc, f)
def b64(n):
    return base64.b64encode(rng.randbytes(n * 3 // 4 + 3)).decode()[:n]
for kib in (512, 1024, 2048, 4096):
    write(f"base64-{kib}k", b64(kib << 10))
words = []
size = 0
while size < 2 << 20:
    w = rng.choice(["alpha", "bravo", "charlie", "delta", "echo", "foxtrot"])
    words.append(w)
    size += len(w) + 1
write("words-2048k", " ".join(words))
write("base64-8m-lines", "\n".join(b64(64 << 10) for _ in range(128)))
PY

# The median CPU seconds (user + system) of the create of a document.
cpu() {
  local name=$1 all=() status
  for i in $(seq "$runs"); do
    sed "s/NAME/bench-$name-$i/" "$work/$name.json" >"$work/run.json"
    status=0
    "${run_env[@]}" /usr/bin/time -f '%U %S' -o "$work/time" "$bin" compute instance create --file "$work/run.json" \
      --async >/dev/null 2>"$work/err" || status=$?
    all+=("$(tail -n 1 "$work/time" | awk '{print $1 + $2}')")
  done
  printf '%s\n' "${all[@]}" | sort -n | awk -v s="$status" '{a[NR]=$1} END {printf "%6.2f s  exit %s\n", a[int((NR+1)/2)], s}'
}
instructions() {
  local name=$1
  sed "s/NAME/bench-$name-cg/" "$work/$name.json" >"$work/run.json"
  "${run_env[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" compute instance create \
    --file "$work/run.json" --async 2>&1 >/dev/null | awk '/Collected :/ {print $NF}' || true
}

echo "== label: CPU seconds of the create, median of $runs runs"
for name in base64-512k base64-1024k base64-2048k base64-4096k words-2048k base64-8m-lines; do
  printf '  %-18s %s\n' "$name" "$(cpu "$name")"
done
if command -v valgrind >/dev/null; then
  echo "== label: instructions (callgrind)"
  b2=$(instructions base64-2048k)
  w2=$(instructions words-2048k)
  b8=$(instructions base64-8m-lines)
  awk -v b2="$b2" -v w2="$w2" -v b8="$b8" 'BEGIN {
    printf "  base64 2 MiB %.1fM, words 2 MiB %.1fM: %.2fx (goal <= 2)\n", b2 / 1e6, w2 / 1e6, b2 / w2
    printf "  base64 8 MiB in lines %.1fM: %.2fx the 2 MiB label (goal <= 4.6)\n", b8 / 1e6, b8 / b2 }'
else
  echo "label: install valgrind for the instructions"
fi

if command -v valgrind >/dev/null; then
  echo "== stderr: list --all --debug of 10,000 instances with the full trace"
  "${run_env[@]}" GRPC_TRACE=all GRPC_VERBOSITY=debug valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" \
    "$bin" compute instance list --all --debug >/dev/null 2>"$work/stderr.raw" || true
  grep -av '^==[0-9]*==' "$work/stderr.raw" >"$work/stderr.txt" || true
  # awk reads the whole report: one that stops early leaves callgrind_annotate
  # a broken pipe, which ends this script.
  found=$(callgrind_annotate --inclusive=yes "$work/cg.out" 2>/dev/null |
    awk '/tarvix::secrets::HeldForms::Find\(/ && !done {gsub(",", "", $1); print $1; done = 1}')
  awk -v n="${found:-0}" -v b="$(stat -c %s "$work/stderr.txt")" -v l="$(wc -l <"$work/stderr.txt")" 'BEGIN {
    printf "  %d bytes in %d lines: the search %.1fM instructions, %.1f a byte (goal <= 12)\n", b, l, n / 1e6, n / b }'
  if [ -x "$perftest" ]; then
    TARVIX_BENCH_STDERR="$work/stderr.txt" TARVIX_HELD_SECRETS_PERFTEST="$perftest" "$root/bench/held_secrets.sh" lines |
      sed 's/^/  /'
  fi
fi
