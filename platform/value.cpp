#include "platform/value.h"

#include <cstdio>

namespace qn {

std::string intToText(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", v);
  return buf;
}

int textToInt(const std::string& s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Accumulate in 64 bits and wrap like a 32-bit integer, so a long run of digits
  // never overflows into undefined behaviour.
  uint32_t acc = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) acc = acc * 10u + uint32_t(s[i] - '0');
  if (negative) acc = 0u - acc;
  return int32_t(acc);
}

std::string Value::toText() const {
  switch (kind_) {
    case Kind::Int: return intToText(int_);
    case Kind::Text: return text_;
    case Kind::Real: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%g", real_);
      return buf;
    }
    case Kind::None: break;
  }
  return std::string();
}

int Value::toInt() const {
  switch (kind_) {
    case Kind::Int: return int_;
    case Kind::Text: return textToInt(text_);
    case Kind::Real: return int(real_);
    case Kind::None: break;
  }
  return 0;
}

bool Value::operator==(const Value& o) const {
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case Kind::Int: return int_ == o.int_;
    case Kind::Text: return text_ == o.text_;
    case Kind::Real: return real_ == o.real_;
    case Kind::None: return true;
  }
  return false;
}

}  // namespace qn
