#include "platform/timer.h"

namespace qn {

namespace {
constexpr UINT_PTR kTimerId = 1;
}

Timer::Timer(const TimerSettings& s) : settings_(s) {
  // A message-only window of its own receives the ticks, so each timer is
  // found without any table of timers.
  CreateArgs a;
  a.parent = HWND_MESSAGE;
  create(a);
  if (settings_.enabled) start();
}

Timer::~Timer() { stop(); }

void Timer::start() {
  if (!hwnd()) return;
  ticks_ = 0;
  running_ = SetTimer(hwnd(), kTimerId, UINT(settings_.interval), nullptr) != 0;
}

void Timer::stop() {
  if (running_ && hwnd()) KillTimer(hwnd(), kTimerId);
  running_ = false;
}

LRESULT Timer::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == kTimerId) {
    if (!running_) return 0;
    if (settings_.autoStop > 0 && ++ticks_ >= settings_.autoStop) stop();
    onTimer();
    return 0;
  }
  return Window::onMessage(msg, wp, lp);
}

}  // namespace qn
