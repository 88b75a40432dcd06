#!/usr/bin/env bash
# Configures and builds Quillane into build/ (or $QN_BUILD_DIR).
#   tools/build.sh            the x86_64 build, with tests
#   tools/build.sh i686       the 32-bit build into build-i686/ (compiles only)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:-x86_64}
"$root/tools/deps.sh"
# Compilations are cached where ccache is at hand; paths inside the tree are
# taken relative, so clones side by side share the cache.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$root")}
fi
if [ "$arch" = i686 ]; then
  build=${QN_BUILD_DIR:-$root/build-i686}
  tests=OFF
else
  build=${QN_BUILD_DIR:-$root/build}
  tests=ON
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$arch-w64-mingw32.cmake" -DQN_TESTS=$tests
fi
cmake --build "$build"
