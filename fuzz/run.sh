#!/usr/bin/env bash
# Builds the picture decoder fuzzers natively with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for the given seconds (default 5), from
# a corpus kept between runs and seeds made by make_seeds. Fails on any crash, leak,
# hang of more than 10 s or sanitizer report; the input that did it is left as
# crash-*. Everything goes under $QN_FUZZ_OUT (default fuzz/out/); with
# QN_FUZZ_FRESH=1 the corpus starts from the seeds alone, so a short run stays
# as short as asked.
#   fuzz/run.sh [seconds]
set -euo pipefail
seconds=${1:-5}
fuzz=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$fuzz")
out=${QN_FUZZ_OUT:-$fuzz/out}
jpeg=$out/libjpeg
mkdir -p "$out/obj"
san=(-fsanitize=address,undefined -fno-sanitize-recover=undefined)

# libjpeg-turbo from the same source as the program's, here with the sanitizers
# and coverage as well (its SIMD routines are asm, not instrumented): the tree
# QN_LIBJPEG_SOURCE names, else the one the program's build fetched, else one
# fetched here.
jsrc=${QN_LIBJPEG_SOURCE:-}
if [ -z "$jsrc" ]; then
  fetched=$root/build/_deps/libjpeg
  if [ ! -f "$fetched/.fetched" ]; then
    fetched=$jpeg
    "$root/tools/fetch-libjpeg.sh" "$fetched"
  fi
  jsrc=$fetched/src
fi
jsrc=$(cd "$jsrc" && pwd -P)
# Its comparisons are not traced: in its per-block loops that tracing took more
# than half of every run, and its coverage still guides the fuzzer.
jflags="-fsanitize=fuzzer-no-link -fno-sanitize-coverage=trace-cmp ${san[*]}"
# Configured afresh when the source or the flags it was configured with changed.
if [ "$(cat "$jpeg/build/qn-configured" 2>/dev/null)" != "$jsrc $jflags" ]; then
  rm -rf "$jpeg/build"
  cmake -S "$jsrc" -B "$jpeg/build" -G Ninja -DCMAKE_C_COMPILER=clang \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF \
    -DCMAKE_INSTALL_PREFIX="$jpeg/install" "-DCMAKE_C_FLAGS=$jflags" > "$out/libjpeg-configure.log"
  echo "$jsrc $jflags" > "$jpeg/build/qn-configured"
fi
cmake --build "$jpeg/build" --target jpeg-static > "$out/libjpeg-build.log"
libjpeg=$jpeg/build/libjpeg.a

# libspng and zlib, the PNG decoder of icons, from the same sources as the
# program's (their versions are the ones cmake/spng.cmake pins), with the
# sanitizers and coverage.
source_of() {  # name package
  local version dir=$root/build/_deps/$1
  version=$(sed -n "s/^set(QN_$(echo "$1" | tr a-z A-Z)_VERSION \"\(.*\)\")/\1/p" "$root/cmake/spng.cmake")
  if [ ! -f "$dir/.fetched" ]; then
    dir=$out/$1
    "$root/tools/fetch-source.sh" "$2" "$version" "$dir" > "$out/fetch-$1.log"
  fi
  (cd "$dir/src" && pwd -P)
}
spng_src=$(source_of spng libspng)
zlib_src=$(source_of zlib zlib)
mkdir -p "$out/obj/png"
png_objects=()
for c in "$spng_src/spng/spng.c" "$zlib_src"/{adler32,crc32,inffast,inflate,inftrees,zutil,deflate,trees,compress}.c; do
  obj=$out/obj/png/$(basename "$c" .c).o
  if [ ! -f "$obj" ] || [ "$c" -nt "$obj" ]; then
    clang -g -O1 -w -fsanitize=fuzzer-no-link "${san[@]}" -DSPNG_STATIC -DSPNG_DISABLE_OPT -I"$zlib_src" \
      -c "$c" -o "$obj"
  fi
  png_objects+=("$obj")
