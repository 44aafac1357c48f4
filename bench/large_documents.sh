#!/usr/bin/env bash
# Large-document benchmark (not a test): the peak memory (RSS), wall time
# and exit status of tarvix given documents under the 32 MiB input limit that
# are wrong in ways that once took gigabytes to find, and the cost of a
# normal YAML create against the fake cloud on loopback:
#   brackets      `compute instance create --file`: "metadata: " and 15M "["
#   json-list     the same with a JSON list of 15M zeros (30 MB)
#   yaml-list     the same with "metadata: " and a YAML flow list of 5M zeros
#   kubeconfig    `mk8s cluster get-credentials --kubeconfig` of 5 MB of "["
#   req-alias-2k  `compute disk create --file`: a 100 KB label and 2,000
#                 aliases of it (200 MB expanded); req-alias-20k: 20,000
#   kc-alias-2k   get-credentials of a kubeconfig of a 100 KB cluster and
#                 2,000 aliases of it; kc-alias-20k: 20,000 (the size of the
#                 kubeconfig after the command is shown)
#   cfg-alias-20k `config set parent-id` with a profiles file of a profile
#                 with a 100 KB private-key and 20,000 aliases of it
#   block-scalar  "metadata: |", a line "    x", then "  " and 15M "["
#   glued-tag     "metadata: !t" and 5M "["
#   seq-block     "- |", "    x", then "  " and 5M "["; key-block: "? |"
#   text-brackets `compute instance create --file` of a request whose
#                 cloud-init script (2.5 MB) holds 500 "[" it never closes
#                 and 50,000 lines with brackets: the reader reads the
#                 document once to tell, and the request is sent
#   text-deep     the same with a script of 15M "[" (sent too)
#   nest-600      600 nested lists as YAML and as JSON (one limit: both 2)
#   deep-wide     `compute instance create --file`: "spec: {x: ", 398 "["
#                 and 8M zeros, where each token costs the parser as much as
#                 the flows it stands in; kc-deep-wide: get-credentials of
#                 the same as the kubeconfig's preferences
#   kc-save-nest  get-credentials of a kubeconfig of 0.99 MB whose
#                 preferences hold 397 nested flows around 495,000 zeros
#                 (within every reader limit), which grows to some 400 MB
#                 in block style, indented at every level: past the 32 MiB
#                 its reader takes; cfg-save-nest: `config set parent-id`
#                 with a profiles file of 0.48 MB of the same shape (240,000
#                 zeros), past its 1 MiB; docker-nest: `registry
#                 configure-helper` with a Docker config.json of 1 MB of it
#                 (398 lists, 495,000 zeros), docker-30mb with 15M
#                 zeros (30 MB; 13 GB written out whole). configure-helper
#                 writes its helper script beside the binary
#   tags-*        200,000 %TAG directives before "---" (8.8 MB) in a
#                 create's request (tags-request), a kubeconfig
#                 (tags-kc) and a task file (tags-task), and the
#                 24,000 a profiles file of 1 MiB holds (tags-config)
#   kc-flat-2.5m  a kubeconfig that is a flow list of 2.5M zeros; 5m: 5M
#   kc-clusters   a kubeconfig "clusters: [" and 2.5M zeros
#   cfg-flat      a profiles file that is a list of 500,000 zeros
#   req-meta-list `compute instance create --file`: "metadata: [" and 5M
#                 zeros
#   task-block    `ai job run` of a task file with a block list of 8M zeros
#                 (32 MB); task-flow: a flow list of 15M zeros for the task
#   flow-in-flow  `compute instance create --file`: "spec:
#                 {network_interfaces: [[0,0,...]]}" with 15M zeros (30 MB):
#                 the inner list may be a key, which the reader reads ahead
#   kc-flow-flow  get-credentials of a kubeconfig "preferences: {big:
#                 [[0,...]]}" with 3M zeros
#   task-nested   `ai job run` of a task file "big: " and ten lists nested
#                 around 3M zeros
#   empty-items   `compute instance create --file`: "spec:
#                 {network_interfaces: [{},{},...]}" with 10M items (30 MB)
#   empty-items-json  the same list in JSON; labels-json: a JSON create of
#                 1M labels: refused as YAML is, at the node past the budget
#   long-key      `compute disk create --file` of a JSON document whose one
#                 unknown field is named by a 30 MB key (long-key-mb: 5M
#                 escaped two-byte letters, which stay within the
#                 suggestions' reach); the size of standard error and of
#                 the log file is shown
#   create        a valid YAML create of an instance with 20,000 labels
#                 (about 0.5 MB), which the fake cloud answers: the median
#                 over the runs of peak memory and wall time
#   create-small  the same with a document of a few lines
#   text-*        the instructions (callgrind) of `compute instance create
#                 --file F --async` of documents whose scalars and comments
#                 hold brackets, at 1, 4 and 16 MB, beside the goals: 4x
#                 the input at most 4.6x the cost, and a document's text
#                 brackets at most 1.25x the same document without them:
#                 text-block, a cloud-init block scalar of lines
#                 `{"a": [1, 2], "b": {"c": [3]}}` (text-block-plain: the
#                 same lines without brackets); text-labels, labels of 1 KB
#                 of "[x] "; text-comments, comment lines
#                 `# [[[[ {{{{ [a] {b} [[[[ {{{{ [[`; text-quoted, one
#                 double-quoted label; text-94k, a 94 KB document with
#                 8,000 brackets in its script (text-94k-plain: without)
#   create-json   the instructions (callgrind) of one JSON create of an
#                 instance with 40,000 labels (about 1.2 MB), and of one
#                 with a document of a few lines: what the run pays for a
#                 large request (its decoding, the "grpc request" record of
#                 the log file, the call)
#   counted-*     the instructions (callgrind) of the saves and directives
#                 above (counted-kc-save-nest, ... counted-tags-config)
#   readers-*     the instructions (callgrind) of every reader of YAML at
#                 1, 4 and 16 MB, beside the same goals: one-line flows
#                 (req-flow, a create whose labels are one line of quoted
#                 pairs; kc-flow, `mk8s cluster get-credentials` of a
#                 kubeconfig that is one line of JSON; task-flow-env, `ai
#                 job run` of a task whose envs are one line of quoted
#                 keys, refused for a key it lacks once read), and texts
#                 with brackets against the same texts without them
#                 (kc-text, a kubeconfig whose extension holds a block of
#                 lines `{"a": [1, 2], "b": {"c": [3]}}`; task-text, a
#                 task whose run script holds them); and the large
#                 documents the readers take: kc-10mb, get-credentials of a
#                 kubeconfig of 10 MB of kubectl's entries, read, changed
#                 and written, kc-aliases, the same of a kubeconfig of
#                 50,000 clusters each an alias of one's cluster (whose
#                 aliases kubectl counts), and req-16mb, the 16 MB create of
#                 text-block (the fake cloud answers the cluster
#                 get-credentials asks for)
#
#   bench/large_documents.sh [runs]          (default 5, for the creates)
#   TARVIX_BIN=/other/tarvix bench/large_documents.sh   (another build)
#   TARVIX_BENCH_ONLY='flow|empty' ...   (only the inputs whose names match)
#   TARVIX_BENCH_SIZES='1 4' ...   (only these sizes of the readers-* documents,
#   for builds that take hours on the larger ones)
#   TARVIX_BENCH_TIMEOUT=60 TARVIX_BENCH_MAX_KIB=4000000 ...  (stop a run
#   past that many seconds, or cap its address space, for builds that
#   take minutes and gigabytes on these inputs; such a run shows exit 124,
#   or the status the cap brought)
#
# Each failing input is run once (they take seconds at most now, minutes
# and gigabytes before); the line shows "peak MiB, seconds, exit status" and
# the error the command wrote on standard error (else its first line).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TARVIX_BIN:-$root/build/tarvix}
fakebin=${TARVIX_FAKECLOUD_BIN:-$root/build/src/testing/fakecloud/tarvix_fakecloud}
runs=${1:-5}
# shellcheck source=bench/fakecloud.sh
# The cluster get-credentials asks for, with what it writes.
fake_args=(--mk8s-cluster mk8scluster-e00bench)
source "$root/bench/fakecloud.sh"

