#!/usr/bin/env bash
# Checks the functions the program looks up at run time (GetProcAddress through
# qn::systemFunction) against the lists of what Windows XP's DLLs export:
#   tools/check-lookups.sh LISTS_DIR [SOURCE_DIR]
# LISTS_DIR holds <dll>.txt and <dll>.2003-only.txt (the same lists the import
# check reads), or <dll>.i686.txt and <dll>.x86_64.txt, one per program. A name missing from its DLL's list, or only on Server 2003,
# fails; so does a GetProcAddress call of the program's own outside
# platform/system_library.h, or a lookup whose DLL and name are not two plain
# string literals, since neither could be checked. A name newer than XP passes
# only when tools/late-lookups.txt names it: looked up on purpose, with a way
# on without it.
set -euo pipefail
late=$(dirname "$0")/late-lookups.txt
lists=$1
src=${2:-$(cd "$(dirname "$0")/.." && pwd)}
dirs=(app drives folder platform)
bad=0
# The program's own code, each file on one line, so a call broken over lines is seen whole.
sources=$(cd "$src" && find "${dirs[@]}" -name '*.cpp' -o -name '*.h' -o -name '*.c' | sort)
for f in $sources; do
  [ "$f" = platform/system_library.h ] && continue
  if grep -q 'GetProcAddress' "$src/$f"; then
    echo "UNCHECKED GetProcAddress in $f: look functions up with qn::systemFunction"
    bad=1
  fi
done
checked=0
while IFS= read -r call; do
  if [[ "$call" =~ \(\ *\"([A-Za-z0-9_]+)\.dll\"\ *,\ *\"([A-Za-z0-9_]+)\"\ *\)$ ]]; then
    dll=${BASH_REMATCH[1],,} name=${BASH_REMATCH[2]}
    checked=$((checked + 1))
    # A DLL with one list per architecture (msvcrt) must have the name in both.
    lists_of=("$lists/$dll.txt")
    [ -f "$lists/$dll.txt" ] || lists_of=("$lists/$dll.i686.txt" "$lists/$dll.x86_64.txt")
    missing=0 found=1
    for l in "${lists_of[@]}"; do
      [ -f "$l" ] || missing=1
      [ -f "$l" ] && ! grep -qxF "$name" "$l" && found=0
    done
    if [ "$missing" = 1 ]; then
      echo "NO LIST  $dll.dll $name"
      bad=1
    elif [ "$found" = 0 ] && grep -qE "^$dll $name( |\$)" "$late"; then
      echo "later    $dll.dll $name (looked up on purpose, see $(basename "$late"))"
    elif [ "$found" = 0 ]; then
      echo "NOT ON XP $dll.dll $name"
      bad=1
    elif [ -f "$lists/$dll.2003-only.txt" ] && grep -qxF "$name" "$lists/$dll.2003-only.txt"; then
      echo "NOT ON XP (Server 2003 only) $dll.dll $name"
      bad=1
    else
      echo "ok       $dll.dll $name"
    fi
  else
    echo "UNCHECKED lookup: $call"
    bad=1
  fi
done < <(cd "$src" && for f in $sources; do tr '\n' ' ' < "$f"; echo; done \
           | grep -oE 'systemFunction<[^;]*;' | grep -oE 'systemFunction<.*>\([^)]*\)' | sed 's/^systemFunction<.*>(/(/')
if [ "$checked" -eq 0 ]; then
  echo "no run-time lookup found in ${dirs[*]}: is the source folder right?"
  bad=1
fi
exit $bad
