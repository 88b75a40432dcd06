#!/usr/bin/env bash
# Makes the packages users download, from both builds:
#   tools/package.sh    dist/quillane-<version>-win32.zip (the i686 program)
#                       dist/quillane-<version>-win64.zip (the x86_64 program)
# Each holds quillane.exe and readme.txt, a short Russian read-me in code page
# 1251 with CR LF line ends, as Notepad on a Russian Windows XP reads it. The
# version is the project's (CMakeLists.txt). Every package is checked after it
# is made (tools/check-package.sh).
# QN_DIST names another output folder; QN_NO_BUILD=1 packs the programs as
# they are in the build folders (build/, build-i686/ or QN_BUILD_DIR,
# QN_BUILD_DIR_I686) without building.
set -Eeuo pipefail
trap 'echo "package: FAILED (exit $?): $BASH_COMMAND" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(Quillane VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "package: no version in $root/CMakeLists.txt" >&2; exit 1; }
dist=${QN_DIST:-$root/dist}
if [ "${QN_NO_BUILD:-}" != 1 ]; then
  "$root/tools/build.sh" x86_64 quillane
  "$root/tools/build.sh" i686
fi
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for pair in i686:win32 x86_64:win64; do
  arch=${pair%%:*} name=${pair#*:}
  if [ "$arch" = i686 ]; then exe=${QN_BUILD_DIR_I686:-$root/build-i686}/quillane.exe
  else exe=${QN_BUILD_DIR:-$root/build}/quillane.exe; fi
  [ -f "$exe" ] || { echo "package: $exe is missing (tools/build.sh $arch makes it)" >&2; exit 1; }
  zip=$dist/quillane-$version-$name.zip
  rm -rf "${stage:?}/$name" "$zip"
  mkdir -p "$stage/$name"
  cp "$exe" "$stage/$name/quillane.exe"
  sed "s/@VERSION@/$version/g" "$root/docs/readme-package.txt" | iconv -f UTF-8 -t CP1251 \
    | sed 's/$/\r/' > "$stage/$name/readme.txt"
  touch -r "$exe" "$stage/$name/readme.txt"
  (cd "$stage/$name" && zip -q -X "$zip" quillane.exe readme.txt)
  "$root/tools/check-package.sh" "$zip" "$arch" "$exe"
  echo "package: made $zip"
done
