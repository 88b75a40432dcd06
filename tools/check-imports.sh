#!/usr/bin/env bash
# Fails when the program imports any DLL that is not part of Windows itself,
# or takes a runtime function from another DLL than the one that has it on
# every Windows it runs on.
set -euo pipefail
export LC_ALL=C LANG=C  # objdump speaks the locale's language
exe=$1
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
allowed='^(kernel32|user32|gdi32|shell32|comdlg32|comctl32|ole32|oleaut32|advapi32|msvcrt|shlwapi|uxtheme|version|winmm)\.dll$'
table=$("$objdump" -p "$exe")
dlls=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$table" | sort -u)
[ -n "$dlls" ] || { echo "no import table found in $exe"; exit 1; }
bad=0
for d in $dlls; do
  if [[ "$d" =~ $allowed ]]; then echo "ok      $d"; else echo "FOREIGN $d"; bad=1; fi
done
# "<dll> <function>" for every import by name.
imports=$(awk '/DLL Name:/ { dll = tolower($3); next }
               dll != "" && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ { print dll, $3 }
               /^$/ { dll = "" }' <<<"$table")
# The 64-bit start-up code's exception handler: XP x64's msvcrt.dll exports
# it, its kernel32.dll may not.
home=(__C_specific_handler msvcrt.dll)
for ((i = 0; i < ${#home[@]}; i += 2)); do
  name=${home[i]} want=${home[i + 1]}
  from=$(awk -v n="$name" '$2 == n { print $1 }' <<<"$imports" | sort -u | tr '\n' ' ')
  from=${from% }
  if [ -z "$from" ]; then
    echo "ok      $name not imported"
  elif [ "$from" = "$want" ]; then
    echo "ok      $name from $want"
  else
    echo "ELSEWHERE $name from $from, not $want"
    bad=1
  fi
done
exit $bad
