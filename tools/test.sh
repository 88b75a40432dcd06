#!/usr/bin/env bash
# Builds both programs (x86_64 with the tests, and i686) and runs the whole
# test suite under Wine on a private display. Arguments go to ctest.
set -Eeuo pipefail
trap 'echo "test: FAILED (exit $?): $BASH_COMMAND" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
# Wine's 32-bit half, and emulation where this machine cannot run 32-bit code.
"$root/tools/deps.sh" i686
"$root/tools/build.sh" i686
. "$root/tools/wine-env.sh"
qn_built
build=$QN_BUILD
qn_up private i686
cd "$build"
ctest --output-on-failure "$@"
