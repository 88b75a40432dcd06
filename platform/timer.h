// A timer that raises its event every interval, on the user-interface thread:
// the ticks come through the message loop, so none arrives before it runs.
#pragma once
#include "platform/points.h"
#include "platform/window.h"

namespace qn {

struct TimerSettings {
  int interval = 1000;  // ms
  // Ticks after which the timer stops by itself; 0 means never.
  int autoStop = 0;
  bool enabled = true;  // started as soon as it is made
};

class Timer : public Window {
public:
  explicit Timer(const TimerSettings& s);
  ~Timer() override;

  Event onTimer;

  void start();
  void stop();
  bool running() const { return running_; }

protected:
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
  TimerSettings settings_;
  bool running_ = false;
  int ticks_ = 0;
};

}  // namespace qn