python3 - "$work" <<'EOF'
import sys
work = sys.argv[1]
def write(name, text):
    with open(f"{work}/{name}", "w") as f:
        f.write(text)
write("brackets.yaml", "metadata: " + "[" * 15_000_000)
write("list.json", "[" + ",".join(["0"] * 15_000_000) + "]")
write("list.yaml", "metadata: [" + ",".join(["0"] * 5_000_000) + "]")
write("kubeconfig", "[" * 5_000_000)
big = "x" * 100_000
def label_aliases(n):
    return ("metadata: {name: &L \"" + big + "\", labels: {" +
            ", ".join(f"k{i}: *L" for i in range(n)) + "}}\nspec: {size_bytes: 1}\n")
write("req-alias-2k.yaml", label_aliases(2_000))
write("req-alias-20k.yaml", label_aliases(20_000))
def cluster_aliases(n):
    return ("clusters:\n- name: a\n  cluster: &c {server: \"https://" + big + "\"}\n" +
            "".join(f"- {{name: b{i}, cluster: *c}}\n" for i in range(n)))
write("kc-alias-2k", cluster_aliases(2_000))
write("kc-alias-20k", cluster_aliases(20_000))
write("cfg-alias-20k.yaml", "default: p0\nprofiles:\n  base: &b {parent-id: project-e00b, private-key: \"" + big +
      "\"}\n" + "".join(f"  p{i}: *b\n" for i in range(20_000)))
