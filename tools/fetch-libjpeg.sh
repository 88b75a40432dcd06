#!/usr/bin/env bash
# Fetches libjpeg-turbo's source from Debian's source package into $1 (once).
# A private apt configuration adds the deb-src line for the machine's own release,
# so the machine's own apt set-up is left alone.
set -euo pipefail
dest=$1
version=${QN_LIBJPEG_VERSION:-1:2.1.5-2}
[ -f "$dest/.fetched" ] && exit 0
mkdir -p "$dest"
work=$(cd "$dest" && pwd)
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
echo "deb-src http://deb.debian.org/debian $codename main" > "$work/apt/sources.list"
opts=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
      -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
      -o "APT::Sandbox::User=root")
apt-get "${opts[@]}" update -qq
(cd "$work" && apt-get "${opts[@]}" source -qq --only-source "libjpeg-turbo=$version")
src=$(find "$work" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
[ -n "$src" ] || { echo "fetch-libjpeg: no source tree" >&2; exit 1; }
ln -sfn "$src" "$work/src"
touch "$work/.fetched"
