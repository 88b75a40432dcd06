#!/usr/bin/env bash
# Builds Quillane and runs every benchmark under Wine on a private display.
# Prints medians and ratios; a missed target is reported, never a failure.
#   bench/run.sh            all benchmarks
#   bench/run.sh startup    only those whose name contains "startup"
set -euo pipefail
. "$(dirname "$0")/../tools/wine-env.sh"
"$QN_ROOT/tools/build.sh" i686 >/dev/null
qn_built
build=$QN_BUILD root=$QN_ROOT
qn_up private
size() { stat -c %s "$1"; }
x64=$(size "$build/quillane.exe")
echo "size: quillane.exe x86_64 $x64 bytes ($((x64 / 1024)) KB, target <= 768 KB)"
i686=$root/build-i686/quillane.exe
[ -f "$i686" ] && echo "size: quillane.exe i686 $(size "$i686") bytes ($(( $(size "$i686") / 1024 )) KB)"
for exe in "$build"/bench/*_bench.exe; do
  name=$(basename "$exe" .exe)
  [ -n "${1:-}" ] && [[ "$name" != *"$1"* ]] && continue
  echo "== $name"
  "$QN_WINE" "$exe" </dev/null || echo "$name: exited with $?"
done
