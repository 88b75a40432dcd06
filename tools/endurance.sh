#!/usr/bin/env bash
# The endurance run: the real program through many cycles of the whole road,
# its handles, GDI and USER objects, private bytes and heaps sampled every
# hundred cycles (every N when given, a multiple of 4), the growth read from
# the second sample on.
#   tools/endurance.sh [cycles [N]]      (default 300 cycles, every 100)
# The suite runs a short form of the same program (QN_CYCLES=12,
# QN_SAMPLE_EVERY=4) in one of its worlds; with a build made already:
#   tools/endurance.sh --built BUILD_DIR cycles N
set -euo pipefail
. "$(dirname "$0")/../tools/wine-env.sh"
if [ "${1:-}" = --built ]; then
  qn_env "$2"
  trap qn_down EXIT
  shift 2
else
  qn_built
fi
cycles=${1:-300}
every=${2:-100}
build=$QN_BUILD
# A prefix of its own, on a private display whose windows Wine does not hand
# to a window manager (qn_up).
export WINEPREFIX=$build/wineprefix-endurance
qn_up private
export QN_CYCLES=$cycles QN_SAMPLE_EVERY=$every
"$QN_WINE" "$build/tests/qn_endurance.exe" --gtest_color=no </dev/null
