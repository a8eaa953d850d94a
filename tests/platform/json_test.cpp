/*
 * Checks JSON text output, strict parsing, and JsonFields, which reads named members of a parsed
 * object into existing variables and reports the first bad one with a path such as doc.items[1].n.
 */
#include "platform/json.h"

#include <gtest/gtest.h>

namespace zuno {
namespace {

TEST(JsonText, EscapesHtmlCharactersInStrings) {
  Json j{{"a", "<b>&</b>"}};
  EXPECT_EQ(ToJsonText(j), R"({"a":"\u003cb\u003e\u0026\u003c/b\u003e"})");
  OrderedJson o;
  o["z"] = 1;
  o["a"] = "x>y";
  // OrderedJson keeps insertion order, z before a, and the second argument sets a two-space
  // indent.
  EXPECT_EQ(ToJsonText(o, 2), "{\n  \"z\": 1,\n  \"a\": \"x\\u003ey\"\n}");
  // Line separators are escaped; other non-ASCII text is written as UTF-8.
  EXPECT_EQ(ToJsonText(Json("a\u2028b\u2029c\u00e9\u20ac")), "\"a\\u2028b\\u2029c\u00e9\u20ac\"");
}

TEST(JsonText, ParseRefusesTrailingGarbage) {
  EXPECT_TRUE(ParseJson(R"({"a":1})"));
  // Text after the value, even after a space, fails the parse, and an empty string is not JSON.
  EXPECT_FALSE(ParseJson(R"({"a":1} x)"));
  EXPECT_FALSE(ParseJson(""));
}

// One record with a field of each kind, read strictly.
struct Sample {
  std::string s = "keep";
  int i = 7;
  std::int64_t wide = 0;
  double d = 1.5;
  bool b = false;
};

// Reads every Sample field through one JsonFields named "sample" and returns its error, if any;
// fields absent from the text keep their prior values.
std::optional<Error> ReadSample(std::string_view text, Sample& out) {
  auto doc = ParseJson(text);
  EXPECT_TRUE(doc);
  JsonFields f(*doc, "sample");
  f.String("s", out.s);
  f.Int("i", out.i);
  f.Int64("wide", out.wide);
  f.Double("d", out.d);
  f.Bool("b", out.b);
  return f.error();
}

TEST(JsonFields, ReadsEachKindAndLeavesMissingOrNullMembersAlone) {
  Sample s;
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so Int64 must read the integer
  // exactly; the integer 2 is accepted for a double.
  EXPECT_FALSE(ReadSample(R"({"s":"x","i":-3,"wide":9007199254740993,"d":2,"b":true})", s));
  EXPECT_EQ(s.s, "x");
  EXPECT_EQ(s.i, -3);
  EXPECT_EQ(s.wide, 9007199254740993);
  EXPECT_EQ(s.d, 2.0);
  EXPECT_TRUE(s.b);

  Sample untouched;
  // Null members and unknown keys are not errors and change nothing.
  EXPECT_FALSE(ReadSample(R"({"s":null,"i":null,"unknown":[1,2]})", untouched));
  EXPECT_EQ(untouched.s, "keep");
  EXPECT_EQ(untouched.i, 7);
}

TEST(JsonFields, WrongTypesAreErrors) {
  // Each case puts one field in the wrong form; 4294967296 is 2^32, past an int, and the wide
  // value is past int64. Every message must name the field under "sample.".
  const char* cases[] = {
      R"({"i":10.5})",        // fraction in an integer
      R"({"i":1e3})",         // exponent form is not an integer literal
      R"({"i":"10"})",        // string where a number belongs
      R"({"i":4294967296})",  // beyond an int
      R"({"wide":18446744073709551615})",
      R"({"s":5})",
      R"({"d":"1.5"})",
      R"({"b":1})",
  };
  for (const char* text : cases) {
    Sample s;
    auto error = ReadSample(text, s);
    ASSERT_TRUE(error) << text;
    EXPECT_NE(error->message.find("sample."), std::string::npos) << error->message;
  }
}

TEST(JsonFields, ErrorNamesTheListItem) {
  auto doc = ParseJson(R"({"items":[{"n":1},{"n":2.5}]})");
  JsonFields f(*doc, "doc");
  std::vector<int> items;
  bool present = false;
  // Each array element is read through its own JsonFields whose path carries the index, so 2.5 in
  // the second item is reported at items[1].n.
  f.List<int>("items", items, present, [](JsonFields& item, int& n) { item.Int("n", n); });
  ASSERT_TRUE(f.error());
  EXPECT_EQ(f.error()->message, "doc.items[1].n: expected an integer, got number 2.5");
}

}  // namespace
}  // namespace zuno
