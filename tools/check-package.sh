#!/usr/bin/env bash
# Checks a package made by tools/package.sh:
#   tools/check-package.sh ZIP i686|x86_64 [EXE]
# It must hold exactly quillane.exe, readme.txt and licenses.txt; the program must be one of
# that architecture whose header Windows XP accepts (and the very file EXE,
# when given); the read-me must be the project's, in code page 1251 with CR LF
# line ends, naming the package's version; the licences must carry the notices
# the libraries ask a binary copy to carry.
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
[ "$names" = "licenses.txt quillane.exe readme.txt " ] ||
  wrong "holds '$names', not quillane.exe, readme.txt and licenses.txt"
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
licences=$work/licenses.txt
if [ -f "$licences" ]; then
  [ "$(head -c 3 "$licences" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
    wrong "licenses.txt does not start with UTF-8's byte-order mark"
  iconv -f UTF-8 -t UTF-8 "$licences" >/dev/null 2>&1 || wrong "licenses.txt is not UTF-8"
  if ! perl -0777 -ne 'exit(/(?<!\r)\n|\r(?!\n)/ || !/\r\n\z/ ? 1 : 0)' "$licences"; then
    wrong "licenses.txt has a line end that is not CR LF"
  fi
  flat=$(tr -d '\r' < "$licences" | tr -s ' \n' '  ')
  notice() {  # WHAT TEXT
    grep -qiF -- "$2" <<<"$flat" || wrong "licenses.txt lacks $1"
  }
  # The statement itself, on a line of its own (the licences quote it as a condition).
  # Read whole first: grep -q leaving a pipe early kills its writer, which
  # pipefail would take for a missing notice.
  grep -qx "This software is based in part on the work of the Independent JPEG Group." \
    <<<"$(tr -d '\r' < "$licences")" || wrong "licenses.txt lacks the IJG's notice"
  notice "the IJG's licence" "This software is copyright (C) 1991-2020, Thomas G. Lane, Guido Vollbeding"
  notice "libjpeg-turbo's BSD licence" "Neither the name of the libjpeg-turbo Project nor the names of its contributors"
  notice "libspng's BSD licence" "Copyright (c) 2018-2022, Randy"
  notice "zlib's licence" "(C) 1995-2022 Jean-loup Gailly and Mark Adler"
fi
[ $bad = 0 ] && echo "check-package: $zip: ok ($arch, version $version)"
exit $bad
