#!/usr/bin/env bash
# Builds Quillane and runs the whole test suite under Wine on a private display.
set -euo pipefail
. "$(dirname "$0")/../tools/wine-env.sh"
qn_built
build=$QN_BUILD
qn_up private
cd "$build"
ctest --output-on-failure "$@"
