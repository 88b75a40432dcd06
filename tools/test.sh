#!/usr/bin/env bash
# Builds Quillane and runs the whole test suite under Wine on a private display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QN_BUILD_DIR:-$root/build}
"$root/tools/build.sh"
. "$root/tools/wine-env.sh"
qn_env "$build"
trap qn_down EXIT
qn_up private
cd "$build"
ctest --output-on-failure "$@"
