#!/usr/bin/env bash
# Fetches pictures that nobody here made, from a Debian package, into DEST
# (once): Python's test pictures, one image saved by other programs as a
# bitmap (124-byte header, 32-bit bit fields with alpha), a PNG and a plain
# PPM. The package is downloaded and unpacked here, not installed.
#   tools/fetch-real-pictures.sh DEST
set -euo pipefail
dest=$1
[ -f "$dest/.fetched" ] && exit 0
mkdir -p "$dest/deb"
work=$(cd "$dest" && pwd)
# The testsuite of the machine's own Python 3 (python3.11 on bookworm).
minor=$(/usr/bin/python3 -c 'import sys; print(sys.version_info.minor)')
package=libpython3.$minor-testsuite
(cd "$work/deb" && apt-get -o APT::Sandbox::User=root download -qq "$package")
dpkg-deb -x "$work/deb/$package"_*.deb "$work/deb/root"
for f in python.bmp python.png python.ppm; do
  cp "$work/deb/root/usr/lib/python3.$minor/test/imghdrdata/$f" "$work/$f"
done
rm -rf "$work/deb"
touch "$work/.fetched"