done

cxx=(clang++ -std=c++17 -g -O1 -Wall -Wextra -Werror "${san[@]}" -I"$root" -I"$jsrc" -I"$jpeg/build"
     -DSPNG_STATIC -isystem "$spng_src/spng" -isystem "$zlib_src")
# Remade only when something it is made from is newer, so a short run stays short.
stale() {
  local target=$1; shift
  [ -f "$target" ] || return 0
  local f
  for f in "$@"; do [ "$f" -nt "$target" ] && return 0; done
  return 1
}
headers=("$root"/platform/pictures/*.h "$root/platform/geometry.h" "$fuzz/fuzz_decoder.h"
         "$fuzz/picture_samples.h" "$fuzz/bmp_samples.h" "$fuzz/png_samples.h" "$libjpeg")
objects=()
# Every portable picture unit (those not named *_win), and the geometry they use.
units=(platform/geometry)
for src in "$root"/platform/pictures/*.cpp; do
  case $src in *_win.cpp) continue ;; esac
  units+=("platform/pictures/$(basename "$src" .cpp)")
done
for unit in "${units[@]}"; do
  obj=$out/obj/$(basename "$unit").o
  # The JPEG coefficient store only moves coefficients between its arrays and
  # libjpeg's blocks: as in libjpeg's own per-block loops, tracing its
  # comparisons took most of every run and guided nothing.
  traced=()
  [ "$unit" = platform/pictures/jpeg_coefficients ] && traced=(-fno-sanitize-coverage=trace-cmp)
  if stale "$obj" "$root/$unit.cpp" "${headers[@]}" "$fuzz/run.sh"; then
    "${cxx[@]}" -fsanitize=fuzzer-no-link "${traced[@]}" -c "$root/$unit.cpp" -o "$obj"
  fi
  objects+=("$obj")
done
targets=(pcx ico jpeg bmp)
for t in "${targets[@]}"; do
  if stale "$out/${t}_fuzz" "$fuzz/${t}_fuzz.cpp" "${objects[@]}" "${headers[@]}"; then
    "${cxx[@]}" -fsanitize=fuzzer "$fuzz/${t}_fuzz.cpp" "${objects[@]}" "${png_objects[@]}" "$libjpeg" \
      -o "$out/${t}_fuzz"
  fi
done
if stale "$out/make_seeds" "$fuzz/make_seeds.cpp" "${headers[@]}"; then
  "${cxx[@]}" "$fuzz/make_seeds.cpp" "${png_objects[@]}" "$libjpeg" -o "$out/make_seeds"
fi

rm -rf "$out/seeds"
mkdir -p "$out/seeds/pcx" "$out/seeds/ico" "$out/seeds/jpeg" "$out/seeds/bmp"
"$out/make_seeds" "$out/seeds"

[ "${QN_FUZZ_FRESH:-}" = 1 ] && rm -rf "$out/corpus"
status=0
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t"
  log=$out/$t.log
  # Each input's share of the mutations is scaled down by the time it takes:
  # a JPEG of a few hundred bytes may rightly claim a picture of a million
  # blocks (a flat one, arithmetic coded) and take up to 0.4 s under the
  # sanitizers, and such inputs would otherwise take most of a run. They
  # are still run and mutated, less often.
  if "$out/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -entropic_scale_per_exec_time=1 \
       -print_final_stats=1 -artifact_prefix="$out/crash-$t-" \
       "$out/corpus/$t" "$out/seeds/$t" > "$log" 2>&1; then
    # libFuzzer's own closing line: "Done N runs in S second(s)".
    done=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 executions in \2 s/p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    units=$(find "$out/corpus/$t" -type f | wc -l)
    echo "$t: ${done:-?} (${rate:-?}/s), corpus of $units"
  else
    echo "$t: FAILED, see $log" >&2
    grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$log" >&2 || tail -n 20 "$log" >&2
    status=1
  fi
done
exit $status
