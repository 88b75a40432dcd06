#!/usr/bin/env bash
# Checks that the program's includes run only downward:
#   app  >  app/panels  >  folder, folder/editors  >  drives
#        >  platform/controls | platform/system | platform/pictures  >  platform
# A file may include its own folder and any lower layer; the three rooms of the
# platform layer do not include each other. The portable picture code (every
# file in platform/pictures/ not named *_win.*) includes no windows.h and
# nothing outside its room but platform/geometry.h, so it also builds natively.
# No two files include each other, directly or round a longer loop.
#   tools/check-layers.sh [SOURCE_DIR]
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$src"
rank() {
  case $1 in
    platform) echo 0 ;;
    platform/controls | platform/system | platform/pictures) echo 1 ;;
    drives) echo 2 ;;
    folder | folder/editors) echo 3 ;;
    app/panels) echo 4 ;;
    app) echo 5 ;;
    *) echo "" ;;
  esac
}
layer() { case $1 in folder/editors) echo folder ;; *) echo "$1" ;; esac; }
bad=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
files=$(find app drives folder platform -name '*.h' -o -name '*.cpp' -o -name '*.c' | sort)
for f in $files; do
  dir=$(dirname "$f")
  own=$(rank "$dir")
  if [ -z "$own" ]; then echo "UNKNOWN FOLDER $dir ($f): give it a layer here"; bad=1; continue; fi
  portable=
  if [ "$dir" = platform/pictures ] && [[ "$(basename "$f")" != *_win.* ]]; then
    portable=1
    if grep -q '^#include <windows.h>' "$f"; then echo "WINDOWS.H in portable $f"; bad=1; fi
  fi
  echo "$f $f" >> "$edges"
  while IFS= read -r inc; do
    idir=$(dirname "$inc")
    case $idir in app* | drives* | folder* | platform*) ;; *) continue ;; esac
    [ -f "$inc" ] || { echo "MISSING $inc (included by $f)"; bad=1; continue; }
    echo "$f $inc" >> "$edges"
    theirs=$(rank "$idir")
    if [ "$(layer "$idir")" = "$(layer "$dir")" ]; then
      :
    elif [ -z "$theirs" ] || [ "$theirs" -ge "$own" ]; then
      echo "UPWARD $f includes $inc"; bad=1
    fi
    if [ -n "$portable" ] && [ "$idir" != platform/pictures ] && [ "$inc" != platform/geometry.h ]; then
      echo "NOT PORTABLE $f includes $inc"; bad=1
    fi
    if [ -n "$portable" ] && [[ "$(basename "$inc")" == *_win.* ]]; then
      echo "NOT PORTABLE $f includes $inc"; bad=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f")
done
if ! tsort "$edges" > /dev/null 2> "$edges.loop"; then
  echo "INCLUDE LOOP:"; sed 's/^/  /' "$edges.loop"; bad=1
fi
rm -f "$edges.loop"
if [ "$bad" = 0 ]; then echo "layers: $(echo "$files" | wc -l) files, includes run downward, no loops"; fi
exit "$bad"