write("block-scalar.yaml", "metadata: |\n    x\n  " + "[" * 15_000_000)
write("glued-tag.yaml", "metadata: !t" + "[" * 5_000_000)
write("seq-block.yaml", "- |\n    x\n  " + "[" * 5_000_000)
script = "#cloud-config\nruncmd:\n  - echo " + "[" * 500 + "\n" + "".join(
    f"  - test -f /etc/x{i} && echo [{i}], done\n" for i in range(50_000))
user_data = "".join("    " + line + "\n" for line in script.splitlines())
write("text-brackets.yaml", "metadata: {name: vm}\nspec:\n  cloud_init_user_data: |\n" + user_data)
write("text-deep.yaml", "metadata: {name: vm}\nspec:\n  cloud_init_user_data: |\n    " + "[" * 15_000_000 + "\n")
write("key-block.yaml", "? |\n    x\n  " + "[" * 5_000_000)
write("nest-600.yaml", "metadata: " + "[" * 600 + "]" * 600 + "\n")
write("nest-600.json", "{\"metadata\": " + "[" * 600 + "]" * 600 + "}")
zeros = ",".join(["0"] * 8_000_000)
write("deep-wide.yaml", "spec: {x: " + "[" * 398 + zeros + "]" * 398 + "}\n")
write("kc-deep-wide", "preferences: {big: " + "[" * 397 + zeros + "]" * 397 + "}\n")
def nest(depth, n):
    return "[" * depth + ",".join(["0"] * n) + "]" * depth
write("kc-save-nest", "apiVersion: v1\nkind: Config\npreferences: {big: " + nest(397, 495_000) + "}\n")
write("cfg-save-nest.yaml", "default: p\nprofiles:\n  p: {parent-id: project-e00a}\nbig: " + nest(397, 240_000) + "\n")
write("docker-nest.json", '{"auths": {}, "big": ' + nest(398, 495_000) + "}\n")
write("docker-30mb.json", '{"auths": {}, "big": ' + nest(398, 15_000_000) + "}\n")
def tags(n):
    return "".join(f"%TAG !t{i}! tag:example.com,2000:t{i}/\n" for i in range(n)) + "---\n"
write("tags-request.yaml", tags(200_000) + "metadata: {name: vm}\nspec: {}\n")
write("tags-kc", tags(200_000) + "apiVersion: v1\nkind: Config\n")
write("tags-task.yaml", tags(200_000) + "run: x\n")
write("tags-config.yaml", tags(24_000) + "default: p\nprofiles:\n  p: {parent-id: project-e00a}\n")
write("kc-flat-2.5m", "[" + ",".join(["0"] * 2_500_000) + "]")
write("kc-flat-5m", "[" + ",".join(["0"] * 5_000_000) + "]")
write("kc-clusters", "clusters: [" + ",".join(["0"] * 2_500_000) + "]\n")
write("cfg-flat.yaml", "[" + ",".join(["0"] * 500_000) + "]\n")
write("req-meta-list.yaml", "metadata: [" + ",".join(["0"] * 5_000_000) + "]\n")
write("task-block.yaml", "run: x\nx:\n" + "- 0\n" * 8_000_000)
write("task-flow.yaml", "[" + ",".join(["0"] * 15_000_000) + "]")
write("flow-in-flow.yaml", "spec: {network_interfaces: [[" + ",".join(["0"] * 15_000_000) + "]]}\n")
write("kc-flow-flow", "preferences: {big: [[" + ",".join(["0"] * 3_000_000) + "]]}\n")
write("task-nested.yaml", "big: " + "[" * 10 + ",".join(["0"] * 3_000_000) + "]" * 10 + "\n")
write("empty-items.yaml", "spec: {network_interfaces: [" + ",".join(["{}"] * 10_000_000) + "]}\n")
write("empty-items.json", '{"spec": {"network_interfaces": [' + ",".join(["{}"] * 10_000_000) + "]}}")
write("labels.json", '{"metadata": {"name": "vm", "labels": {' + ",".join(f'"k{i}": ""' for i in range(1_000_000)) + "}}}")
spec = ("spec:\n  resources: {platform: cpu-e2, preset: 4vcpu-16gb}\n"
        "  bootDisk: {attachMode: READ_WRITE, existingDisk: {id: disk-e00boot}}\n"
        "  networkInterfaces:\n  - name: eth0\n    subnetId: vpcsubnet-e00bench\n    ipAddress: {}\n")
