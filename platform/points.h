// Points and links: how the units of the program talk to each other.
//   Work  - a point that receives a command with a value;
//   Event - a point that sends a value to its receivers, one after another in
//           link order, each receiver's whole chain running before the next;
//   Var   - a point another unit reads a value from.
// Links are made once, in constructors. Everything is synchronous and depth first.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/value.h"

namespace qn {

using Work = std::function<void(const Value&)>;
using Var = std::function<Value()>;

class Event {
public:
  void link(Work receiver) { receivers_.push_back(std::move(receiver)); }
  bool linked() const { return !receivers_.empty(); }
  // Each receiver gets its own copy of the value.
  void operator()(const Value& v = Value()) const {
    for (const auto& r : receivers_) r(Value(v));
  }

private:
  std::vector<Work> receivers_;
};

// Calls a linked work point; a link whose receiver is not built goes nowhere.
inline void send(const Work& to, const Value& v) {
  if (to) to(v);
}

// The value a call came with. An input that falls back on it uses it up, so a
// later input of the same call no longer sees it.
class CallValue {
public:
  explicit CallValue(Value v) : value_(std::move(v)) {}
  Value take() {
    if (used_) return Value();
    used_ = true;
    return std::move(value_);
  }
  bool used() const { return used_; }

private:
  Value value_;
  bool used_ = false;
};

// One input of a component: the linked point if there is one, else the
// component's own setting when it is not empty, else the call's value.
struct Input {
  Var linked;
  std::string setting;

  Value read(CallValue& call) const {
    if (linked) return linked();
    if (!setting.empty()) return Value(setting);
    return call.take();
  }
};

}  // namespace qn
