// The value that travels along a link: nothing, an integer, a text or a real.
// Portable: no windows.h here.
#pragma once
#include <cstdint>
#include <string>

namespace qn {

class Value {
public:
  enum class Kind { None, Int, Text, Real };

  Value() = default;
  Value(int v) : kind_(Kind::Int), int_(v) {}
  Value(const char* s) : kind_(Kind::Text), text_(s ? s : "") {}
  Value(std::string s) : kind_(Kind::Text), text_(std::move(s)) {}
  static Value real(double d) { Value v; v.kind_ = Kind::Real; v.real_ = d; return v; }

  Kind kind() const { return kind_; }
  bool isNone() const { return kind_ == Kind::None; }
  bool isInt() const { return kind_ == Kind::Int; }
  bool isText() const { return kind_ == Kind::Text; }

  // Plain signed decimal for integers, the text itself, "" for nothing.
  std::string toText() const;
  // Optional sign and leading decimal digits of a text (0 when none), 0 for nothing.
  int toInt() const;
  // A switch: only the integer 0 means no; nothing and every text mean yes.
  bool isYes() const { return !(kind_ == Kind::Int && int_ == 0); }

  bool operator==(const Value& o) const;
  bool operator!=(const Value& o) const { return !(*this == o); }

private:
  Kind kind_ = Kind::None;
  int int_ = 0;
  double real_ = 0;
  std::string text_;
};

std::string intToText(int v);
int textToInt(const std::string& s);

}  // namespace qn
