#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# its own folder (build-sanitize/) and runs the whole suite there; arguments
# go to ctest. Not part of CI: the build takes about 35 minutes on 6 cores.
# TARVIX_SANITIZE_JOBS caps the compiles and the tests run at once (all
# cores by default), on a machine shared with others.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVIX_SANITIZE_BUILD_DIR:-$root/build-sanitize}
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
# Warnings stay warnings here: the instrumentation makes GCC's flow-based
# warnings (-Wmaybe-uninitialized and the like) report code that is fine,
# and GCC's manual advises against -Werror with sanitizers.
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DTARVIX_WERROR=OFF >/dev/null
fi
jobs=${TARVIX_SANITIZE_JOBS:-$(nproc)}
cmake --build "$build" -j "$jobs"
# The tests pass these on to the programs they start (testing::IsolatedEnv).
# The suppressions name leaks inside libraries that are not ours.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$root/scripts/sanitize.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
