// SSE2 code, built with -msse2: in the probe's own objects, or as a member of
// a libjpeg.a named as libjpeg-turbo's SIMD objects are.
#include <emmintrin.h>

int simd(int x) {
  __m128i v = _mm_set1_epi32(x);
  v = _mm_add_epi32(v, v);
  return _mm_cvtsi128_si32(v);
}
