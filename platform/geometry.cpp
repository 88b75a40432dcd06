#include "platform/geometry.h"

#include <cmath>

namespace qn {

namespace {
// Halves go to the even neighbour, as the default floating-point rounding does.
int roundHalfEven(double v) {
  double r = std::nearbyint(v);
  // nearbyint follows the current rounding mode; make sure of ties-to-even
  // even if someone changed it.
  double f = std::floor(v);
  double diff = v - f;
  if (diff > 0.5) r = f + 1;
  else if (diff < 0.5) r = f;
  else r = (std::fmod(f, 2.0) == 0.0) ? f : f + 1;
  return int(r);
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
