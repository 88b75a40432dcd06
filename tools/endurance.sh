#!/usr/bin/env bash
# The endurance run: the real program through many cycles of the whole road,
# its handles, GDI and USER objects and private bytes sampled every hundred.
#   tools/endurance.sh [cycles]     (default 300)
set -euo pipefail
. "$(dirname "$0")/../tools/wine-env.sh"
qn_built
build=$QN_BUILD
# A prefix of its own whose windows Wine does not hand to a window manager:
# the test display has none, and Wine waits two seconds for one at every
# dialog it hides, which would make each cycle take several times longer.
export WINEPREFIX=$build/wineprefix-endurance
qn_up private
"$QN_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
export QN_CYCLES=${1:-300}
"$QN_WINE" "$build/tests/qn_endurance.exe" --gtest_color=no </dev/null
