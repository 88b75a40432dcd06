#!/usr/bin/env bash
# The endurance run: the real program through many cycles of the whole road,
# its handles, GDI and USER objects, private bytes and heaps sampled every
# hundred cycles (every N when given, a multiple of 4).
#   tools/endurance.sh [cycles [N]]     (default 300 cycles, every 100)
set -euo pipefail
. "$(dirname "$0")/../tools/wine-env.sh"
cycles=${1:-300}
every=${2:-100}
qn_built
build=$QN_BUILD
# A prefix of its own whose windows Wine does not hand to a window manager:
# the test display has none, and Wine waits two seconds for one at every
# dialog it hides, which would make each cycle take several times longer.
export WINEPREFIX=$build/wineprefix-endurance
qn_up private
"$QN_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
export QN_CYCLES=$cycles QN_SAMPLE_EVERY=$every
"$QN_WINE" "$build/tests/qn_endurance.exe" --gtest_color=no </dev/null
