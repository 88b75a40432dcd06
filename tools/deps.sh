#!/usr/bin/env bash
# Installs what the build and the tests need, when it is missing, and says what
# it changes on the machine.
#   tools/deps.sh          packages for the build, Wine, Xvfb and the locales
#   tools/deps.sh i686     also what runs the 32-bit program: Wine's 32-bit half
#                          and, only where this machine cannot run 32-bit code
#                          itself, emulation of it through qemu-user
set -euo pipefail
say() { echo "deps: $*"; }
fail() { echo "deps: FAILED: $*" >&2; exit 1; }
SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
updated=""
apt_install() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  if [ -z "$updated" ]; then
    $SUDO apt-get update -qq || fail "apt-get update"
    updated=1
  fi
  say "installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    >/tmp/qn-apt.log 2>&1 || { tail -n 20 /tmp/qn-apt.log >&2; fail "apt-get install ${missing[*]}"; }
}

command -v dpkg-query >/dev/null && command -v apt-get >/dev/null \
  || fail "this is not a Debian system (dpkg-query and apt-get are needed)"

apt_install cmake ninja-build g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-x86-64 \
  wine wine64 xvfb xauth locales nasm dpkg-dev googletest x11-apps imagemagick \
  clang libclang-rt-14-dev zip unzip fonts-wine ccache

# Wine takes a process's ANSI code page from its locale: 1251, 1252 and 932.
# They are listed in /etc/locale.gen as well: installing a libc package (wine32
# brings libc6:i386) runs locale-gen, which rebuilds the archive from that list
# and drops any locale made by hand.
qn_locales() {
  local loc
  for loc in ru_RU en_US ja_JP; do
    if ! grep -qi "^$loc\.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null; then
      echo "$loc.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null || fail "adding $loc.UTF-8 to /etc/locale.gen"
    fi
    if ! locale -a 2>/dev/null | grep -qi "^$loc\.utf-\?8$"; then
      say "generating the locale $loc.UTF-8"
      $SUDO localedef -i "$loc" -f UTF-8 "$loc.UTF-8" || fail "localedef $loc.UTF-8"
    fi
  done
}
qn_locales

[ "${1:-}" = i686 ] || exit 0

# A 32-bit ELF of 93 bytes that only calls exit(0): can this machine run it?
probe=$(mktemp /tmp/qn-elf32.XXXXXX)
trap 'rm -f "$probe"' EXIT
printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\002\000\003\000\001\000\000\000\124\200\004\010\064\000\000\000\000\000\000\000\000\000\000\000\064\000\040\000\001\000\050\000\000\000\000\000\001\000\000\000\000\000\000\000\000\200\004\010\000\200\004\010\135\000\000\000\135\000\000\000\005\000\000\000\000\020\000\000\270\001\000\000\000\061\333\315\200' >"$probe"
chmod +x "$probe"
if "$probe" 2>/dev/null; then
  say "this machine runs 32-bit programs itself"
else
  say "this machine cannot run 32-bit programs itself: enabling emulation through qemu-user"
  apt_install qemu-user-static
  if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
    say "mounting binfmt_misc on /proc/sys/fs/binfmt_misc"
    $SUDO mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || fail "mount binfmt_misc"
  fi
  if [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
    say "registering /usr/bin/qemu-i386-static for 32-bit x86 programs (binfmt_misc entry qemu-i386)"
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
      | $SUDO tee /proc/sys/fs/binfmt_misc/register >/dev/null || fail "registering qemu-i386 with binfmt_misc"
  fi
  "$probe" || fail "a 32-bit program still does not run after enabling emulation"
fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  say "adding the i386 architecture to dpkg (for wine32)"
  $SUDO dpkg --add-architecture i386 || fail "dpkg --add-architecture i386"
  updated=""
fi
apt_install wine32:i386
qn_locales
