// The boxes the analysis found at one moment: between sightings at most
// 500 ms apart, on a sighting, and never from points that do not count.

#include "following/subjects.h"

#include <gtest/gtest.h>

namespace quesk::following {
namespace {

// Wraps a list of points as the single subject of an analysis document; text that is not valid
// JSON makes value() fail.
json::Value visual(const char* points) {
  return json::parse_value(std::string(R"({"subjects":[{"points":)") + points + "}]}").value();
}

TEST(SubjectsAt, BoxesBetweenAndOnSightings) {
  // At 1100 ms a quarter of the 400 ms gap has passed, so x is 0.1 + 0.25 * 0.4 = 0.2. The
  // confidence is not blended: the 0.876 of the earlier sighting comes out as 0.88, to 2 places.
  const char* pair = R"([{"time":1000,"bounds":{"x":0.1,"y":0.2,"width":0.3,"height":0.4},"confidence":0.876},
                         {"time":1400,"bounds":{"x":0.5,"y":0.2,"width":0.3,"height":0.4},"confidence":0.1}])";
  // 600 ms is over the 500 ms limit, so there is no box between these two, yet a moment exactly on
  // one of them still has its box.
  const char* far_apart = R"([{"time":1000,"bounds":{"x":0.1,"y":0,"width":0,"height":0},"confidence":1},
                              {"time":1600,"bounds":{"x":0.7,"y":0,"width":0,"height":0},"confidence":1}])";
  const char* out_of_order = R"([{"time":1400,"bounds":{"x":0.5},"confidence":1},
                                 {"time":1000,"bounds":{"x":0.1},"confidence":1},
                                 {"time":1200,"bounds":{"x":0.3},"confidence":1}])";
  // Just the last point counts. Its x is rounded to 4 places, 0.1235, and the width that is not a
  // number is read as 0.
  const char* not_counting = R"([{"time":-5,"bounds":{"x":0.9}},{"time":12.5,"bounds":{"x":0.9}},
                                 {"time":"1000","bounds":{"x":0.9}},{"time":1000},{"time":1000,"bounds":[1]},
                                 {"time":1000,"bounds":{"x":0.123456,"width":"wide"},"confidence":0.5}])";
  struct Case {
    const char* name;
    const char* points;
    std::uint64_t at;
    std::optional<SubjectBox> box;
  };
  const std::vector<Case> cases = {
      {"between two sightings", pair, 1100, SubjectBox{0.2, 0.2, 0.3, 0.4, 0.88}},
      {"on the last sighting", pair, 1400, SubjectBox{0.5, 0.2, 0.3, 0.4, 0.1}},
      {"sightings 600 ms apart", far_apart, 1200, std::nullopt},
      {"on the first of them", far_apart, 1000, SubjectBox{0.1, 0, 0, 0, 1}},
      {"after a single sighting", far_apart, 1601, std::nullopt},
      {"before any sighting", pair, 999, std::nullopt},
      {"listed out of time order: the first later one in the list", out_of_order, 1100, SubjectBox{0.2, 0, 0, 0, 1}},
      {"points that do not count", not_counting, 1000, SubjectBox{0.1235, 0, 0, 0, 0.5}},
  };
  for (const auto& c : cases) {
    const auto boxes = subject_boxes_at(visual(c.points), c.at);
    // visual() makes one subject, so there is at most one box to compare; no box is matched by
    // nullopt.
    EXPECT_EQ(boxes.empty() ? std::nullopt : std::optional(boxes[0]), c.box) << c.name;
  }
}

TEST(SubjectsAt, SubjectsInOrderAndMissingListsGiveNoBox) {
  // Subjects without usable points, and the 7 that is no subject, are passed over without ending
  // the list, so the third and fifth entries give the two boxes, in that order.
  const auto two = json::parse_value(R"({"subjects":[{"points":"none"},{"points":[]},
      {"points":[{"time":5,"bounds":{"x":1}}]},7,{"points":[{"time":5,"bounds":{"x":2}}]}]})")
                       .value();
  const auto boxes = subject_boxes_at(two, 5);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].x, 1);
  EXPECT_EQ(boxes[1].x, 2);
  EXPECT_TRUE(subject_boxes_at(json::parse_value(R"({"subjects":{}})").value(), 5).empty());
  std::string written;
  ASSERT_TRUE(json::write_compact(boxes[0], written));
  // Members are written in a fixed order, x first, not sorted by name, and whole numbers keep a
  // decimal part.
  EXPECT_EQ(written, R"({"x":1.0,"y":0.0,"width":0.0,"height":0.0,"confidence":0.0})");
}

}  // namespace
}  // namespace quesk::following
