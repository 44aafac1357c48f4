#!/usr/bin/env bash
# Installs every Debian package that building and testing tarvix needs, and
# the packages named as arguments (scripts/fuzz.sh names its compiler).
# Idempotent: packages already present are left as they are.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  protobuf-compiler libprotobuf-dev libprotoc-dev
  libgrpc++-dev libgrpc-dev protobuf-compiler-grpc
  libyaml-dev nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev
  libssl-dev libre2-dev libfmt-dev libdtl-dev zlib1g-dev liblz4-dev libmimalloc-dev
  libssh-dev libarchive-dev libpugixml-dev libmd4c-dev libmd4c-html0-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  tmux bash zsh fish time tzdata openssl
  openssh-client openssh-server skopeo jq
  # The HTML tokenizer's tests compare it with this one.
  python3 python3-html5lib
  # The AWS settings reader of S3 volumes is checked against botocore.
  python3-botocore
  # The profiles file the client writes is read back with PyYAML, as other
  # tools read it.
  python3-yaml
  # A save on a file system that cannot reserve room is tried on a small
  # ext2 image, mounted as root where the machine allows it.
  e2fsprogs mount
  # So is a save on a btrfs image, whose overwrites take new blocks: full,
  # and under a quota of its own.
  btrfs-progs
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# The end-to-end tests of the Kubernetes credentials run the real kubectl.
command -v kubectl >/dev/null 2>&1 || missing+=(kubernetes-client)

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
