/*
 * Checks that one static record() declaration per struct drives compact text, pretty text and JSON
 * values, and reading from text or from a value. Tests build input with sample_object(), swapping
 * or adding single members, pass it to read_from_bytes and compare error_of() with the expected
 * message. Inner, Nest and Strict add nesting, depth and refusal of unknown names. Errors from
 * text can end in a line and column, so many checks compare only the start of the message.
 */
#include "core/json_record.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quesk::json {
namespace {

enum class Colour { red, dark_blue };
// The parameter only selects the overload for Colour. Names stand in enumerator order, so position
// 1 is dark_blue, and the unknown variant message lists them in the same order.
constexpr std::array<std::string_view, 2> enum_names(Colour) { return {"red", "dark_blue"}; }

struct Inner {
  std::uint32_t n = 0;
  friend bool operator==(const Inner&, const Inner&) = default;
  // The description is built on the first call; later calls return the same object by reference.
  static const auto& record() {
    static const auto r = json::record<Inner>("Inner", field("n", &Inner::n));
    return r;
  }
};

// One member of every kind.
struct Sample {
  core::Uuid id;
  std::string text;
  std::filesystem::path path;
  bool flag = false;
  std::uint32_t small = 0;
  std::uint64_t big = 0;
  // Same C++ type as big; UsizeCodec in record() is what makes its errors say usize instead of
  // u64.
  std::uint64_t rank = 0;
  std::int64_t delta = 0;
  double ratio = 0;
  Colour colour = Colour::red;
  std::optional<std::string> note;
  std::vector<Inner> inners;
  Value extra;
  std::optional<Value> maybe;
  std::optional<double> level;
  std::vector<std::string> tags;

  friend bool operator==(const Sample&, const Sample&) = default;

  static const auto& record() {
    using S = Sample;
    // Field order matters: compact and pretty text follow it, the array form matches elements to
    // it by position, and the first missing member in it is the one reported. The three members
    // with a fallback come last, as an array can only leave out elements at its end.
    static const auto r = json::record<S>(
        "Sample",  //
        field("id", &S::id), field("text", &S::text), field("path", &S::path), field("flag", &S::flag),
        field("small", &S::small), field("big", &S::big), field<UsizeCodec>("rank", &S::rank),
        field("delta", &S::delta), field("ratio", &S::ratio), field("colour", &S::colour), field("note", &S::note),
        field("inners", &S::inners), field("extra", &S::extra), field("maybe", &S::maybe).trailing(),
        field("level", &S::level).trailing(), field("tags", &S::tags).or_value({"default"}));
    return r;
  }
};

constexpr const char* sample_id = "67e55044-10b1-426f-9247-bb680e5fe0c8";

using MemberTexts = std::vector<std::pair<std::string, std::string>>;

// The fixture's members as text; each override replaces the member of its name or is added at the end.
std::string sample_object(const MemberTexts& overrides = {}) {
  // maybe, level and tags are not listed, so a plain call reads them from their fallbacks. extra
  // has b before a, which lets the write test see names being sorted.
  MemberTexts members = {{"id", std::string("\"") + sample_id + "\""},
                         {"text", R"("t")"},
                         {"path", R"("/p")"},
                         {"flag", "true"},
                         {"small", "1"},
                         {"big", "2"},
                         {"rank", "3"},
                         {"delta", "-4"},
                         {"ratio", "0.5"},
                         {"colour", R"("dark_blue")"},
                         {"note", "null"},
                         {"inners", "[]"},
                         {"extra", R"({"b":1,"a":[true]})"}};
  // Override text goes in unchecked, so it may be malformed JSON. The search also covers members
  // added earlier in this loop, so no name can appear twice.
  for (const auto& member : overrides) {
    auto same = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == member.first; });
    if (same != members.end()) {
      same->second = member.second;
    } else {
      members.push_back(member);
    }
  }
  std::string out = "{";
  // Only the first member finds out at length 1, holding just the brace; later ones get a comma in
  // front.
  for (const auto& [name, text] : members) out += (out.size() > 1 ? ",\"" : "\"") + name + "\":" + text;
  return out + "}";
}

