#!/usr/bin/env bash
# Configures (once) and builds into build/ with Ninja and ccache: the targets
# named as arguments, or everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVIX_BUILD_DIR:-$root/build}
# Clones in other folders share the compiler cache: paths are hashed relative
# to the checkout.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
targets=()
if [ $# -gt 0 ]; then targets=(--target "$@"); fi
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
