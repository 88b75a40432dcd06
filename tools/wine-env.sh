# Sourced by the run and test scripts and by the ctest wrapper: one place that
# knows how Quillane's Wine environment is laid out.
#   qn_env BUILD_DIR     exports the environment (private prefix, Russian locale)
#   qn_up                starts a private Xvfb when needed, creates the prefix once,
#                        gives it Wine's MS Sans Serif,
#                        starts a persistent wineserver; qn_down undoes all of it
#   qn_built             builds (arguments go to build.sh), exports the environment
#                        of $QN_BUILD_DIR or build/ and undoes qn_up at exit
QN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

qn_env() {
  local build; build=$(cd "$1" && pwd)
  # Looked up here, not when sourced: on a fresh machine Wine comes with the build's
  # package step, after this file is read.
  QN_WINE=${QN_WINE:-/usr/lib/wine/wine64}
  [ -x "$QN_WINE" ] || QN_WINE=$(command -v wine64 || command -v wine || true)
  if [ -z "$QN_WINE" ]; then
    echo "wine-env: Wine is not installed (tools/deps.sh installs it)" >&2
    return 1
  fi
  export QN_BUILD=$build
  export WINEPREFIX=$build/wineprefix
  export WINEARCH=win64
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # For Wine, not for this shell: a shell started before tools/deps.sh made the
  # locale cannot take it up (the C library remembers it had none) and would
  # warn here, though every program started from now on gets it.
  export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 2>/dev/null
  export QN_WINE
  qn_guest_base
}

# Where 32-bit programs run under qemu-user (tools/deps.sh), qemu keeps a
# 32-bit process's memory at an offset in its host process (its guest base),
# while the wineserver reads and writes another process's memory at the
# addresses that process itself uses: ReadProcessMemory and WriteProcessMemory
# on a 32-bit program land that offset away from where it looks. The offset is
# pinned here (qemu reads QEMU_GUEST_BASE) and told to the tests (QN_GUEST_BASE),
# which drive the program's dialogs through its memory. At least the kernel's
# lowest mapping address; qemu cannot use 0.
qn_guest_base() {
  local entry=/proc/sys/fs/binfmt_misc/qemu-i386 low
  unset QEMU_GUEST_BASE QN_GUEST_BASE
  [ -r "$entry" ] && grep -qx enabled "$entry" || return 0
  low=$(cat /proc/sys/vm/mmap_min_addr 2>/dev/null || echo 0)
  [ "$low" -ge 65536 ] 2>/dev/null || low=65536
  low=$(( (low + 65535) / 65536 * 65536 ))
  export QEMU_GUEST_BASE=$(printf '0x%x' "$low") QN_GUEST_BASE=$(printf '0x%x' "$low")
}

# Root writes any file whatever its permissions, where Windows refuses to
# write a read-only one: Wine started by root would let the program write what
# Windows would not. So Wine runs without that power (it still owns the prefix):
# every Wine command goes through "${QN_WINE_RIGHTS[@]}".
QN_WINE_RIGHTS=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  QN_WINE_RIGHTS=(setpriv --bounding-set -dac_override,-dac_read_search --)
fi

QN_XVFB_PIDS=""
QN_WORLDS=()
qn_xvfb_start() {
  local n
  for n in $(seq 91 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -ac >/dev/null 2>&1 &
    local pid=$!
    local i
    for i in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$pid" 2>/dev/null; then
      export DISPLAY=":$n"
      QN_XVFB_PIDS="$QN_XVFB_PIDS $pid"
      return 0
    fi
  done
  echo "wine-env: could not start Xvfb" >&2
  return 1
}

# Arguments: "private" forces a private Xvfb even when a display exists;
# "i686" makes sure the prefix has its 32-bit half (syswow64), which the
# 32-bit program and the attrib commands it runs need.
qn_up() {
  local private="" want32="" a
  for a in "$@"; do
    case "$a" in private) private=1 ;; i686) want32=i686 ;; esac
  done
  if [ -n "$private" ] || [ -z "${DISPLAY:-}" ]; then qn_xvfb_start; fi
  qn_prefix $want32
  qn_serve
}

# Makes the prefix ready (created once, fonts, window-manager setting) and
# leaves no Wine process of it running, so that it can be copied.
qn_prefix() {
  local wow=$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll
  # Wine gives a prefix its 32-bit half only when it makes the prefix (wineboot
  # -u does not add one), so a prefix made before wine32 was installed, by
  # tools/run.sh say, is made again; it holds nothing of ours. Wine adds it on
  # an update, slowly under emulation (minutes).
  if [ "${1:-}" = i686 ] && [ -f "$WINEPREFIX/system.reg" ] && [ ! -f "$wow" ]; then
    echo "wine-env: the Wine prefix in $WINEPREFIX has no 32-bit half: making it again"
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine-env: creating the Wine prefix in $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "${QN_WINE_RIGHTS[@]}" "$QN_WINE" wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
  if [ "${1:-}" = i686 ] && [ ! -f "$wow" ]; then
    echo "wine-env: the Wine prefix has no 32-bit half (tools/deps.sh i686 installs wine32)" >&2
    return 1
  fi
  qn_fonts
  qn_managed
  wineserver -w
}

