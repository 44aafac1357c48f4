#!/usr/bin/env bash
# The held values of one request through the CLI (not a test): what
# `keyhoard v1 secret-version create --file F --async` costs against the
# fake cloud on loopback where the document's payload holds 1,000, 10,000
# or 20,000 entries, each a key and a value of 300-700 bytes (the registry
# holds both: the fields are marked sensitive): base64 characters, short
# words (two to six letters) and blanks, words drawn from eight short ones,
# and short words joined otherwise: by runs of two to four blanks and
# tabs with a tab among them, by a
# no-break space, by line breaks (a word list, one a line) and by "-" (as
# diceware joins them). The peak resident size of the whole run
# (/usr/bin/time) and its CPU seconds, the median of the runs, then the
# same with --debug, where the request's log record, which holds every
# value, is searched too.
#
# Named only (not by default): ellipses, one payload value of 4,096 bytes and
# a label of 1, 4 and 16 MiB of words each ending in an ellipsis, then the
# 1 MiB label with a bearer token of 1,000 bytes alone and with 10,000
# values of 300-700 bytes beside the 4,096 one; hostile, 50,000 payload
# values that share a 256-byte beginning and a 200-byte end, and a 1 MiB
# label of lines that cut them short (the beginning and a few bytes more).
#
#   bench/held_secrets_request.sh [runs] [shape...]
#     (default 3; base64 words eight-words blanks-and-tabs no-break-spaces lines dashes;
#      also ellipses hostile)
#   TARVIX_BIN=/other/tarvix bench/held_secrets_request.sh   (another build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TARVIX_BIN:-$root/build/tarvix}
fakebin=${TARVIX_FAKECLOUD_BIN:-$root/build/src/testing/fakecloud/tarvix_fakecloud}
runs=${1:-3}
shapes=("${@:2}")
[ ${#shapes[@]} -gt 0 ] || shapes=(base64 words eight-words blanks-and-tabs no-break-spaces lines dashes)
# shellcheck source=bench/fakecloud.sh
source "$root/bench/fakecloud.sh"

python3 - "$work" <<'PY'
import base64, json, random, sys
work = sys.argv[1]
rng = random.Random(11)
def b64(n):
    return base64.b64encode(rng.randbytes(n * 3 // 4 + 3)).decode()[:n]
letters = "abcdefghijklmnopqrstuvwxyz"
eight = ["alpha", "bravo", "delta", "echo", "golf", "kilo", "lima", "mike"]
def words(n, pick, join=lambda: " "):
    out = pick()
    while len(out) < n:
        out += join() + pick()
    return out
def short():
    return "".join(rng.choice(letters) for _ in range(rng.randint(2, 6)))
def tabbed():
    run = [rng.choice(" \t") for _ in range(rng.randint(1, 3))] + ["\t"]
    rng.shuffle(run)
    return "".join(run)
values = {
    "base64": lambda n: b64(n),
    "words": lambda n: words(n, short),
    "eight-words": lambda n: words(n, lambda: rng.choice(eight)),
    "blanks-and-tabs": lambda n: words(n, short, tabbed),
    "no-break-spaces": lambda n: words(n, short, lambda: "\u00a0"),
    "lines": lambda n: words(n, short, lambda: "\n"),
    "dashes": lambda n: words(n, short, lambda: "-"),
}
for shape, value in values.items():
    for entries in (1000, 10000, 20000):
        payload = [{"key": f"entry-{i:05d}", "stringValue": value(rng.randint(300, 700))} for i in range(entries)]
        doc = {"metadata": {"parentId": "vcsec-e00bench", "name": "NAME"}, "spec": {"payload": payload}}
        with open(f"{work}/{shape}-{entries}.json", "w") as f:
            json.dump(doc, f)
def write(name, payload, label):
    doc = {"metadata": {"parentId": "vcsec-e00bench", "name": "NAME", "labels": {"blob": label}},
           "spec": {"payload": [{"key": f"entry-{i:05d}", "stringValue": v} for i, v in enumerate(payload)]}}
    with open(f"{work}/{name}.json", "w") as f:
        json.dump(doc, f)
def dotted(size):
    out = []
    n = 0
    while n < size:
        w = short() + rng.choice(["...", "...", "...", "\u2026"]) + " "
        out.append(w)
        n += len(w.encode())
    return "".join(out)
long_value = b64(4096)
for mib in (1, 4, 16):
    write(f"ellipses-{mib}m", [long_value], dotted(mib << 20))
write("ellipses-token", ["ok"], dotted(1 << 20))
write("ellipses-many", [long_value] + [b64(rng.randint(300, 700)) for _ in range(10000)], dotted(1 << 20))
with open(f"{work}/token", "w") as f:
    f.write("tv1." + b64(996))
begin, end = b64(256), b64(200)
hostile = [begin + b64(16) + end for _ in range(50000)]
lines = []
n = 0
while n < 1 << 20:
    line = rng.choice(hostile)[:256 + rng.randint(1, 12)] + "\n"
    lines.append(line)
    n += len(line)
write("hostile", hostile, "".join(lines))
PY

# The median peak (MiB) and CPU seconds of the create of a document, and
# the exit status: the fake cloud refuses a message over 4 MiB (exit 16)
# after the request's record was written, so the gate's work is done all
# the same.
measure() {
  local name=$1
  shift
  local peaks=() cpus=() status
  for i in $(seq "$runs"); do
    sed "s/NAME/bench-$name-$i${1:+-debug}/" "$work/$name.json" >"$work/run.json"
    status=0
    "${run_env[@]}" /usr/bin/time -f '%M %U %S' -o "$work/time" "$bin" keyhoard v1 secret-version create \
      --file "$work/run.json" --async "$@" >/dev/null 2>"$work/err" || status=$?
    peaks+=("$(tail -n 1 "$work/time" | awk '{print $1 / 1024}')")
    cpus+=("$(tail -n 1 "$work/time" | awk '{print $2 + $3}')")
  done
  local peak cpu
  peak=$(printf '%s\n' "${peaks[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  cpu=$(printf '%s\n' "${cpus[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  echo "$peak $cpu $status"
}

# The figures of one document, its name first.
line() {
  local name=$1
  shift
  read -r peak cpu status < <(measure "$name" "$@")
  awk -v n="$name" -v b="$(stat -c %s "$work/$name.json")" -v p="$peak" -v c="$cpu" -v s="$status" 'BEGIN {
    printf "  %-16s (%5.1f MB)  %7.1f MiB peak  %6.2f s  exit %s\n", n, b / 1e6, p, c, s }'
}
plain=()
for shape in "${shapes[@]}"; do
  case $shape in
    ellipses)
      echo "== secret-version create --file of a label of words each ending in an ellipsis: peak and CPU seconds"
      for name in ellipses-1m ellipses-4m ellipses-16m ellipses-many; do line "$name"; done
      run_env+=(TARVIX_IAM_TOKEN="$(cat "$work/token")")
      line ellipses-token
      unset 'run_env[${#run_env[@]}-1]'
      ;;
    hostile)
      echo "== secret-version create --file of 50,000 values alike and a label that cuts them short: peak and CPU seconds"
      line hostile
      ;;
    *) plain+=("$shape") ;;
  esac
done
for debug in "" --debug; do
  for shape in "${plain[@]+"${plain[@]}"}"; do
    echo "== secret-version create --file ${debug:+with $debug }of $shape values: peak and CPU seconds, median of $runs runs"
    for entries in 1000 10000 20000; do
      read -r peak cpu status < <(measure "$shape-$entries" $debug)
      goal=
      case $entries in
        10000) goal="(goal <= 100 MiB)" ;;
        20000) goal="(goal <= 200 MiB)" ;;
      esac
      bytes=$(stat -c %s "$work/$shape-$entries.json")
      awk -v e="$entries" -v b="$bytes" -v p="$peak" -v c="$cpu" -v s="$status" -v g="$goal" 'BEGIN {
        printf "  %6d entries (%5.1f MB)  %7.1f MiB peak %s  %6.2f s  exit %s\n", e, b / 1e6, p, g, c, s }'
    done
  done
done
