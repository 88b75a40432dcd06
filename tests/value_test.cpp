/*
 * Checks how a Value converts to text, integer and yes/no, then how Event and Input pass Values
 * on. The Event tests record what each receiver saw; the Input test shares one CallValue across
 * several reads, so their order matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/points.h"
#include "platform/value.h"

using qn::Value;

TEST(Value, ConversionsBetweenTextAndInteger) {
  struct Case {
    Value v;
    std::string text;
    int integer;
  };
  // The integer comes from an optional sign and the leading digits, so "12 34" gives 12 and "abc"
  // gives 0, while the text stays as written. The overflowing row only ties toInt to textToInt and
  // fixes no number.
  const Case cases[] = {
      {Value(), "", 0},
      {Value(0), "0", 0},
      {Value(16777215), "16777215", 16777215},
      {Value(-42), "-42", -42},
      {Value("123"), "123", 123},
      {Value("+17"), "+17", 17},
      {Value("-8abc"), "-8abc", -8},
      {Value("12 34"), "12 34", 12},
      {Value("abc"), "abc", 0},
      {Value(""), "", 0},
      {Value("-"), "-", 0},
      {Value(" 5"), " 5", 0},  // no blanks skipped
      {Value("007"), "007", 7},
      {Value("99999999999999999999"), "99999999999999999999", qn::textToInt("99999999999999999999")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.v.toText(), c.text);
    EXPECT_EQ(c.v.toInt(), c.integer);
  }
  // Written as a subtraction because 2147483648 does not fit a 32-bit int.
  EXPECT_EQ(qn::intToText(-2147483647 - 1), "-2147483648");
}

TEST(Value, OnlyTheIntegerZeroMeansNo) {
  EXPECT_FALSE(Value(0).isYes());
  EXPECT_TRUE(Value(1).isYes());
  EXPECT_TRUE(Value(-1).isYes());
  EXPECT_TRUE(Value().isYes());
  EXPECT_TRUE(Value("").isYes());
  // Text "0" is yes although its toInt is 0.
  EXPECT_TRUE(Value("0").isYes());
}

TEST(Points, EventCallsReceiversInLinkOrderDepthFirst) {
  std::vector<std::string> log;
  qn::Event inner, outer;
  inner.link([&](const Value& v) { log.push_back("inner:" + v.toText()); });
  outer.link([&](const Value& v) {
    log.push_back("first:" + v.toText());
    // This nested call finishes before outer reaches its second receiver.
    inner(Value("nested"));
  });
  outer.link([&](const Value& v) { log.push_back("second:" + v.toText()); });
  outer(Value(7));
  EXPECT_EQ(log, (std::vector<std::string>{"first:7", "inner:nested", "second:7"}));
}

TEST(Points, EachReceiverGetsItsOwnCopy) {
  qn::Event e;
  std::string seen;
  // Writes through the const reference; a shared value would reach the next receiver as "changed".
  e.link([](const Value& v) { const_cast<Value&>(v) = Value("changed"); });
  e.link([&](const Value& v) { seen = v.toText(); });
  e(Value("original"));
  EXPECT_EQ(seen, "original");
}

TEST(Points, InputReadingOrderUsesTheCallValueOnce) {
  qn::CallValue call(Value("from call"));
  qn::Input linked{[] { return Value("from link"); }, "setting"};
  qn::Input withSetting{nullptr, "setting"};
  qn::Input bare{nullptr, ""};
  EXPECT_EQ(linked.read(call).toText(), "from link");
  EXPECT_EQ(withSetting.read(call).toText(), "setting");
  // A link or a non-empty setting wins and leaves the call's value for bare.
  EXPECT_FALSE(call.used());
  EXPECT_EQ(bare.read(call).toText(), "from call");
  EXPECT_TRUE(bare.read(call).isNone());  // used up
}