// A successful read gives "(read)", which matches no expected message, so an unwanted success
// shows up as a mismatch without calling error() on a good result.
std::string error_of(const Result<Sample>& result) { return result.ok() ? "(read)" : result.error(); }

TEST(RecordWrite, CompactPrettyAndValueFormsComeFromOneDeclaration) {
  auto sample = read_from_bytes<Sample>(sample_object({{"level", "1e-7"}, {"tags", R"(["x"])"}}));
  ASSERT_TRUE(sample.ok()) << sample.error();
  std::string compact;
  ASSERT_TRUE(write_compact(*sample, compact).ok());
  // Members come in declared order, but inside extra a now precedes b. The absent maybe is still
  // written, as null.
  EXPECT_EQ(compact, std::string(R"({"id":")") + sample_id +
                         R"(","text":"t","path":"/p","flag":true,"small":1,"big":2,"rank":3,"delta":-4,"ratio":0.5,)"
                         R"("colour":"dark_blue","note":null,"inners":[],"extra":{"a":[true],"b":1},"maybe":null,)"
                         R"("level":1e-7,"tags":["x"]})");
  auto pretty = write_pretty(*sample);
  ASSERT_TRUE(pretty.ok());
  EXPECT_EQ(pretty->substr(0, 12), "{\n  \"id\": \"6");
  EXPECT_NE(pretty->find("\n  \"inners\": [],\n"), std::string::npos);
  EXPECT_NE(pretty->find("\n  \"extra\": {\n    \"a\": [\n      true\n    ],\n    \"b\": 1\n  },\n"),
            std::string::npos);
  EXPECT_TRUE(pretty->ends_with("\n  \"tags\": [\n    \"x\"\n  ]\n}")) << *pretty;
  EXPECT_EQ(read_from_bytes<Sample>(*pretty).value(), *sample);

  auto value = to_json_value(*sample);
  ASSERT_TRUE(value.ok());
  // A JSON value sorts its names, so big leads here while id leads in the text forms.
  EXPECT_EQ(write_value(*value).substr(0, 30), R"({"big":2,"colour":"dark_blue",)");
  EXPECT_EQ(read_from_value<Sample>(*value).value(), *sample);
}

TEST(RecordWrite, AnInvalidPathFailsTheWholeWriteAndKeepsTheBuffer) {
  Sample sample;
  // The byte 0xFF never occurs in valid UTF-8, so this path has no JSON string form.
  sample.path = std::string("/bad\xff");
  std::string out = "kept";
  auto status = write_compact(sample, out);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "path contains invalid UTF-8 characters");
  // path is the third member, yet nothing of id or text shows up here: a failed write leaves the
  // caller's buffer as it was.
  EXPECT_EQ(out, "kept");
  EXPECT_FALSE(write_pretty(sample).ok());
  EXPECT_FALSE(to_json_value(sample).ok());
}

