#!/usr/bin/env bash
# Configures (once) and builds into build/ with Ninja and ccache: the targets
# named as arguments, or everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVIX_BUILD_DIR:-$root/build}
# Clones in other folders share the compiler cache: ccache hashes the paths on
# a command line relative to the checkout and leaves out the folder a compile
# runs in; the unity batches include their sources by paths below the
# checkout (cmake/TarvixUnity.cmake), __FILE__ is mapped below it, and the
# tests learn where the checkout is from one generated file. A clone whose
# build folder is at the same place below it (build/) makes two compiles
# itself: the batch of that file, and the one that reads the version stamp,
# which holds the configure time. Not shared: the fuzz build's compiles that
# load clang's precompiled headers (see cmake/TarvixFuzz.cmake). And the debug
# information of the sanitizer and fuzz builds names the folder of the clone
# whose compile the cache kept.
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
