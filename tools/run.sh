#!/usr/bin/env bash
# Builds Quillane and starts it under Wine. With a display, on that display;
# without one, on a private Xvfb: a picture of the main window is saved to
# build/screenshot.png and the program is closed.
set -Eeuo pipefail
trap 'echo "run: FAILED (exit $?): $BASH_COMMAND" >&2' ERR
. "$(dirname "$0")/../tools/wine-env.sh"
# Only the program and the screenshot tool the run uses, not the tests.
qn_built x86_64 quillane qn_screenshot
build=$QN_BUILD
if [ -n "${DISPLAY:-}" ]; then
  qn_up
  "$QN_WINE" "$build/quillane.exe" "$@"
  exit 0
fi
qn_up private
"$QN_WINE" "$build/quillane.exe" "$@" &
pid=$!
# The screenshot tool waits for the main window, captures it and closes it.
"$QN_WINE" "$build/tests/qn_screenshot.exe" "Quillane v1.0" "$build/screenshot.bmp" || true
wait "$pid" 2>/dev/null || true
if [ -f "$build/screenshot.bmp" ]; then
  convert "$build/screenshot.bmp" "$build/screenshot.png"
  rm -f "$build/screenshot.bmp"
  echo "run: saved $build/screenshot.png"
else
  echo "run: no screenshot was taken" >&2
  exit 1
fi