// Each case changes or adds one member of an otherwise good object, so the message can only come
// from that member. A colour reads from its name or from an object with that name as its only key
// and null as the value.
TEST(RecordRead, MembersAndKindsFromText) {
  // A null error means the text must read. Integer members refuse 5.0 and 1e3 although both are
  // whole, while ratio takes the integer 7. 4294967296 is 2^32, one above the largest u32, and
  // 9223372036854775808 is 2^63, one above the largest i64. 18446744073709551616 is 2^64, too big
  // for a 64-bit integer and so already a float when big sees it: a type error, not a range error.
  const struct {
    std::pair<std::string, std::string> member;
    const char* error;
  } cases[] = {
      {{"unknown", R"([{"deep":{"x":[1,2,{"y":null}]}}])"}, nullptr},
      {{"small", R"(5.0)"}, "invalid type: floating point `5.0`, expected u32"},
      {{"small", R"(-1)"}, "invalid value: integer `-1`, expected u32"},
      {{"small", R"(4294967296)"}, "invalid value: integer `4294967296`, expected u32"},
      {{"small", R"("5")"}, "invalid type: string \"5\", expected u32"},
      {{"big", R"(18446744073709551616)"}, "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {{"rank", R"(-3)"}, "invalid value: integer `-3`, expected usize"},
      {{"delta", R"(9223372036854775808)"}, "invalid value: integer `9223372036854775808`, expected i64"},
      {{"delta", R"(1e3)"}, "invalid type: floating point `1000.0`, expected i64"},
      {{"ratio", R"(7)"}, nullptr},
      {{"ratio", R"(true)"}, "invalid type: boolean `true`, expected f64"},
      {{"flag", R"(1)"}, "invalid type: integer `1`, expected a boolean"},
      {{"path", R"(3)"}, "invalid type: integer `3`, expected path string"},
      {{"colour", R"({"red":null})"}, nullptr},
      {{"colour", R"({"red":1})"}, "invalid type: integer `1`, expected unit"},
      {{"colour", R"({})"}, "expected value"},
      {{"colour", R"({1:null})"}, "key must be a string"},
      {{"colour", R"({"red":null,"x":1})"}, "expected value"},
      {{"colour", R"("Red")"}, "unknown variant `Red`, expected `red` or `dark_blue`"},
      {{"colour", R"(4)"}, "expected value"},
      {{"note", R"(nul)"}, "expected ident"},
      {{"note", R"(4)"}, "invalid type: integer `4`, expected a string"},
      {{"inners", R"({})"}, "invalid type: map, expected a sequence"},
      {{"inners", R"([5])"}, "invalid type: integer `5`, expected struct Inner"},
      {{"inners", R"([[]])"}, "invalid length 0, expected struct Inner with 1 element"},
      {{"id", R"(7)"}, "invalid type: integer `7`, expected a formatted UUID string"},
      {{"id", R"("67e55044-10b1-426f-9247-bb680e5fe0c")"}, "UUID parsing failed: "},
  };
  for (const auto& c : cases) {
    auto sample = read_from_bytes<Sample>(sample_object({c.member}));
    if (!c.error) {
      EXPECT_TRUE(sample.ok()) << c.member.first << ": " << sample.error();
      continue;
    }
    // Comparing only as many characters as the row gives ignores the position that follows and the
    // detail after the UUID prefix.
    EXPECT_EQ(error_of(sample).substr(0, std::string(c.error).size()), c.error) << c.member.first;
  }
}

TEST(RecordRead, DuplicateIsRefusedEvenWithEqualValues) {
  // sample_object() can't repeat a name, so a second flag is put in front and substr(1) drops the
  // old brace. The error comes once the repeated name is read: 13 characters of prefix plus 73 up
  // to its closing quote give column 86.
  auto sample = read_from_bytes<Sample>(R"({"flag":true,)" + sample_object().substr(1));
  ASSERT_FALSE(sample.ok());
  EXPECT_EQ(sample.error(), "duplicate field `flag` at line 1 column 86");
}

TEST(RecordRead, MissingMembersSettleInDeclaredOrder) {
  // Missing members are checked in declared order, so {"text":"t"} still reports id. The
  // 12-element array stops before extra, the 13th member, which has no fallback.
  const struct {
    std::string json;
    const char* error;
  } cases[] = {
      {"{}", "missing field `id` at line 1 column 2"},
      {R"({"text":"t"})", "missing field `id`"},
      {std::string(R"({"id":")") + sample_id + R"("})", "missing field `text`"},
      {"[]", "invalid length 0, expected struct Sample with 16 elements"},
      {std::string(R"([")") + sample_id + R"(","t","/p",true,1,2,3,-4,0.5,"red",null,[]])",
       "invalid length 12, expected struct Sample with 16 elements"},
      {"5", "invalid type: integer `5`, expected struct Sample"},
      {"\"s\"", "invalid type: string \"s\", expected struct Sample"},
  };
  for (const auto& c : cases) {
    auto sample = read_from_bytes<Sample>(c.json);
    EXPECT_EQ(error_of(sample).substr(0, std::string(c.error).size()), c.error) << c.json;
  }
}

TEST(RecordRead, ArrayFormTakesFallbacksAtTheEndOnly) {
  // head fills 13 of the 16 members and leaves the list open; closing it at once makes maybe,
  // level and tags use their fallbacks.
  const std::string head = std::string(R"([")") + sample_id + R"(","t","/p",true,1,2,3,-4,0.5,"red",null,[],{})";
  auto short_form = read_from_bytes<Sample>(head + "]");
  ASSERT_TRUE(short_form.ok()) << short_form.error();
  EXPECT_FALSE(short_form->maybe);
  EXPECT_EQ(short_form->tags, std::vector<std::string>{"default"});

  // After null,null,[] all 16 members are filled, so a further 1 counts as trailing characters. A
  // comma before the bracket is refused whether or not members are still missing.
  const struct {
    std::string tail;
    const char* error;
  } cases[] = {
      {",null,null,[],1]", "trailing characters"},
      {",null,null,[],]", "trailing comma"},
      {",]", "trailing comma"},
      {",null,null,[]", "EOF while parsing a list"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(read_from_bytes<Sample>(head + c.tail)).substr(0, std::string(c.error).size()), c.error)
        << c.tail;
  }
}

TEST(RecordRead, LeftOutOrNullOptionalMembersAreAbsentAndWrittenAsNull) {
  auto sample = read_from_bytes<Sample>(sample_object({{"maybe", "null"}}));
  ASSERT_TRUE(sample.ok()) << sample.error();
  EXPECT_FALSE(sample->maybe);
  EXPECT_FALSE(sample->level);
  // JSON has no infinity, so it is written as null and comes back as an absent level: this value
  // does not survive the round trip.
  sample->level = std::numeric_limits<double>::infinity();
  std::string out;
  ASSERT_TRUE(write_compact(*sample, out).ok());
  EXPECT_NE(out.find(R"("maybe":null,"level":null,"tags":["default"])"), std::string::npos);
  EXPECT_FALSE(read_from_bytes<Sample>(out)->level);
}

TEST(RecordRead, TrailingTextAndWhiteSpace) {
  EXPECT_TRUE(read_from_bytes<Sample>(" \n" + sample_object() + "\r\n\t ").ok());
  EXPECT_EQ(error_of(read_from_bytes<Sample>(sample_object() + "x")).substr(0, 19), "trailing characters");
  EXPECT_EQ(error_of(read_from_bytes<Sample>(sample_object() + "{}")).substr(0, 19), "trailing characters");
}

TEST(RecordRead, UuidFormsAreAcceptedAndWrittenBackHyphenatedLowercase) {
  for (const char* form : {"67E55044-10B1-426F-9247-BB680E5FE0C8", "67e5504410b1426f9247bb680e5fe0c8",
                           "{67e55044-10b1-426f-9247-bb680e5fe0c8}", "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8"}) {
    std::string json = sample_object();
    // Replaces the 36 characters between the quotes; the new form may be shorter or longer, from
    // 32 bare hex digits to 45 characters with urn:uuid: in front.
    json.replace(json.find(sample_id), 36, form);
    auto sample = read_from_bytes<Sample>(json);
    ASSERT_TRUE(sample.ok()) << form << ": " << sample.error();
    EXPECT_EQ(sample->id.to_string(), sample_id);
  }
}

struct Nest {
  std::vector<std::vector<Value>> lists;
  static const auto& record() {
    static const auto r = json::record<Nest>("Nest", field("lists", &Nest::lists));
    return r;
  }
};

TEST(RecordRead, DepthCountsRecordsListsAndValuesButNotSkippedMembers) {
  // Nest {lists [[ value ]]}: the record, two lists, then the value's own levels.
  const auto nest_text = [](int value_levels) {
    return R"({"lists":[[)" + std::string(value_levels, '[') + std::string(value_levels, ']') + "]]}";
  };
  // The limit is 127 levels in total: 1 record + 2 lists + 124 value levels is read, and one more
  // makes 128.
  EXPECT_TRUE(read_from_bytes<Nest>(nest_text(124)).ok());
  auto deep = read_from_bytes<Nest>(nest_text(125));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().substr(0, 24), "recursion limit exceeded");

  // skip is not a member of Nest, so its million levels are passed over without counting towards
  // the limit.
  const std::string skipped =
      R"({"skip":)" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + R"(,"lists":[]})";
  EXPECT_TRUE(read_from_bytes<Nest>(skipped).ok());
}

TEST(RecordValue, ObjectsAreVisitedInNameOrderAndArraysMayNotBeTooLong) {
  auto value = to_json_value(read_from_bytes<Sample>(sample_object()).value()).value();
  // Both edits are errors, but reading stops at the first one met. In declared order that would
  // have been small.
  value["small"] = -1;
  value["big"] = "x";  // "big" comes first by name
  auto bad = read_from_value<Sample>(value);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "invalid type: string \"x\", expected u64");

  value.erase("big");
  value.erase("id");
  // id is gone too, yet the bad small is reported: missing members are settled only after the
  // present ones are read.
  EXPECT_EQ(read_from_value<Sample>(value).error(), "invalid value: integer `-1`, expected u32");
  value["small"] = 1;
  EXPECT_EQ(read_from_value<Sample>(value).error(), "missing field `id`");

  const struct {
    Value value;
    const char* error;
  } cases[] = {
      {Value::array({1}), "invalid length 2, expected fewer elements in array"},
      {Value::array(), "invalid length 0, expected struct Inner with 1 element"},
      {Value(3.5), "invalid type: floating point `3.5`, expected struct Inner"},
      {Value::object({{"n", 1.0}}), "invalid type: floating point `1.0`, expected u32"},
  };
  for (const auto& c : cases) {
    Value v = c.value;
    // Turns [1] into [1,2], one element more than Inner has members; the empty array stays as the
    // too-short case.
    if (v.is_array() && !v.empty()) v.push_back(2);
    auto inner = read_from_value<Inner>(v);
    ASSERT_FALSE(inner.ok()) << write_value(v);
    EXPECT_EQ(inner.error(), c.error);
  }
  EXPECT_EQ(read_from_value<Inner>(Value::array({7})).value(), Inner{7});
}

TEST(RecordValue, EnumerationsFromValues) {
  // The accepted spellings are those of the text form, but a wrong kind is described in full here,
  // where text gives only "expected value".
  const struct {
    Value value;
    const char* error;
  } cases[] = {
      {Value("dark_blue"), nullptr},
      {Value::object({{"dark_blue", nullptr}}), nullptr},
      {Value::object({{"dark_blue", 1}}), "invalid type: integer `1`, expected unit"},
      {Value(1), "invalid type: integer `1`, expected string or map"},
      {Value("blue"), "unknown variant `blue`, expected `red` or `dark_blue`"},
  };
  for (const auto& c : cases) {
    auto colour = read_from_value<Colour>(c.value);
    if (!c.error) {
      ASSERT_TRUE(colour.ok()) << colour.error();
      EXPECT_EQ(*colour, Colour::dark_blue);
      continue;
    }
    ASSERT_FALSE(colour.ok());
    EXPECT_EQ(colour.error(), c.error);
  }
}

struct Strict {
  std::uint64_t a = 0;
  bool b = false;
  static const auto& record() {
    // strict_record makes an unknown name an error where record skips it; or_default lets b be
    // left out and stay false.
    static const auto r =
        json::strict_record<Strict>("Strict", field("a", &Strict::a), field("b", &Strict::b).or_default());
    return r;
  }
};

TEST(RecordStrict, UnknownMembersAreRefusedInBothSources) {
  // The text error is raised at the closing quote of c, column 10, before its value is read. A
  // value has no positions, so its message ends without one.
  EXPECT_EQ(read_from_bytes<Strict>(R"({"a":1,"c":2})").error(),
            "unknown field `c`, expected `a` or `b` at line 1 column 10");
  EXPECT_EQ(read_from_value<Strict>(*parse_value(R"({"a":1,"c":2})")).error(),
            "unknown field `c`, expected `a` or `b`");
  EXPECT_FALSE(read_from_bytes<Strict>(R"({"a":1})")->b);
}

}  // namespace
}  // namespace quesk::json
