#!/usr/bin/env bash
# Makes the packages users download, from both builds:
#   tools/package.sh    dist/quillane-<version>-win32.zip (the i686 program)
#                       dist/quillane-<version>-win64.zip (the x86_64 program)
# Each holds quillane.exe; readme.txt, a short Russian read-me in code page
# 1251 with CR LF line ends, as Notepad on a Russian Windows XP reads it; and
# licenses.txt, the licences of the libraries built into the program
# (libjpeg-turbo with the IJG's, libspng, zlib), taken from the source trees the
# build used, in UTF-8 with a byte-order mark (their authors' names need more
# than code page 1251) and CR LF line ends. The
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

# The source tree of a library as the x86_64 build used it: the one named in
# its cache, or the one it fetched into _deps.
build64=${QN_BUILD_DIR:-$root/build}
source_of() {  # CACHE_VARIABLE DEPS_NAME
  local given
  given=$(sed -n "s/^$1:PATH=//p" "$build64/CMakeCache.txt" 2>/dev/null)
  echo "${given:-$build64/_deps/$2/src}"
}
jpeg=$(source_of QN_LIBJPEG_SOURCE libjpeg) spng=$(source_of QN_SPNG_SOURCE spng)
zlib=$(source_of QN_ZLIB_SOURCE zlib)
licences() {
  local f
  for f in "$jpeg/LICENSE.md" "$jpeg/README.ijg" "$spng/LICENSE" "$zlib/LICENSE"; do
    [ -f "$f" ] || { echo "package: $f is missing (the build fetches it)" >&2; return 1; }
  done
  printf '\xEF\xBB\xBF'
  cat <<'END'
Quillane is built with three libraries, whose licences follow.

This software is based in part on the work of the Independent JPEG Group.

JPEG pictures are decoded by libjpeg-turbo, PNG images inside icons by libspng
over zlib's inflate.

END
  echo "==== libjpeg-turbo: LICENSE.md ===="; echo; cat "$jpeg/LICENSE.md"; echo
  echo "==== libjpeg-turbo: README.ijg (the IJG's licence) ===="; echo; cat "$jpeg/README.ijg"; echo
  echo "==== libspng: LICENSE ===="; echo; cat "$spng/LICENSE"; echo
  echo "==== zlib: LICENSE ===="; echo; cat "$zlib/LICENSE"
}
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
  licences | sed 's/\r\?$/\r/' > "$stage/$name/licenses.txt"
  touch -r "$exe" "$stage/$name/readme.txt" "$stage/$name/licenses.txt"
  (cd "$stage/$name" && zip -q -X "$zip" quillane.exe readme.txt licenses.txt)
  "$root/tools/check-package.sh" "$zip" "$arch" "$exe"
  echo "package: made $zip"
done
