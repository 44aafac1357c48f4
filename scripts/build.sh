#!/usr/bin/env bash
# Configures (once) and builds into build/ with Ninja and ccache: the targets
# named as arguments, or everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVIX_BUILD_DIR:-$root/build}
# Clones in other folders share the compiler cache: paths are hashed relative
# to the checkout.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
# Targets with a precompiled header (the schema archive, the test program)
# are cached too: ccache hashes the header's .gch, and these two let it.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
# On a miss ccache takes the headers a compile read from the compiler's own
# dependency file instead of running the preprocessor first: a clean build
# preprocesses nothing twice.
export CCACHE_DEPEND=${CCACHE_DEPEND:-true}
# TARVIX_WERROR=ON|OFF overrides whether warnings are errors (by default
# they are with the supported compiler, see cmake/TarvixWarnings.cmake).
werror=()
if [ -n "${TARVIX_WERROR:-}" ]; then werror=(-DTARVIX_WERROR="$TARVIX_WERROR"); fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${werror[@]}" >/dev/null
elif [ ${#werror[@]} -gt 0 ]; then
  cmake "${werror[@]}" "$build" >/dev/null
fi
targets=()
if [ $# -gt 0 ]; then targets=(--target "$@"); fi
# TARVIX_BUILD_JOBS caps the parallel compiles (all cores by default), for
# builds that share the machine with others.
cmake --build "$build" -j "${TARVIX_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
