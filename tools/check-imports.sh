#!/usr/bin/env bash
# Fails when the program imports any DLL that is not part of Windows itself.
set -euo pipefail
export LC_ALL=C LANG=C  # objdump speaks the locale's language
exe=$1
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
allowed='^(kernel32|user32|gdi32|shell32|comdlg32|comctl32|ole32|oleaut32|advapi32|msvcrt|shlwapi|uxtheme|version|winmm)\.dll$'
dlls=$("$objdump" -p "$exe" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
[ -n "$dlls" ] || { echo "no import table found in $exe"; exit 1; }
bad=0
for d in $dlls; do
  if [[ "$d" =~ $allowed ]]; then echo "ok      $d"; else echo "FOREIGN $d"; bad=1; fi
done
exit $bad
