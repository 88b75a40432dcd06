#include <gtest/gtest.h>

#include "platform/geometry.h"

TEST(FittedDrawing, PlacesPicturesInTheView) {
  struct Case {
    int vw, vh, pw, ph;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      // the preview view, 345 x 200
      {345, 200, 800, 600, 0, -29, 345, 229},   // 258.75 rounds to 259: 29 rows cut at each side
      {345, 200, 300, 100, 0, 42, 345, 158},
      {345, 200, 1000, 100, 0, 83, 345, 117},   // 34.5 goes to the even 34
      {345, 200, 600, 800, 97, 0, 248, 200},
      {345, 200, 32, 32, 72, 0, 273, 200},      // square: fills the height
      // the about window's logo fills its view exactly
      {120, 35, 170, 50, 0, 0, 120, 35},
      // the icon preview
      {50, 50, 32, 32, 0, 0, 50, 50},
      // halves go to the even neighbour: 2.5 -> 2, 3.5 -> 4
      {5, 10, 10, 5, 0, 4, 5, 6},
      {7, 10, 2, 1, 0, 3, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " in " << c.vw << "x" << c.vh);
    qn::FitRect r = qn::fitPicture(c.vw, c.vh, c.pw, c.ph);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.left + r.width, c.right);
    EXPECT_EQ(r.top + r.height, c.bottom);
  }
}

TEST(Gradient, RowsOfTheStrips) {
  // The main window's strip: black to pure red over 10 rows.
  const int reds[] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229};
  for (int i = 0; i < 10; ++i) {
    uint32_t c = qn::gradientRow(0, 255, i, 10);
    EXPECT_EQ(qn::redOf(c), reds[i]) << "row " << i;
    EXPECT_EQ(qn::greenOf(c), 0);
    EXPECT_EQ(qn::blueOf(c), 0);
  }
  // A falling channel truncates toward zero: 252 + 1 * (128 - 252) / 20 = 252 - 6.
  uint32_t c = qn::gradientRow(qn::rgb(252, 197, 141), qn::rgb(128, 0, 0), 1, 20);
  EXPECT_EQ(qn::redOf(c), 246);
  EXPECT_EQ(qn::greenOf(c), 197 - 9);  // -9.85 truncated to -9
  EXPECT_EQ(qn::blueOf(c), 141 - 7);   // -7.05 truncated to -7
}
