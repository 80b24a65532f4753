/*
 * Checks the text side of JSON: writing numbers and strings, parsing text into a Value, writing it
 * back, and the wording of errors. Most tests run a table of cases, and some feed written text
 * back through parse_value to show that nothing is lost. parse_value returns a result whose error
 * ends in a line and column, while TextReader is a cursor moved step by step that throws ReadError
 * with the bare message.
 */
#include "core/json.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace quesk::json {
namespace {

TEST(JsonFloat, ShortestDigitsInPlainOrExponentNotation) {
  const double inf = std::numeric_limits<double>::infinity();
  // Exponents start between 9999999999999998.0 and 1e16 at the top, and between 1e-5 and 1e-6 at
  // the bottom. Whole numbers keep a .0, without which they would read back as integers. NaN and
  // the infinities have no JSON spelling and become null.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {30.0, "30.0"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {123.25, "123.25"},
      {-2.5, "-2.5"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {1.8446744073709552e19, "1.8446744073709552e+19"},
      {1e-5, "0.00001"},
      {1.25e-5, "0.0000125"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::nan(""), "null"},
      {inf, "null"},
      {-inf, "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_float(c.value), c.text) << c.text;
}

TEST(JsonFloat, WrittenTextReadsBackToTheSameDouble) {
  for (double v : {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-9, 6.02214076e23, 1e-5, 123456.789, 5e-324}) {
    auto back = parse_value(format_float(v));
    ASSERT_TRUE(back.ok()) << back.error();
    // Exact equality is meant: the digits must pick out the same double, even 5e-324, the smallest
    // positive one.
    EXPECT_EQ(back->get<double>(), v);
  }
}

TEST(JsonString, EscapesOnlyWhatMustBeEscaped) {
  // The slash, 0x7F and non-ASCII text pass through unescaped. The zero byte needs its explicit
  // length, as building from a plain literal would stop at it.
  const struct {
    std::string text;
    const char* written;
  } cases[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"/ \x7f é ✓", "\"/ \x7f é ✓\""},
  };
  for (const auto& c : cases) {
    std::string out;
    append_quoted(out, c.text);
    EXPECT_EQ(out, c.written);
    auto back = parse_value(out);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->get<std::string>(), c.text);
  }
}

TEST(JsonString, DecodesEscapesAndSurrogatePairs) {
  // A surrogate pair makes one character: 0x10000 + (0xD83D - 0xD800) * 0x400 + (0xDE00 - 0xDC00)
  // = 0x1F600, which is F0 9F 98 80 in UTF-8.
  const struct {
    const char* json;
    const char* text;
  } cases[] = {
      {R"("\u00e9\/")", "é/"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\u2713x")", "✓x"},
  };
  for (const auto& c : cases) {
    auto value = parse_value(c.json);
    ASSERT_TRUE(value.ok()) << value.error();
    EXPECT_EQ(value->get<std::string>(), c.text);
  }
}

TEST(JsonValue, WritesCompactAndPrettyInNameOrder) {
  auto value = parse_value(R"({"b":[1,-2,2.5,"x",null,true,{}],"a":{"z":[],"y":false},"B":0})");
  ASSERT_TRUE(value.ok()) << value.error();
  // Capitals sort before small letters, so B precedes a. Array elements keep their order.
  EXPECT_EQ(write_value(*value), R"({"B":0,"a":{"y":false,"z":[]},"b":[1,-2,2.5,"x",null,true,{}]})");
  EXPECT_EQ(write_value(*value, Style::pretty),
            "{\n"
            "  \"B\": 0,\n"
            "  \"a\": {\n"
            "    \"y\": false,\n"
            "    \"z\": []\n"
            "  },\n"
            "  \"b\": [\n"
            "    1,\n"
            "    -2,\n"
            "    2.5,\n"
            "    \"x\",\n"
            "    null,\n"
            "    true,\n"
            "    {}\n"
            "  ]\n"
            "}");
}

TEST(JsonValue, RepeatedNameKeepsTheLastValueAndKeysSortByBytes) {
  // Record reading refuses a repeated name, but a plain Value takes the later one, so k ends as 2.
  auto value = parse_value(R"({"k":1,"é":0,"k":2,"ka":3,"Z":4})");
  ASSERT_TRUE(value.ok()) << value.error();
  // Unsigned byte order: 'Z' < 'k' < "ka" < "é" (0xC3).
  EXPECT_EQ(write_value(*value), R"({"Z":4,"k":2,"ka":3,"é":0})");
}

TEST(JsonValue, NumberKindsFollowTheLiteral) {
  // A fraction or exponent makes a float, a minus sign a signed integer, anything else an unsigned
  // one. Integers too big for 64 bits become floats: 2^64 - 1 still fits, 2^64 does not. -0 loses
  // its sign as an integer, and 1e-400 underflows to zero without an error.
  const struct {
    const char* json;
    Value::value_t type;
    const char* written;
  } cases[] = {
      {"5", Value::value_t::number_unsigned, "5"},
      {"-5", Value::value_t::number_integer, "-5"},
      {"-0", Value::value_t::number_integer, "0"},
      {"5.0", Value::value_t::number_float, "5.0"},
      {"5e0", Value::value_t::number_float, "5.0"},
      {"18446744073709551615", Value::value_t::number_unsigned, "18446744073709551615"},
      {"18446744073709551616", Value::value_t::number_float, "1.8446744073709552e+19"},
      {"-9223372036854775808", Value::value_t::number_integer, "-9223372036854775808"},
      {"-9223372036854775809", Value::value_t::number_float, "-9.223372036854776e+18"},
      {"1e-400", Value::value_t::number_float, "0.0"},
  };
  for (const auto& c : cases) {
    auto value = parse_value(c.json);
    ASSERT_TRUE(value.ok()) << c.json << ": " << value.error();
    EXPECT_EQ(value->type(), c.type) << c.json;
    EXPECT_EQ(write_value(*value), c.written);
  }
}

TEST(JsonSyntax, ErrorsNameTheFaultAndWhereReadingStood) {
  // The column counts the characters already taken on the line: in [1 2] the 2 is seen but not
  // taken, giving 3, while a bad escape letter is taken and counted. A line break starts the count
  // again at 0.
  const struct {
    std::string json;
    const char* message;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 0"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 3"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\" 1}", "expected `:` at line 1 column 5"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 7"},
      {"{\"a\":1,}", "trailing comma at line 1 column 7"},
      {"{1:2}", "key must be a string at line 1 column 1"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"a\\u12G4\"", "invalid escape at line 1 column 7"},
      {std::string("\"a\x01\""), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xC3\x28\"", "invalid unicode code point at line 1 column 2"},
      {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 7"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 1"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 2"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"01", "invalid number at line 1 column 1"},
      {"1e400", "number out of range at line 1 column 5"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulL", "expected ident at line 1 column 3"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"?", "expected value at line 1 column 0"},
      {"{}\n x", "trailing characters at line 2 column 1"},
      {"{} {}", "trailing characters at line 1 column 3"},
      {"[\n  1,\n  x]", "expected value at line 3 column 2"},
  };
  for (const auto& c : cases) {
    auto value = parse_value(c.json);
    ASSERT_FALSE(value.ok()) << c.json;
    EXPECT_EQ(value.error(), c.message) << c.json;
  }
}

TEST(JsonSyntax, WhiteSpaceIsOnlySpaceTabLineFeedAndCarriageReturn) {
  EXPECT_TRUE(parse_value(" \t\r\n[ 1 ,\t2 ]\r\n ").ok());
  // C's isspace accepts form feed and vertical tab, but JSON does not.
  EXPECT_FALSE(parse_value("\f[]").ok());
  EXPECT_FALSE(parse_value("[]\v").ok());
}

std::string nested_arrays(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(JsonDepth, At127LevelsReadsAndThe128thIsRefused) {
  EXPECT_TRUE(parse_value(nested_arrays(127)).ok());
  auto deep = parse_value(nested_arrays(128));
  ASSERT_FALSE(deep.ok());
  // Refused at the 128th opening bracket, hence column 128, before any closing bracket is read.
  EXPECT_EQ(deep.error(), "recursion limit exceeded at line 1 column 128");
}

TEST(JsonSkip, SkipsAMillionLevelsWithoutRecursion) {
  const std::string deep = "{\"a\":" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "}";
  TextReader reader(deep);
  // read_members() starts after the opening brace, so the test takes it first. The callback has to
  // consume the value of each name.
  ASSERT_EQ(reader.peek(), '{');
  reader.advance();
  reader.read_members([&](std::string_view) { reader.skip_value(); });
  EXPECT_NO_THROW(reader.finish());
}

TEST(JsonSkip, SkippedValuesMustStillBeWellFormed) {
  // Skipping yields no value but still checks the grammar. The expected texts have no position, as
  // message holds the bare wording.
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {"[1,]", "trailing comma"},
      {"{\"a\":}", "expected value"},
      {"{\"a\":1,}", "trailing comma"},
      {"{\"a\" 1}", "expected `:`"},
      {"[{\"a\":[1 2]}]", "expected `,` or `]`"},
      {"[[[", "EOF while parsing a value"},
      {"{3:1}", "key must be a string"},
  };
  for (const auto& c : cases) {
    TextReader reader(c.json);
    try {
      reader.skip_value();
      ADD_FAILURE() << c.json << " was skipped";
    } catch (const ReadError& error) {
      EXPECT_EQ(error.message, c.message) << c.json;
    }
  }
}

TEST(JsonMessages, FoundTextsAndNameLists) {
  // Scalars show their content, lists and objects only their kind. 5.0 keeps its .0, which tells
  // it from the integer 5.
  EXPECT_EQ(found_text(Value(nullptr)), "null");
  EXPECT_EQ(found_text(Value(true)), "boolean `true`");
  EXPECT_EQ(found_text(Value(std::uint64_t{5})), "integer `5`");
  EXPECT_EQ(found_text(Value(std::int64_t{-1})), "integer `-1`");
  EXPECT_EQ(found_text(Value(5.0)), "floating point `5.0`");
  EXPECT_EQ(found_text(Value("a\"b")), "string \"a\\\"b\"");
  EXPECT_EQ(found_text(Value::array()), "sequence");
  EXPECT_EQ(found_text(Value::object()), "map");
  EXPECT_EQ(name_list({"a"}), "`a`");
  EXPECT_EQ(name_list({"a", "b"}), "`a` or `b`");
  EXPECT_EQ(name_list({"a", "b", "c"}), "one of `a`, `b`, `c`");
}

TEST(JsonUtf8, ValidatesSequences) {
  EXPECT_TRUE(is_valid_utf8("plain é ✓ \xF0\x9F\x98\x80"));
  // In order: a sequence cut short, an overlong form of the slash, the surrogate U+D800, U+110000
  // just past the last code point, and a byte that never occurs in UTF-8.
  for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"})
    EXPECT_FALSE(is_valid_utf8(bad));
}

}  // namespace
}  // namespace quesk::json
