#!/usr/bin/env bash
# Builds Quillane with its benchmarks and runs each under Wine on a private
# display; extra arguments go to every benchmark.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QN_BUILD_DIR:-$root/build}
"$root/tools/build.sh"
. "$root/tools/wine-env.sh"
qn_env "$build"
trap qn_down EXIT
qn_up private
for bench in "$build"/bench/*_bench.exe; do
  echo "== $(basename "$bench" .exe)"
  "$QN_WINE" "$bench" "$@"
done