write("create-small.yaml", "metadata:\n  name: NAME\n" + spec)
labels = "".join(f"    label-{i}: value-{i}\n" for i in range(20_000))
write("create.yaml", "metadata:\n  name: NAME\n  labels:\n" + labels + spec)
import json
def document(labels):
    return json.dumps({"metadata": {"name": "NAME", "labels": {f"label-{i}": f"value-{i}" for i in range(labels)}},
                       "spec": {"resources": {"platform": "cpu-e2", "preset": "4vcpu-16gb"},
                                "bootDisk": {"attachMode": "READ_WRITE", "existingDisk": {"id": "disk-e00boot"}},
                                "networkInterfaces": [{"name": "eth0", "subnetId": "vpcsubnet-e00bench",
                                                       "ipAddress": {}}]}})
write("create.json", document(40_000))
write("long-key.json", '{"metadata": {"name": "n"}, "' + "a" * 30_000_000 + '": 1}')
write("long-key-mb.json", '{"metadata": {"name": "n"}, "' + "\\u00e9" * 5_000_000 + '": 1}')
write("create-small.json", document(2))
# The documents whose text holds brackets, at 1, 4 and 16 MB.
head = "metadata:\n  name: vm\n"
tail = "spec:\n  resources: {platform: cpu-e2, preset: 4vcpu-16gb}\n"
def script(line, size):
    return head + tail + "  cloud_init_user_data: |\n" + ("    " + line + "\n") * (size // (len(line) + 5))
for mb in (1, 4, 16):
    size = mb * 1_000_000
    write(f"text-block-{mb}.yaml", script('{"a": [1, 2], "b": {"c": [3]}}', size))
    write(f"text-block-plain-{mb}.yaml", script('"a": 1, 2, "b": "c": 3', size))
    label = "[x] " * 250
    write(f"text-labels-{mb}.yaml", head + "  labels:\n" +
          "".join(f"    k{i}: \"{label}\"\n" for i in range(size // 1024)) + tail)
    comment = "# [[[[ {{{{ [a] {b} [[[[ {{{{ [[\n"
    write(f"text-comments-{mb}.yaml", head + comment * (size // len(comment)) + tail)
    write(f"text-quoted-{mb}.yaml", head + "  labels:\n    d: \"" + "[x] " * (size // 4) + "\"\n" + tail)
lines = "".join(f"    - echo [{i}] [a] {{b}} {{c}} >> /var/log/x{i}\n" for i in range(2_000))
write("text-94k.yaml", head + tail + "  cloud_init_user_data: |\n" + lines)
write("text-94k-plain.yaml", head + tail + "  cloud_init_user_data: |\n" + lines.translate(str.maketrans("[]{}", "()<>")))
# Every reader's one-line flows and texts with brackets, at 1, 4 and 16 MB.
value = "v" * 60
ca = "Q" * 1000
bracketed = '{"a": [1, 2], "b": {"c": [3]}}'
unbracketed = '"a": 1, 2, "b": "c": 3'
kc_head = "apiVersion: v1\nkind: Config\ncurrent-context: ''\n"
def block(line, size, indent):
    return ("  " * indent + line + "\n") * (size // (len(line) + 2 * indent + 1))
for mb in (1, 4, 16):
    size = mb * 1_000_000
    write(f"req-flow-{mb}.yaml", head + "  labels: {" +
          ", ".join(f'"k{i}": "{value}"' for i in range(size // (len(value) + 14))) + "}\n" + tail)
    write(f"kc-flow-{mb}", '{"apiVersion": "v1", "kind": "Config", "clusters": [' + ", ".join(
        f'{{"name": "c{i}", "cluster": {{"server": "https://c{i}.example", "certificate-authority-data": "{ca}"}}}}'
        for i in range(size // (len(ca) + 90))) + "]}")
    write(f"task-flow-env-{mb}.yaml", "run: x\nenvs: {" +
          ", ".join(f'"K{i}": "{value}"' for i in range(size // (len(value) + 14))) + "}\nbogus: 1\n")
    for name, line in (("text", bracketed), ("text-plain", unbracketed)):
        write(f"kc-{name}-{mb}", kc_head + "extensions:\n- name: notes\n  extension:\n    notes: |\n" +
              block(line, size, 3))
        write(f"task-{name}-{mb}.yaml", "run: |\n" + block(line, size, 1) + "bogus: 1\n")
# A kubeconfig of 10 MB of kubectl's entries.
entries = 10_000_000 // (len(ca) + 300)
write("kc-10mb", kc_head + "clusters:\n" + "".join(
    f"- name: c{i}\n  cluster:\n    certificate-authority-data: {ca}\n    server: https://c{i}.example:6443\n"
    for i in range(entries)) + "contexts:\n" + "".join(
    f"- name: c{i}\n  context:\n    cluster: c{i}\n    user: u{i}\n    namespace: default\n" for i in range(entries)) +
    "users:\n" + "".join(f"- name: u{i}\n  user:\n    token: {value}{i}\n" for i in range(entries)))
# 50,000 clusters each an alias of one's cluster.
write("kc-aliases", kc_head + "clusters:\n- name: a\n  cluster: &c {server: \"https://a.example\"}\n" +
      "".join(f"- {{name: b{i}, cluster: *c}}\n" for i in range(50_000)))
EOF

# One run: "KIB SECONDS STATUS", the first line of standard error in
# $work/err.
run_once() {
  local status=0 limit=()
  [ -n "${TARVIX_BENCH_TIMEOUT:-}" ] && limit=(timeout "$TARVIX_BENCH_TIMEOUT")
  (
    [ -n "${TARVIX_BENCH_MAX_KIB:-}" ] && ulimit -v "$TARVIX_BENCH_MAX_KIB"
    exec "${run_env[@]}" /usr/bin/time -f '%M %e' -o "$work/time" "${limit[@]}" "$bin" "$@"
  ) >/dev/null 2>"$work/err" || status=$?
  read -r kib secs < <(tail -n 1 "$work/time")
  echo "$kib $secs $status"
}

mib() { awk -v k="$1" 'BEGIN {printf "%.0f", k / 1024}'; }
median() { sort -n | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

printf '%-13s %9s %8s %5s  %s\n' input "peak MiB" seconds exit "standard error"
once() {
  local name=$1
  shift
  [[ -z "${TARVIX_BENCH_ONLY:-}" || "$name" =~ $TARVIX_BENCH_ONLY ]] || return 0
  local kib secs status
  read -r kib secs status < <(run_once "$@")
  printf '%-13s %9s %8s %5s  %s\n' "$name" "$(mib "$kib")" "$secs" "$status" "$( (grep -a -m 1 '^Error' "$work/err" || head -n 1 "$work/err") | cut -c1-100)"
}
once brackets compute instance create --file "$work/brackets.yaml"
once json-list compute instance create --file "$work/list.json"
once yaml-list compute instance create --file "$work/list.yaml"
once kubeconfig mk8s cluster get-credentials --id mk8scluster-e00bench --external --kubeconfig "$work/kubeconfig"
once req-alias-2k compute disk create --file "$work/req-alias-2k.yaml"
once req-alias-20k compute disk create --file "$work/req-alias-20k.yaml"
# The kubeconfig and the profiles file as the command leaves them: their
# size before and after.
sized() {
  local name=$1 file=$2
  shift 2
  [[ -z "${TARVIX_BENCH_ONLY:-}" || "$name" =~ $TARVIX_BENCH_ONLY ]] || return 0
  local before
  before=$(stat -c %s "$file")
  once "$name" "$@"
  printf '%-13s %9s %8s %5s  %s\n' "" "" "" "" "file: $before bytes before, $(stat -c %s "$file") after"
}
sized kc-alias-2k "$work/kc-alias-2k" mk8s cluster get-credentials --id mk8scluster-e00bench --external \
  --kubeconfig "$work/kc-alias-2k"
sized kc-alias-20k "$work/kc-alias-20k" mk8s cluster get-credentials --id mk8scluster-e00bench --external \
  --kubeconfig "$work/kc-alias-20k"
cp "$work/home/.tarvix/config.yaml" "$work/config.yaml.kept"
cp "$work/cfg-alias-20k.yaml" "$work/home/.tarvix/config.yaml"
sized cfg-alias-20k "$work/home/.tarvix/config.yaml" config set parent-id project-e00other
cp "$work/cfg-flat.yaml" "$work/home/.tarvix/config.yaml"
once cfg-flat config set parent-id project-e00other
cp "$work/cfg-save-nest.yaml" "$work/home/.tarvix/config.yaml"
sized cfg-save-nest "$work/home/.tarvix/config.yaml" config set parent-id project-e00other
cp "$work/tags-config.yaml" "$work/home/.tarvix/config.yaml"
once tags-config config set parent-id project-e00other
cp "$work/config.yaml.kept" "$work/home/.tarvix/config.yaml"
sized kc-save-nest "$work/kc-save-nest" mk8s cluster get-credentials --id mk8scluster-e00bench --external \
  --kubeconfig "$work/kc-save-nest"
mkdir -p "$work/home/.docker"
for name in docker-nest docker-30mb; do
  cp "$work/$name.json" "$work/home/.docker/config.json"
  sized "$name" "$work/home/.docker/config.json" registry configure-helper
done
once tags-request compute instance create --file "$work/tags-request.yaml"
once tags-kc mk8s cluster get-credentials --id mk8scluster-e00bench --external --kubeconfig "$work/tags-kc"
once tags-task ai job run "$work/tags-task.yaml"
once block-scalar compute instance create --file "$work/block-scalar.yaml"
once glued-tag compute instance create --file "$work/glued-tag.yaml"
once seq-block compute instance create --file "$work/seq-block.yaml"
once key-block compute instance create --file "$work/key-block.yaml"
once text-brackets compute instance create --file "$work/text-brackets.yaml"
once text-deep compute instance create --file "$work/text-deep.yaml"
once nest-600-yaml compute instance create --file "$work/nest-600.yaml"
once nest-600-json compute instance create --file "$work/nest-600.json"
once deep-wide compute instance create --file "$work/deep-wide.yaml"
once kc-deep-wide mk8s cluster get-credentials --id mk8scluster-e00bench --external --kubeconfig "$work/kc-deep-wide"
once kc-flat-2.5m mk8s cluster get-credentials --id mk8scluster-e00bench --external --kubeconfig "$work/kc-flat-2.5m"
once kc-flat-5m mk8s cluster get-credentials --id mk8scluster-e00bench --external --kubeconfig "$work/kc-flat-5m"
once kc-clusters mk8s cluster get-credentials --id mk8scluster-e00bench --external --kubeconfig "$work/kc-clusters"
once req-meta-list compute instance create --file "$work/req-meta-list.yaml"
once task-block ai job run "$work/task-block.yaml"
once task-flow ai job run "$work/task-flow.yaml"
once flow-in-flow compute instance create --file "$work/flow-in-flow.yaml"
once kc-flow-flow mk8s cluster get-credentials --id mk8scluster-e00bench --external --kubeconfig "$work/kc-flow-flow"
once task-nested ai job run "$work/task-nested.yaml"
once empty-items compute instance create --file "$work/empty-items.yaml"
once empty-items-json compute instance create --file "$work/empty-items.json"
once labels-json compute instance create --file "$work/labels.json"
for name in long-key long-key-mb; do
  [[ -z "${TARVIX_BENCH_ONLY:-}" || "$name" =~ $TARVIX_BENCH_ONLY ]] || continue
  rm -rf "$work/home/.tarvix/logs"
  once "$name" compute disk create --file "$work/$name.json"
  printf '%-13s %9s %8s %5s  %s\n' "" "" "" "" \
    "standard error: $(stat -c %s "$work/err") bytes, log file: $(cat "$work"/home/.tarvix/logs/*.log | wc -c) bytes"
done

# The creates: each run creates an instance of a name of its own, from the
# document NAME stands in.
medians() {
  local name=$1 document=$2
  [[ -z "${TARVIX_BENCH_ONLY:-}" || "$name" =~ $TARVIX_BENCH_ONLY ]] || return 0
  local peaks=() times=() kib secs status
  for i in $(seq "$runs"); do
    sed "s/NAME/bench-$name-$i/" "$document" >"$work/run.yaml"
    read -r kib secs status < <(run_once compute instance create --file "$work/run.yaml" --format json)
    if [ "$status" != 0 ]; then
      echo "$name: tarvix failed: $(cat "$work/err")" >&2
      exit 1
    fi
    peaks+=("$kib")
    times+=("$secs")
  done
  printf '%-13s %9s %8s %5s  %s\n' "$name" "$(mib "$(printf '%s\n' "${peaks[@]}" | median)")" \
    "$(printf '%s\n' "${times[@]}" | median)" 0 "median of $runs runs"
}
medians create "$work/create.yaml"
medians create-small "$work/create-small.yaml"

# The instructions of a create of each document whose text holds brackets,
# and the issue's goals beside: each size against the one a quarter of it,
# each shape against the same document without brackets.
# (The fake cloud may refuse a create: the instructions are counted all the
# same.)
instructions() {
  { "${run_env[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" compute instance create \
    --file "$1" --async 2>&1 >/dev/null || true; } | awk '/Collected :/ {print $NF}'
}
if ! command -v valgrind >/dev/null; then
  echo "text-*: install valgrind for the instructions"
else
  declare -A counted
  for name in text-block text-block-plain text-labels text-comments text-quoted; do
    [[ -z "${TARVIX_BENCH_ONLY:-}" || "$name" =~ $TARVIX_BENCH_ONLY ]] || continue
    line=
    for mb in 1 4 16; do
      counted[$name-$mb]=$(instructions "$work/$name-$mb.yaml")
      line+=$(awk -v n="${counted[$name-$mb]:-0}" -v mb=$mb 'BEGIN {printf "  %d MB %.0fM", mb, n / 1e6}')
      if [ "$mb" != 1 ]; then
        line+=$(awk -v n="${counted[$name-$mb]:-0}" -v q="${counted[$name-$((mb / 4))]:-1}" \
          'BEGIN {printf " (%.2fx the quarter, goal 4.6x)", n / q}')
      fi
    done
    status=$("${run_env[@]}" "$bin" compute instance create --file "$work/$name-16.yaml" --async >/dev/null \
      2>"$work/err" && echo sent || (grep -a -m 1 '^Error' "$work/err" || true) | cut -c1-100)
    printf '%-16s%s; 16 MB: %s\n' "$name" "$line" "$status"
  done
  if [[ -z "${TARVIX_BENCH_ONLY:-}" || "text-block" =~ $TARVIX_BENCH_ONLY ]]; then
    awk -v b="${counted[text-block-1]:-0}" -v p="${counted[text-block-plain-1]:-1}" \
      'BEGIN {printf "%-16s  1 MB %.2fx the lines without brackets (goal 1.25x)\n", "text-block", b / p}'
  fi
  if [[ -z "${TARVIX_BENCH_ONLY:-}" || "text-94k" =~ $TARVIX_BENCH_ONLY ]]; then
    b=$(instructions "$work/text-94k.yaml")
    p=$(instructions "$work/text-94k-plain.yaml")
    awk -v b="${b:-0}" -v p="${p:-1}" \
      'BEGIN {printf "%-16s  %.1fM, without its brackets %.1fM: %.2fx (goal 1.25x)\n", "text-94k", b / 1e6, p / 1e6, b / p}'
  fi
fi

# The instructions of every reader of YAML: "$@" a run of tarvix on a
# document, whose exit status counts for nothing.
instructions_of() {
  { "${run_env[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" "$@" 2>&1 >/dev/null || true; } |
    awk '/Collected :/ {print $NF}'
}
# The kubeconfig a run of get-credentials may change: a copy of the one
# written.
credentials_of() {
  cp "$1" "$work/kc.run"
  instructions_of mk8s cluster get-credentials --id mk8scluster-e00bench --external --force --kubeconfig "$work/kc.run"
}
task_of() { instructions_of ai job run "$1"; }
request_of() { instructions_of compute instance create --file "$1" --async; }
if [[ -n "${TARVIX_BENCH_ONLY:-}" && ! "readers" =~ $TARVIX_BENCH_ONLY ]]; then
  :
elif ! command -v valgrind >/dev/null; then
  echo "readers-*: install valgrind for the instructions"
else
  declare -A readings
  for shape in "req-flow request_of .yaml" "kc-flow credentials_of" "task-flow-env task_of .yaml" \
    "kc-text credentials_of" "kc-text-plain credentials_of" "task-text task_of .yaml" "task-text-plain task_of .yaml"; do
    read -r name runner ext <<<"$shape"
    line=
    for mb in ${TARVIX_BENCH_SIZES:-1 4 16}; do
      readings[$name-$mb]=$("$runner" "$work/$name-$mb${ext:-}")
      line+=$(awk -v n="${readings[$name-$mb]:-0}" -v mb=$mb 'BEGIN {printf "  %d MB %.0fM", mb, n / 1e6}')
      if [ -n "${readings[$name-$((mb / 4))]:-}" ]; then
        line+=$(awk -v n="${readings[$name-$mb]:-0}" -v q="${readings[$name-$((mb / 4))]}" \
          'BEGIN {printf " (%.2fx the quarter, goal 4.6x)", n / q}')
      fi
    done
    printf 'readers-%-15s%s\n' "$name" "$line"
  done
  for name in kc-text task-text; do
    line=
    for mb in ${TARVIX_BENCH_SIZES:-1 4 16}; do
      line+=$(awk -v b="${readings[$name-$mb]:-0}" -v p="${readings[$name-plain-$mb]:-1}" -v mb=$mb \
        'BEGIN {printf "  %d MB %.2fx", mb, b / p}')
    done
    printf 'readers-%-15s%s the lines without brackets (goal 1.25x)\n' "$name" "$line"
  done
  printf 'readers-%-15s  %.1fM instructions, the kubeconfig %s bytes, %s after\n' kc-10mb \
    "$(awk -v n="$(credentials_of "$work/kc-10mb")" 'BEGIN {print n / 1e6}')" "$(stat -c %s "$work/kc-10mb")" \
    "$(stat -c %s "$work/kc.run")"
  printf 'readers-%-15s  %.1fM instructions\n' kc-aliases \
    "$(awk -v n="$(credentials_of "$work/kc-aliases")" 'BEGIN {print n / 1e6}')"
  printf 'readers-%-15s  %.1fM instructions\n' req-16mb \
    "$(awk -v n="$(request_of "$work/text-block-16.yaml")" 'BEGIN {print n / 1e6}')"
fi

# The instructions of the hostile saves and of the directives, each run on
# a copy of its file.
if [[ -n "${TARVIX_BENCH_ONLY:-}" && ! "counted" =~ $TARVIX_BENCH_ONLY ]]; then
  :
elif ! command -v valgrind >/dev/null; then
  echo "counted-*: install valgrind for the instructions"
else
  counted() {
    printf 'counted-%-17s %.1fM instructions\n' "$1" "$(awk -v n="$2" 'BEGIN {print n / 1e6}')"
  }
  counted kc-save-nest "$(credentials_of "$work/kc-save-nest")"
  counted tags-kc "$(credentials_of "$work/tags-kc")"
  cp "$work/home/.tarvix/config.yaml" "$work/config.yaml.kept"
  for name in cfg-save-nest tags-config; do
    cp "$work/$name.yaml" "$work/home/.tarvix/config.yaml"
    counted "$name" "$(instructions_of config set parent-id project-e00other)"
  done
  cp "$work/config.yaml.kept" "$work/home/.tarvix/config.yaml"
  cp "$work/docker-nest.json" "$work/home/.docker/config.json"
  counted docker-nest "$(instructions_of registry configure-helper)"
  counted tags-request "$(request_of "$work/tags-request.yaml")"
  counted tags-task "$(task_of "$work/tags-task.yaml")"
fi

# The instructions of one JSON create of each size.
if [[ -n "${TARVIX_BENCH_ONLY:-}" ]]; then
  :
elif command -v valgrind >/dev/null; then
  for name in create create-small; do
    sed "s/NAME/bench-$name-json/" "$work/$name.json" >"$work/run.json"
    n=$("${run_env[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" compute instance create \
      --file "$work/run.json" --format json 2>&1 >/dev/null | awk '/Collected :/ {print $NF}')
    printf '%-13s %s instructions (callgrind), %s bytes of JSON\n' "$name-json" \
      "$(awk -v n="${n:-0}" 'BEGIN {printf "%.1fM", n / 1e6}')" "$(stat -c %s "$work/$name.json")"
  done
else
  echo "create-json: install valgrind for the instructions"
fi
