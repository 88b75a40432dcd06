#!/usr/bin/env bash
# The packages made from the programs as built (tools/package.sh without
# building), each checked as it is made; then packages gone wrong, which the
# check must refuse: the other architecture's program, a read-me left in UTF-8
# or with bare LF line ends, a stray file, the licences left out or missing a
# library's notice.
set -Eeuo pipefail
trap 'echo "package_test: FAILED (exit $?): $BASH_COMMAND" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
: "${QN_DIST:?}" "${QN_BUILD_DIR:?}" "${QN_BUILD_DIR_I686:?}"
rm -rf "$QN_DIST"
QN_NO_BUILD=1 "$root/tools/package.sh"
version=$(sed -n 's/^project(Quillane VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
for name in win32 win64; do
  [ -f "$QN_DIST/quillane-$version-$name.zip" ] || { echo "no quillane-$version-$name.zip made"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
good=$QN_DIST/quillane-$version-win32.zip
unzip -q "$good" -d "$work/good"
failed=0
# Makes a broken win32 package from the good one's files after $1 ran in it,
# and expects the check to refuse it.
refuses() {
  local what=$1 step=$2 dir=$work/case zip
  rm -rf "$dir" && cp -r "$work/good" "$dir"
  (cd "$dir" && eval "$step")
  zip=$work/$RANDOM/quillane-$version-win32.zip
  mkdir -p "$(dirname "$zip")"
  (cd "$dir" && zip -q -X "$zip" ./*)
  if "$root/tools/check-package.sh" "$zip" i686 >"$work/out" 2>&1; then
    echo "NOT REFUSED: $what"; failed=1
  elif ! grep -q "^check-package: $zip: " "$work/out"; then
    echo "NOT REFUSED FOR A REASON: $what"; cat "$work/out"; failed=1
  else
    echo "refused:     $what ($(grep "^check-package: $zip: " "$work/out" | head -n 1))"
  fi
}
refuses "the x86_64 program in the win32 package" "cp '$QN_BUILD_DIR/quillane.exe' quillane.exe"
refuses "a read-me in UTF-8" "sed 's/@VERSION@/$version/g' '$root/docs/readme-package.txt' | sed 's/\$/\\r/' > readme.txt"
refuses "a read-me with bare LF line ends" "tr -d '\\r' < readme.txt > r && mv r readme.txt"
refuses "a read-me of another version" "iconv -f CP1251 -t UTF-8 readme.txt | sed 's/$version/9.9.9/' | iconv -f UTF-8 -t CP1251 > r && mv r readme.txt"
refuses "a stray file beside the three" "echo x > extra.txt"
refuses "the licences left out" "rm licenses.txt"
refuses "the licences without the IJG's notice" "grep -v '^This software is based in part' licenses.txt > l; mv l licenses.txt"
refuses "the licences without zlib's" "sed 's/Jean-loup Gailly and Mark Adler//' licenses.txt > l; mv l licenses.txt"
exit $failed
