// GoogleTest's hook for a platform's own pieces, taken ahead of the empty one
// it ships. The program is built with MinGW's win32 thread model (the posix
// one imports functions Windows XP lacks), whose C++ library has neither
// std::mutex nor std::condition_variable; GoogleTest needs them only for its
// Notification, given here as a Windows event instead (notification.cpp, so
// that <windows.h> and its macros stay out of every test). Its locks and
// threads on Windows are its own, made of critical sections and CreateThread.
#ifndef QN_GTEST_CUSTOM_PORT_H
#define QN_GTEST_CUSTOM_PORT_H

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
 public:
  Notification();
  ~Notification();
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;
  void Notify();
  void WaitForNotification();

 private:
  void* event_;
};

}  // namespace internal
}  // namespace testing

#endif