# The server opens the files for every Wine program; persistent for the run.
qn_serve() {
  "${QN_WINE_RIGHTS[@]}" wineserver -p
  # Wine's own background processes start with the first program and keep its
  # standard handles; start them here, detached, so ctest's pipes are not held.
  "${QN_WINE_RIGHTS[@]}" "$QN_WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# On a private display there is no window manager, and Wine, which hands its
# top-level windows to one, waits for it at every window it shows or hides (two
# seconds for each dialog). There its windows are left unmanaged: Wine moves,
# activates and focuses them itself. On the user's own display they go back to
# the window manager.
qn_managed() {
  local key='HKCU\Software\Wine\X11 Driver' now=""
  grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null && now=N
  if [ -n "$QN_XVFB_PIDS" ]; then
    [ "$now" = N ] || "${QN_WINE_RIGHTS[@]}" "$QN_WINE" reg add "$key" /v Managed /t REG_SZ /d N /f \
      </dev/null >/dev/null 2>&1 || echo "wine-env: could not leave Wine's windows unmanaged: every dialog will wait for a window manager" >&2
  elif [ "$now" = N ]; then
    "${QN_WINE_RIGHTS[@]}" "$QN_WINE" reg delete "$key" /v Managed /f </dev/null >/dev/null 2>&1 || true
  fi
}

# Worlds for tests run side by side: each its own prefix (a copy of the
# first), display, Recycle Bin (Wine's trash follows XDG_DATA_HOME) and
# wineserver, so that two tests share no window, drive letter, file or trash.
# World 1 is the build's own prefix, the one a test run without ctest's
# resource allocation uses. ctest hands a test its world through
# CTEST_RESOURCE_GROUP_0_WORLDS, which tools/wine-run reads.
#   qn_worlds_up N [i686]   also writes $QN_BUILD/worlds/spec.json for ctest
qn_worlds_up() {
  local n=$1 want32=${2:-} k prefix base=$WINEPREFIX dir=$QN_BUILD/worlds
  mkdir -p "$dir"
  qn_xvfb_start
  qn_prefix $want32
  qn_world_file 1
  for k in $(seq 2 "$n"); do
    prefix=$QN_BUILD/wineprefix-$k
    # A copy is made afresh when the first prefix was made again.
    if [ ! -f "$prefix/system.reg" ] || [ "$base/system.reg" -nt "$prefix/system.reg" ]; then
      echo "wine-env: copying the Wine prefix for world $k"
      rm -rf "$prefix"
      cp -a "$base" "$prefix"
      touch "$prefix/system.reg"
    fi
    export WINEPREFIX=$prefix XDG_DATA_HOME=$dir/$k/data
    mkdir -p "$XDG_DATA_HOME"
    qn_xvfb_start
    qn_fonts
    wineserver -w
    qn_world_file "$k"
    qn_serve
  done
  export WINEPREFIX=$base
  unset XDG_DATA_HOME
  . "$dir/1.env"
  qn_serve
  {
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"worlds": ['
    for k in $(seq 1 "$n"); do printf '%s{"id": "%s", "slots": 1}' "$([ "$k" = 1 ] || echo ', ')" "$k"; done
    printf ']}]}\n'
  } >"$dir/spec.json"
}

qn_world_file() {
  {
    echo "export WINEPREFIX='$WINEPREFIX' DISPLAY='$DISPLAY'"
    if [ -n "${XDG_DATA_HOME:-}" ]; then echo "export XDG_DATA_HOME='$XDG_DATA_HOME'"; else echo "unset XDG_DATA_HOME"; fi
  } >"$QN_BUILD/worlds/$1.env"
  QN_WORLDS+=("$WINEPREFIX")
}

# Wine names the bitmap font file of "MS Sans Serif" (one per code page) in the
# prefix's registry and loads it from the prefix's windows\Fonts only. Debian's
# fonts-wine leaves Wine's fonts in /usr/share/wine/fonts, which this Wine does
# not read, so without a copy the program's captions come out in DejaVu Sans,
# too wide for their controls. Cheap enough to run every time, which also mends
# an existing prefix.
qn_fonts() {
  local src=${QN_WINE_FONTS:-/usr/share/wine/fonts} dst=$WINEPREFIX/drive_c/windows/Fonts f
  if ! compgen -G "$src/sserif*.fon" >/dev/null; then
    echo "wine-env: Wine's MS Sans Serif is missing from $src (fonts-wine): captions will be drawn too wide" >&2
    return 0
  fi
  mkdir -p "$dst"
  for f in "$src"/sserif*.fon "$src"/ssee*.fon "$src"/ssef*.fon; do
    if [ "$f" -nt "$dst/${f##*/}" ]; then cp "$f" "$dst/"; fi
  done
  # Wine registers the MS Sans Serif of the code page the last program ran
  # under: Western for 1252 and 932, so the program's Cyrillic request fell
  # back to DejaVu Sans there and its captions came out cut. The Cyrillic one
  # is registered under a name of its own, which Wine leaves alone, as on a
  # Windows that carries the Cyrillic fonts.
  if ! grep -q '^"MS Sans Serif Cyrillic"=' "$WINEPREFIX/system.reg" 2>/dev/null; then
    "${QN_WINE_RIGHTS[@]}" "$QN_WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
      /v "MS Sans Serif Cyrillic" /d sserifer.fon /f </dev/null >/dev/null 2>&1 \
      || echo "wine-env: could not register Wine's Cyrillic MS Sans Serif: captions under other code pages will be drawn too wide" >&2
  fi
}

qn_down() {
  local p saved=$WINEPREFIX
  for p in "${QN_WORLDS[@]}" "$saved"; do
    WINEPREFIX=$p wineserver -k 2>/dev/null || true
    WINEPREFIX=$p wineserver -w 2>/dev/null || true
  done
  for p in $QN_XVFB_PIDS; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  QN_XVFB_PIDS=""
  QN_WORLDS=()
}

qn_built() {
  "$QN_ROOT/tools/build.sh" "$@"
  qn_env "${QN_BUILD_DIR:-$QN_ROOT/build}"
  trap qn_down EXIT
}
