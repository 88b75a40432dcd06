#!/usr/bin/env bash
# The checks that keep both programs loadable and runnable on Windows XP's
# machines, shown to refuse what they exist for: tiny programs built from
# xp_probes/ with a Vista-only msvcrt import, an instruction the oldest 64-bit
# processors lack, SSE2 code of their own, the start-up code's exception
# handler taken from kernel32, a map of another link; and the plain probe,
# which every check passes.
set -Eeuo pipefail
trap 'echo "xp_checks_test: FAILED (exit $?): $BASH_COMMAND" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
probes=$root/tests/xp_probes
export LC_ALL=C LANG=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# build NAME ARCH [compiler arguments...]: $work/NAME.exe and its map.
build() {
  local name=$1 arch=$2
  shift 2
  "$arch-w64-mingw32-gcc-win32" -Os -s -o "$work/$name.exe" "-Wl,-Map=$work/$name.map" "$@"
}
build plain64 x86_64 "$probes/probe.c"
build plain32 i686 "$probes/probe.c"
build vista64 x86_64 -DQN_VISTA_IMPORT "$probes/probe.c"
build vista32 i686 -DQN_VISTA_IMPORT "$probes/probe.c"
build sahf x86_64 '-DQN_INSN="sahf"' "$probes/probe.c"
build lahf x86_64 '-DQN_INSN="lahf"' "$probes/probe.c"
build cmpxchg16b x86_64 '-DQN_INSN="lock cmpxchg16b (%rsp)"' "$probes/probe.c"
build popcnt32 i686 '-DQN_INSN="popcnt %eax, %eax"' "$probes/probe.c"
build sse2own i686 -DQN_SIMD -msse2 "$probes/probe.c" "$probes/simd.c"
# The same SSE2 code as libjpeg-turbo's SIMD objects come: members *.asm.obj
# of libjpeg.a.
mkdir "$work/jpeg"
i686-w64-mingw32-gcc-win32 -Os -msse2 -c "$probes/simd.c" -o "$work/jpeg/jprobe-sse2.asm.obj"
(cd "$work/jpeg" && i686-w64-mingw32-ar rcs libjpeg.a jprobe-sse2.asm.obj)
build sse2jpeg i686 -DQN_SIMD "$probes/probe.c" "$work/jpeg/libjpeg.a"
# kernel32 named before MinGW's own libraries, as a link line may do.
build kernel64 x86_64 "$probes/probe.c" -lkernel32

failed=0
# passes WHAT COMMAND...: the check accepts.
passes() {
  local what=$1
  shift
  if "$@" >"$work/out" 2>&1; then
    echo "passed:      $what"
  else
    echo "NOT PASSED:  $what"; cat "$work/out"; failed=1
  fi
}
# refuses WHAT STATUS REASON COMMAND...: the check exits with STATUS and says
# REASON (an extended regular expression).
refuses() {
  local what=$1 status=$2 reason=$3 rc=0
  shift 3
  "$@" >"$work/out" 2>&1 || rc=$?
  if [ "$rc" -ne "$status" ]; then
    echo "NOT REFUSED: $what (exit $rc, not $status)"; cat "$work/out"; failed=1
  elif ! grep -Eq "$reason" "$work/out"; then
    echo "NOT REFUSED FOR ITS REASON: $what"; cat "$work/out"; failed=1
  else
    echo "refused:     $what ($(grep -E "$reason" "$work/out" | head -n 1))"
  fi
}
xp=$root/tools/winxp-api/check-imports
dlls=$root/tools/check-imports.sh
insns=$root/tools/check-instructions.sh

for a in 64:x86_64 32:i686; do
  bits=${a%%:*} arch=${a#*:}
  passes "the plain $arch probe: XP's exports" bash "$xp" "$work/plain$bits.exe"
  passes "the plain $arch probe: system DLLs" bash "$dlls" "$work/plain$bits.exe"
  passes "the plain $arch probe: instructions" bash "$insns" "$work/plain$bits.exe" "$arch" "$work/plain$bits.map"
  refuses "a Vista-only msvcrt import ($arch)" 1 "^not on Windows XP: msvcrt\.dll wcsnlen$" \
    bash "$xp" "$work/vista$bits.exe"
done
for insn in sahf lahf cmpxchg16b; do
  refuses "$insn in the x86_64 program" 1 "^NOT FOR THE OLDEST PROCESSORS: (lock )?$insn" \
    bash "$insns" "$work/$insn.exe" x86_64 "$work/$insn.map"
done
refuses "popcnt in the i686 program" 1 "^NOT FOR THE OLDEST PROCESSORS: popcnt" \
  bash "$insns" "$work/popcnt32.exe" i686 "$work/popcnt32.map"
refuses "SSE2 in the i686 program's own code" 1 "^NOT FOR THE OLDEST PROCESSORS: .*%xmm.* in /" \
  bash "$insns" "$work/sse2own.exe" i686 "$work/sse2own.map"
passes "SSE2 in libjpeg-turbo's SIMD objects (i686)" \
  bash "$insns" "$work/sse2jpeg.exe" i686 "$work/sse2jpeg.map"
refuses "the map of another program" 2 "is it the map of this program\?" \
  bash "$insns" "$work/sse2own.exe" i686 "$work/plain32.map"
refuses "__C_specific_handler from kernel32.dll" 1 "^ELSEWHERE __C_specific_handler from kernel32\.dll" \
  bash "$dlls" "$work/kernel64.exe"
exit $failed
