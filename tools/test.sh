#!/usr/bin/env bash
# Builds both programs (x86_64 with the tests, and i686) and runs the whole
# test suite under Wine on private displays, tests side by side in worlds of
# their own (tools/wine-env.sh). Arguments go to ctest. QN_WORLDS sets how many
# Wine tests run at once (default 2), QN_JOBS how many tests in all (default
# one more, for the checks that need no Wine).
set -Eeuo pipefail
trap 'echo "test: FAILED (exit $?): $BASH_COMMAND" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
worlds=${QN_WORLDS:-2}
jobs=${QN_JOBS:-$((worlds + 1))}
# Wine's 32-bit half, and emulation where this machine cannot run 32-bit code.
"$root/tools/deps.sh" i686
. "$root/tools/wine-env.sh"
build=${QN_BUILD_DIR:-$root/build}
mkdir -p "$build"
# The Wine prefix is made while the programs build: made once, it takes
# minutes where 32-bit code runs under emulation, nearly all of it in one
# process.
(
  trap - ERR
  qn_env "$build" && qn_prefix i686
) >"$build/prefix.log" 2>&1 &
prefix=$!
"$root/tools/build.sh" i686
qn_built
if ! wait "$prefix"; then
  cat "$build/prefix.log" >&2
  echo "test: the Wine prefix could not be made" >&2
  exit 1
fi
qn_worlds_up "$worlds" i686
cd "$QN_BUILD"
ctest --output-on-failure -j "$jobs" --resource-spec-file "$QN_BUILD/worlds/spec.json" "$@"
