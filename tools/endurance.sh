#!/usr/bin/env bash
# The endurance run: the real program through many cycles of the whole road,
# its handles, GDI and USER objects, private bytes and heaps sampled every
# hundred cycles (every N when given, a multiple of 4), the growth read from
# the second sample on.
#   tools/endurance.sh [cycles [N]]      (default 300 cycles, every 100)
# The suite runs a short form, without building:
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
# A prefix of its own whose windows Wine does not hand to a window manager:
# the test display has none, and Wine waits two seconds for one at every
# dialog it hides, which makes each cycle take some nine times longer.
export WINEPREFIX=$build/wineprefix-endurance
qn_up private
"$QN_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
export QN_CYCLES=$cycles QN_SAMPLE_EVERY=$every
"$QN_WINE" "$build/tests/qn_endurance.exe" --gtest_color=no </dev/null
