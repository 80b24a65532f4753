// Tracking keys and the follow request: what makes a key, what does not
// change it, and the subject tracker the engine is given.

#include "following/plan.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace quesk::following {
namespace {

namespace fs = std::filesystem;
using records::AskedAnchor;
using records::TrackingAsk;

// The range starts at 1000 ms in each ask, and there is one target. Tests vary the anchors, the
// kind and the end.
TrackingAsk ask_of(std::vector<AskedAnchor> anchors, std::string kind = "person", std::uint64_t end = 5000) {
  return {{1000, end}, {{std::move(kind), std::move(anchors)}}};
}

// Chosen for sorting and rounding. Two anchors share 3000 ms, and the uncorrected one must come
// first although its x, 0.5, is the larger: the corrected flag decides before the box. To 6 places
// 0.1234567 becomes 0.123457 and the width 0.0000004 becomes 0.0.
const AskedAnchor late_corrected{3000, 0.1234567, 0.2, 0.3, 0.4, true};
const AskedAnchor late{3000, 0.5, 0.5, 0.1, 0.1, false};
const AskedAnchor early{2000, 0.25, 0.125, 0.0000004, 1, false};

TEST(FollowPlan, TheKeyIsTheDigestOfTheSortedKeyDocument) {
  // Given latest first, so the digest matches just when the anchors are sorted before hashing.
  const auto planned = plan_follow_targets(ask_of({late_corrected, late, early}));
  ASSERT_EQ(planned.size(), 1u);
  // sha256 of {"anchors":[...2000..., ...3000 false..., ...3000
  // true...],"kind":"person","range":[1000,5000],"schema":1}
  EXPECT_EQ(planned[0].key, "fe9866f7dddbf222eebb3d31bda87ad2973f5734f9a8f393e98f316260361c06");
  // The request carries the sorted, rounded anchors that the key was made from, and its object
  // members come out in alphabetical order.
  EXPECT_EQ(json::write_value(follow_request_document({1000, 5000}, planned)),
            R"({"range":{"end_ms":5000,"start_ms":1000},"schema":1,"targets":[{"anchors":[)"
            R"({"corrected":false,"rect":{"height":1.0,"width":0.0,"x":0.25,"y":0.125},"source_ms":2000},)"
            R"({"corrected":false,"rect":{"height":0.1,"width":0.1,"x":0.5,"y":0.5},"source_ms":3000},)"
            R"({"corrected":true,"rect":{"height":0.4,"width":0.3,"x":0.123457,"y":0.2},"source_ms":3000}],)"
            R"("key":"fe9866f7dddbf222eebb3d31bda87ad2973f5734f9a8f393e98f316260361c06","kind":"person"}]})");
}

TEST(FollowPlan, WhatChangesTheKeyAndWhatDoesNot) {
  const auto key_of = [](const TrackingAsk& ask) { return plan_follow_targets(ask)[0].key; };
  const auto base = key_of(ask_of({late_corrected, late, early}));
  AskedAnchor nearly = early;
  // 0.2500001 and 0.25 are both written as 0.25, so they have to give one key.
  nearly.x += 0.0000001;  // the same to 6 places
  AskedAnchor uncorrected = late_corrected;
  uncorrected.corrected = false;
  struct Case {
    const char* name;
    TrackingAsk ask;
    bool same;
  };
  // A case differs from the base ask in one respect, so a failure names the part of the key
  // document responsible.
  const std::vector<Case> cases = {
      {"anchors in another order", ask_of({early, late, late_corrected}), true},
      {"a box equal to 6 places", ask_of({late_corrected, late, nearly}), true},
      {"corrected changed", ask_of({uncorrected, late, early}), false},
      {"another kind", ask_of({late_corrected, late, early}, "ball"), false},
      {"another end", ask_of({late_corrected, late, early}, "person", 5001), false},
  };
  for (const auto& c : cases) EXPECT_EQ(key_of(c.ask) == base, c.same) << c.name;

  TrackingAsk twice = ask_of({early});
  twice.targets.push_back(twice.targets[0]);
  const auto planned = plan_follow_targets(twice);
  EXPECT_EQ(planned[0].key, planned[1].key) << "two identical targets share their key";
}

TEST(FollowPlan, TrackingFilePathsTakeOnlyKeys) {
  const fs::path work = "/jobs/j";
  EXPECT_EQ(tracking_file_path(work, std::string(64, 'a')), work / "follow" / (std::string(64, 'a') + ".json"));
  EXPECT_EQ(tracking_file_path(work, std::string(64, 'F')), work / "follow" / (std::string(64, 'F') + ".json"))
      << "upper case is kept";
  // One character short, one too long, and one with a letter beyond hexadecimal. The last is 64
  // characters long, so the length check lets it through and the check of its characters has to
  // refuse it.
  for (const auto& bad :
       {std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "g", std::string(61, 'a') + "/.."})
    EXPECT_EQ(tracking_file_path(work, bad), std::nullopt) << bad;
}

// Starts without a model in its models folder; the tests hand in the shipped copy, or something
// else in its place.
class SubjectTracker : public testing::TempFolderTest {
 protected:
  fs::path models() const { return root_ / "models"; }
  fs::path installed() const { return models() / "subject-tracker.onnx"; }
};

TEST_F(SubjectTracker, TheShippedCopyReplacesAMissingOrOtherModel) {
  ASSERT_TRUE(check_subject_tracker(models(), fs::path(QUESK_SHIPPED_TRACKER)));
  EXPECT_TRUE(installed_tracker_matches(models()));
  // No half-made copy may stay beside the model. concat adds to the file name without a separator,
  // giving subject-tracker.onnx.partial.
  EXPECT_FALSE(fs::exists(fs::path(installed()).concat(".partial")));

  // A file under the right name is not enough: its content is compared, so this one has to be
  // replaced.
  testing::write_text(installed(), "another model");
  ASSERT_TRUE(check_subject_tracker(models(), fs::path(QUESK_SHIPPED_TRACKER)));
  EXPECT_EQ(testing::read_text(installed()), testing::read_text(QUESK_SHIPPED_TRACKER));
  EXPECT_TRUE(check_subject_tracker(models(), std::nullopt)) << "a good installed model needs no shipped copy";
}

TEST_F(SubjectTracker, NoGoodCopyAnywhereIsAMissingTracker) {
  const auto wrong_copy = root_ / "shipped.onnx";
  testing::write_text(wrong_copy, "not ours");
  // No copy given, a copy with the wrong content, and a path where no file exists all end in the
  // same sentence.
  for (const auto& shipped : {std::optional<fs::path>(), std::optional(wrong_copy), std::optional(root_ / "gone")})
    EXPECT_EQ(check_subject_tracker(models(), shipped).error(), tracker_missing_text);
  // The wrong copy was turned down before it could be installed under the model's name.
  EXPECT_FALSE(fs::exists(installed()));
}

}  // namespace
}  // namespace quesk::following
