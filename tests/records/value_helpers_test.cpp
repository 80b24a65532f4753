/*
 * Pins the JSON that the value helpers produce, in most cases by writing the value out with
 * json::write_value and comparing the whole text. That makes member order and number format part
 * of what is checked: 2.0 keeps its fraction and object members come out sorted by name.
 */
#include "records/value_helpers.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quesk::records {
namespace {

TEST(ValueHelpers, NumbersThatAreNotFiniteBecomeNullAndTheRestStayFloats) {
  const std::vector<double> peaks = {0.5, std::numeric_limits<double>::infinity(), 2.0, std::nan(""), 1e-7};
  EXPECT_EQ(json::write_value(numbers_to_json_array(peaks)), "[0.5,null,2.0,null,1e-7]");
  // 18446744073709551615 is the largest 64-bit unsigned value. A detour through double would round
  // it up to 18446744073709551616, so this shows that integers are written exactly.
  const std::vector<std::uint64_t> beats = {0, 18446744073709551615u};
  EXPECT_EQ(json::write_value(integers_to_json_array(beats)), "[0,18446744073709551615]");
  EXPECT_EQ(json::write_value(numbers_to_json_array({})), "[]");
}

TEST(ValueHelpers, SpansComeOutWithTheirMembersInNameOrder) {
  const std::vector<ClipRange> spans = {{1000, 2000}, {0, 5}};
  EXPECT_EQ(json::write_value(spans_to_json_value(spans)),
            R"([{"end_ms":2000,"start_ms":1000},{"end_ms":5,"start_ms":0}])");
  EXPECT_EQ(json::write_value(spans_to_json_value({})), "[]");
}

TEST(ValueHelpers, TextsAndPaths) {
  EXPECT_EQ(json::write_value(string_to_json_value("a\"b")), R"("a\"b")");
  EXPECT_TRUE(optional_string_to_json_value(std::nullopt).is_null());
  EXPECT_EQ(optional_string_to_json_value(std::string()), json::Value(""));

  auto path = path_to_json_value("/home/zoë/片.mp4");
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(*path, json::Value("/home/zoë/片.mp4"));
  // The byte C3 opens a two-byte UTF-8 sequence and nothing follows it, so the conversion must
  // return an error.
  auto bad = path_to_json_value(std::string("/home/\xc3"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "path contains invalid UTF-8 characters");
}

TEST(ValueHelpers, DocumentMapsBecomeObjectsInNameOrder) {
  const std::map<std::string, json::Value> documents = {{"b", json::Value{1, 2}}, {"a", json::Value("x")}};
  EXPECT_EQ(json::write_value(json_documents_to_values(documents)), R"({"a":"x","b":[1,2]})");
  EXPECT_EQ(json::write_value(json_documents_to_values({})), "{}");
}

}  // namespace
}  // namespace quesk::records
