#!/usr/bin/env bash
# Fetches a Debian source package, at a pinned version, into DEST (once); the
# tree is DEST/src. A private apt configuration adds the deb-src lines for the
# machine's own release and its security updates, so the machine's own apt
# set-up is left alone.
#   tools/fetch-source.sh PACKAGE VERSION DEST
set -euo pipefail
package=$1 version=$2 dest=$3
[ -f "$dest/.fetched" ] && exit 0
mkdir -p "$dest"
work=$(cd "$dest" && pwd)
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
{
  echo "deb-src http://deb.debian.org/debian $codename main"
  echo "deb-src http://deb.debian.org/debian-security $codename-security main"
} > "$work/apt/sources.list"
opts=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
      -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
      -o "APT::Sandbox::User=root")
apt-get "${opts[@]}" update -qq
(cd "$work" && apt-get "${opts[@]}" source -qq --only-source "$package=$version")
src=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name "$package-*" | head -n 1)
[ -n "$src" ] || { echo "fetch-source: no source tree of $package" >&2; exit 1; }
ln -sfn "$src" "$work/src"
touch "$work/.fetched"
