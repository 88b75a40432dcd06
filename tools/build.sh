#!/usr/bin/env bash
# Configures and builds Quillane.
#   tools/build.sh            the x86_64 build with the tests, into build/
#                             (or $QN_BUILD_DIR)
#   tools/build.sh i686       the 32-bit program alone, into build-i686/ (or
#                             $QN_BUILD_DIR_I686); the x86_64 build's tests
#                             check it and run it
#   tools/build.sh ARCH TARGET...  only those targets of the build
set -Eeuo pipefail
trap 'echo "build: FAILED (exit $?): $BASH_COMMAND" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:-x86_64}
case "$arch" in
  x86_64 | i686) ;;
  *) echo "build: unknown architecture '$arch' (x86_64 or i686)" >&2; exit 2 ;;
esac
"$root/tools/deps.sh"
# Compilations are cached where ccache is at hand; paths inside the tree are
# taken relative, so clones side by side share the cache.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$root")}
fi
build32=${QN_BUILD_DIR_I686:-$root/build-i686}
if [ "$arch" = i686 ]; then
  build=$build32
  options=(-DQN_TESTS=OFF)
else
  build=${QN_BUILD_DIR:-$root/build}
  options=(-DQN_TESTS=ON "-DQN_EXE_I686=$build32/quillane.exe")
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$arch-w64-mingw32.cmake" "${options[@]}"
fi
shift || true
cmake --build "$build" ${1:+--target "$@"}
