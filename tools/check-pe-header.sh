#!/usr/bin/env bash
# Checks the PE header fields that decide whether Windows XP loads a program:
#   tools/check-pe-header.sh EXE i686|x86_64
# The machine and the PE kind must be the architecture's, the subsystem the
# GUI one, and the subsystem and OS versions no newer than XP's: 5.1 for the
# 32-bit XP, 5.2 for the x64 edition (its kernel is Server 2003's). A newer
# subsystem version makes XP refuse the file as "not a valid Win32 application".
set -euo pipefail
export LC_ALL=C LANG=C  # objdump speaks the locale's language
exe=$1 arch=$2
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
case "$arch" in
  i686) format=pei-i386 magic=PE32 limit=501 ;;
  x86_64) format=pei-x86-64 magic=PE32+ limit=502 ;;
  *) echo "check-pe-header: unknown architecture '$arch'" >&2; exit 2 ;;
esac
[ -f "$exe" ] || { echo "check-pe-header: $exe: no such file" >&2; exit 2; }
dump=$("$objdump" -p "$exe") || { echo "check-pe-header: $objdump -p $exe failed" >&2; exit 2; }
field() { awk -v f="$1" '$1 == f { print $2; exit }' <<<"$dump"; }
bad=0
check() {  # what, seen, ok?
  if [ "$3" = 1 ]; then echo "ok      $1: $2"; else echo "WRONG   $1: $2"; bad=1; fi
}
seen=$(sed -n 's/.*file format \(.*\)$/\1/p' <<<"$dump" | head -n 1)
check "file format (want $format)" "$seen" "$([ "$seen" = "$format" ] && echo 1)"
seen=$(awk '$1 == "Magic" { print $3; exit }' <<<"$dump" | tr -d '()')
check "PE kind (want $magic)" "$seen" "$([ "$seen" = "$magic" ] && echo 1)"
seen=$(field Subsystem)
check "subsystem (want 2, Windows GUI)" "$seen" "$([ "$((10#${seen:-0}))" = 2 ] && echo 1)"
for kind in Subsystem:subsystem OSystem:OS; do
  name="${kind#*:} version" kind=${kind%%:*}
  major=$(field "Major${kind}Version") minor=$(field "Minor${kind}Version")
  if [ -z "$major" ] || [ -z "$minor" ]; then
    check "$name" "missing" 0
    continue
  fi
  check "$name (at most $((limit / 100)).$((limit % 100)))" "$major.$minor" \
    "$([ $((major * 100 + minor)) -le $limit ] && echo 1)"
done
exit $bad
