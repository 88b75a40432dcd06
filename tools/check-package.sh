#!/usr/bin/env bash
# Checks a package made by tools/package.sh:
#   tools/check-package.sh ZIP i686|x86_64 [EXE]
# It must hold exactly quillane.exe and readme.txt; the program must be one of
# that architecture whose header Windows XP accepts (and the very file EXE,
# when given); the read-me must be the project's, in code page 1251 with CR LF
# line ends, naming the package's version.
set -Eeuo pipefail
trap 'echo "check-package: FAILED (exit $?): $BASH_COMMAND" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
zip=$1 arch=$2 exe=${3:-}
version=$(basename "$zip" | sed -n 's/^quillane-\([0-9][0-9.]*\)-win\(32\|64\)\.zip$/\1/p')
[ -n "$version" ] || { echo "check-package: $zip is not named quillane-<version>-win32|win64.zip" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bad=0
wrong() { echo "check-package: $zip: $*" >&2; bad=1; }

names=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
[ "$names" = "quillane.exe readme.txt " ] || wrong "holds '$names', not quillane.exe and readme.txt"
unzip -q -o "$zip" -d "$work"
if ! header=$("$root/tools/check-pe-header.sh" "$work/quillane.exe" "$arch"); then
  wrong "quillane.exe is not an $arch program XP loads: $(grep -v '^ok' <<<"$header" | tr '\n' ' ')"
fi
if [ -n "$exe" ] && ! cmp -s "$exe" "$work/quillane.exe"; then wrong "quillane.exe differs from $exe"; fi

readme=$work/readme.txt
if ! perl -0777 -ne 'exit(/(?<!\r)\n|\r(?!\n)/ || !/\r\n\z/ ? 1 : 0)' "$readme"; then
  wrong "readme.txt has a line end that is not CR LF"
fi
if iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null 2>&1; then
  wrong "readme.txt reads as UTF-8: it must be code page 1251"
fi
if ! text=$(iconv -f CP1251 -t UTF-8 "$readme" | tr -d '\r'); then
  wrong "readme.txt is not valid code page 1251"
elif [ "$text" != "$(sed "s/@VERSION@/$version/g" "$root/docs/readme-package.txt")" ]; then
  wrong "readme.txt is not docs/readme-package.txt for version $version"
fi
[ $bad = 0 ] && echo "check-package: $zip: ok ($arch, version $version)"
exit $bad
