// The timer component: ticks through the message loop, stops by itself after
// its count when it has one, never when the count is 0.
#include <gtest/gtest.h>

#include "platform/timer.h"
#include "support/support.h"

TEST(Timer, TicksUntilItsCountOrForeverWithoutOne) {
  struct Case {
    int autoStop;
    int ticks;  // how many to expect after a while
  };
  for (Case c : {Case{2, 2}, Case{0, 6}}) {
    SCOPED_TRACE(c.autoStop);
    qn::Timer timer(qn::TimerSettings{.interval = 40, .autoStop = c.autoStop});
    int ticks = 0;
    timer.onTimer.link([&](const qn::Value&) { ++ticks; });
    EXPECT_EQ(ticks, 0) << "no tick before the loop runs";
    qt::waitFor([&] { return ticks >= 6; }, 3000);
    if (c.autoStop) {
      qt::waitFor([] { return false; }, 400);  // a stopped timer stays quiet
      EXPECT_FALSE(timer.running());
    }
    if (c.autoStop) EXPECT_EQ(ticks, c.ticks);
    else EXPECT_GE(ticks, c.ticks) << "a timer without a count goes on";
  }
}

TEST(Timer, StopsWhenToldAndStartsAgain) {
  qn::Timer timer(qn::TimerSettings{.interval = 30, .enabled = false});
  int ticks = 0;
  timer.onTimer.link([&](const qn::Value&) { ++ticks; });
  qt::waitFor([] { return false; }, 200);
  EXPECT_EQ(ticks, 0) << "made stopped";
  timer.start();
  ASSERT_TRUE(qt::waitFor([&] { return ticks >= 2; }, 3000));
  timer.stop();
  int seen = ticks;
  qt::waitFor([] { return false; }, 200);
  EXPECT_EQ(ticks, seen);
}
