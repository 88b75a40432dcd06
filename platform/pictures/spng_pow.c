/* The power function libspng is built with (as `pow`). It needs one only to
 * apply a file's gamma, which the program never asks of it, but linking
 * MinGW's own would bring in SAHF, which the first 64-bit processors lack in
 * 64-bit mode. exp(y * ln x) from series, within 1e-12 for gamma's range. */
#include <stdint.h>
#include <string.h>

double qn_spng_pow(double x, double y) {
  static const double ln2 = 0.69314718055994530942;
  if (y == 0) return 1;
  if (!(x > 0)) return 0; /* gamma's bases are 0 to 1 */
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  const int exponent = (int)((bits >> 52) & 0x7FF) - 1023;
  bits = (bits & ((UINT64_C(1) << 52) - 1)) | (UINT64_C(1023) << 52);
  double m;
  memcpy(&m, &bits, sizeof m); /* x = m * 2^exponent, m in [1, 2) */
  const double t = (m - 1) / (m + 1), t2 = t * t;
  double sum = 0, term = t;
  for (int k = 1; k < 40; k += 2, term *= t2) sum += term / k;
  const double z = y * (exponent * ln2 + 2 * sum);
  if (z > 709) return 1e308;
  if (z < -708) return 0;
  int n = (int)(z / ln2);
  if (z < n * ln2) --n;
  const double r = z - n * ln2; /* in [0, ln2) */
  double e = 1, step = 1;
  for (int k = 1; k < 25; ++k) {
    step *= r / k;
    e += step;
  }
  uint64_t scale = (uint64_t)(n + 1023) << 52; /* 2^n */
  double s;
  memcpy(&s, &scale, sizeof s);
  return e * s;
}
