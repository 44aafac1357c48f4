#!/usr/bin/env bash
# Installs the dependencies, builds tarvix and runs it with the given
# arguments (default: --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" tarvix
build=${TARVIX_BUILD_DIR:-$root/build}
if [ $# -eq 0 ]; then set -- --help; fi
exec "$build/tarvix" "$@"
