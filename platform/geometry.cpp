#include "platform/geometry.h"

#include <cmath>

namespace qn {

namespace {
// Halves go to the even neighbour, as the default floating-point rounding does,
// whatever rounding mode someone left set. The parity is taken from the integer
// part, not with fmod: MinGW's fmod uses SAHF, which the first x86-64
// processors lack in 64-bit mode.
int roundHalfEven(double v) {
  double f = std::floor(v);
  double diff = v - f;
  long long n = static_cast<long long>(f);
  if (diff > 0.5 || (diff == 0.5 && (n & 1) != 0)) ++n;
  return int(n);
}
}  // namespace

FitRect fitPicture(int vw, int vh, int pw, int ph) {
  FitRect r;
  if (pw <= 0 || ph <= 0) return r;
  if (pw > ph) {
    int h = roundHalfEven(double(vw) / (double(pw) / double(ph)));
    int top = (vh - h) / 2;
    r.left = 0;
    r.width = vw;
    r.top = top;
    r.height = (vh - top) - top;  // bottom = view height - top
  } else {
    int w = roundHalfEven(double(vh) / (double(ph) / double(pw)));
    int left = (vw - w) / 2;
    r.top = 0;
    r.height = vh;
    r.left = left;
    r.width = (vw - left) - left;
  }
  return r;
}

uint32_t gradientRow(uint32_t top, uint32_t bottom, int i, int n) {
  if (n <= 0) return top;
  auto ch = [&](int c1, int c2) { return c1 + i * (c2 - c1) / n; };
  return rgb(ch(redOf(top), redOf(bottom)), ch(greenOf(top), greenOf(bottom)),
             ch(blueOf(top), blueOf(bottom)));
}

}  // namespace qn
