// The engine's `track` on a face walking across a generated recording: a
// sample per proxy frame close to the true path, the follow edit's boxes and
// the clip rendered from them keeping the face in a 9:16 frame, and each
// failure as one sentence.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/files.h"
#include "engine/edit.h"
#include "engine_support.h"
#include "face_walk.h"

namespace quesk::engine_test {
namespace {

namespace fs = std::filesystem;

// Drives the engine's `track` command on a generated recording whose true face position is known
// for any moment, then edits and renders a clip from the result. The fixture lays out a job
// folder, a models folder and a request; `track` writes its samples to follow/<key>.json, and a
// follow edit finds them through the same key and writes framing boxes, review spots and marker
// paths into the clip document. Tracking therefore has to run, or its file be written by hand,
// before the edit, and the edit before the render. Boxes are fractions of the picture, times are
// milliseconds.
const std::string key(64, 'a');

// The left edge of a 9:16 window of the whole 16:9 picture's height, centred
// on a box as far as the picture allows: how a renderer frames a follow box.
constexpr double tall_window = (9.0 / 16.0) / (16.0 / 9.0);
double window_left(const json::Value& box) {
  const double centre = box["x"].get<double>() + box["width"].get<double>() / 2;
  return std::clamp(centre - tall_window / 2, 0.0, 1.0 - tall_window);
}

// A job folder around the proxy: a clip document, the tracker and a request anchored once at 2 s.
class Track : public ::testing::Test {
 public:  // the case tables below arrange through them
  // Also called by hand before each failure case, so it must put back whatever a case spoilt. The
  // link can't be made over an existing one, so the work folder has to come back without the last
  // proxy.mp4.
  void SetUp() override {
    walk_ = &face_walk(6);
    work_ = temp_folder("track-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(work_ / "clips");
    fs::create_directories(models_);
    // A copy, so a test can delete the tracker without touching the shipped one. Overwriting is
    // needed because the models folder outlives a second SetUp.
    fs::copy_file(QUESK_SHIPPED_TRACKER, models_ / "subject-tracker.onnx", fs::copy_options::overwrite_existing);
    // Removing this link leaves the recording itself in place for the other tests.
    fs::create_symlink(walk_->proxy, work_ / "proxy.mp4");
    spec_ = work_ / "clips" / "clip-01-9x16.spec.json";
    // One segment covers the full 6 s with equal source and output times, so a box's time can be
    // compared with the recording's directly. The layout given here is the one a follow edit has
    // to remember for stretches where nothing is followed.
    write(spec_,
          json::Value{{"version", 7},
                      {"revision", 0},
                      {"source",
                       {{"span", {{"start", 0}, {"end", 6000}}},
                        {"media", json::Value::array()},
                        {"edit",
                         {{"segments",
                           {{{"source", {{"start", 0}, {"end", 6000}}},
                             {"output", {{"start", 0}, {"end", 6000}}},
                             {"media", nullptr},
                             {"framing", {{"kind", "auto"}}}}}},
                          {"removals", json::Value::array()}}}}},
                      {"frame", {{"width", 1080}, {"height", 1920}, {"reframe", {{"layout", "active_speaker"}}}}},
                      {"captions", {{"enabled", false}}},
                      {"follow", nullptr}});
    // The cut at 1500 ms lies inside the 6 s stretch and the one at 9000 ms past its end, so
    // tracking should report just the first.
    write(work_ / "media.json", json::Value{{"duration_ms", 6000},
                                            {"video", {{"width", 1280}, {"height", 720}}},
                                            {"scene_changes_ms", {1500, 9000}}});
    // Taken at the same moment as the anchor's source_ms of 2000, so the anchor sits exactly on
    // the face.
    const auto face = FaceWalk::face_at(2.0);
    write(request_,
          json::Value{{"range", {{"end_ms", 6000}, {"start_ms", 0}}},
                      {"schema", 1},
                      {"targets",
                       {{{"anchors",
                          {{{"corrected", false},
                            {"rect", {{"height", face.height}, {"width", face.width}, {"x", face.x}, {"y", face.y}}},
                            {"source_ms", 2000}}}},
                         {"key", key},
                         {"kind", "person"}}}}});
  }

  // A failed ASSERT leaves only this helper: the test is marked as failed but its next lines still
  // run.
  static void write(const fs::path& file, const json::Value& value) {
    ASSERT_TRUE(core::write_file_atomically(file, json::write_value(value)));
  }

  // Points the engine at the fixture's models folder before starting it, so the tracker it finds
  // is the copy made in SetUp. The extra arguments go last.
  engine_test::Run track(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"track",      spec_.string(), "--request", request_.string(),
                                  "--work-dir", work_.string(), "--threads", "2",
                                  "--format",   "json",         "--log-json"};
    args.insert(args.end(), extra.begin(), extra.end());
    ::setenv("QUESK_WORKSPACE__MODELS_DIR", models_.c_str(), 1);
    return run_engine(args);
  }

  const FaceWalk* walk_ = nullptr;
  fs::path work_;
  // Made with the fixture, before SetUp, and not again when a test calls SetUp itself; only the
  // files inside are written anew.
  fs::path models_ = temp_folder("track-models");
  fs::path spec_;
  fs::path request_ = temp_folder("track-request") / "request.json";
};

TEST_F(Track, FollowsTheFaceForwardAndBackFromOneAnchor) {
  const auto run = track({"--exit-with-parent"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  bool progressed = false;
  for (const auto& event : run.events())
    progressed |= event["fields"]["message"] == "track progress" && event["fields"]["fraction"].is_number();
  EXPECT_TRUE(progressed);

  const auto tracking = read_json(work_ / "follow" / (key + ".json"));
  EXPECT_EQ(tracking["rate"], 25.0);
  EXPECT_EQ(tracking["cuts"], json::Value({1500})) << "only the cuts inside the stretch";
  const auto& samples = tracking["samples"];
  // 6 s at 25 frames a second.
  ASSERT_EQ(samples.size(), 150u) << "one sample per proxy frame";
  int close = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto& sample = samples[i];
    // Frames are 40 ms apart, so sample 50 is at 2000 ms, where the request's one anchor lies. The
    // samples before it can only come from following backwards.
    ASSERT_EQ(sample["at_ms"], std::llround(i * 40.0));
    if (i == 50) EXPECT_EQ(sample["state"], "anchored");
    // A sample without a box isn't an error here, but it counts as a miss, because the total below
    // is held against all 150.
    if (!sample["rect"].is_object()) continue;
    const auto face = FaceWalk::face_at(static_cast<double>(i) / FaceWalk::rate);
    const auto& rect = sample["rect"];
    const double dx = (rect["x"].get<double>() + rect["width"].get<double>() / 2) - (face.x + face.width / 2);
    // Heights are fractions of 720 and widths of 1280, so the vertical distance is scaled to
    // widths before the two are combined: 0.1 of the height becomes 0.056 of the width.
    const double dy =
        ((rect["y"].get<double>() + rect["height"].get<double>() / 2) - (face.y + face.height / 2)) * 720.0 / 1280.0;
    if (std::hypot(dx, dy) <= face.width / 2) ++close;
  }
  EXPECT_GE(close, 135) << "within half a face width in at least 90 % of samples";
}

TEST_F(Track, EveryAnchorStartsAgainAndACorrectedOneWins) {
  // A box drawn beside the face at 0.4 s, corrected at the same moment, and one more at 2 s.
  const auto box = [](double seconds, double shift, bool corrected) {
    // The shift moves the box sideways by a fraction of the picture's width and leaves its time
    // alone, so two anchors can disagree about the same moment.
    const auto face = FaceWalk::face_at(seconds);
    return json::Value{{"corrected", corrected},
                       {"rect", {{"height", face.height}, {"width", face.width}, {"x", face.x + shift}, {"y", face.y}}},
                       {"source_ms", std::llround(seconds * 1000)}};
  };
  auto request = read_json(request_);
  request["range"] = {{"start_ms", 0}, {"end_ms", 3000}};
  // The misplaced anchor comes first and shares its time with the corrected one, so the result
  // depends on the correction flag or the order, not on time.
  request["targets"][0]["anchors"] = {box(0.4, 0.3, false), box(0.4, 0, true), box(2.0, 0, false)};
  write(request_, request);
  ASSERT_EQ(track().exit_code, 0);
  const auto samples = read_json(work_ / "follow" / (key + ".json"))["samples"];
  ASSERT_EQ(samples.size(), 75u);
  // Samples 10 and 50 are 0.4 s and 2 s. The wrong box is off by 0.3, far beyond the 0.002
  // allowed, so it can't pass for the right one.
  for (const std::size_t anchored : {10u, 50u}) {
    EXPECT_EQ(samples[anchored]["state"], "anchored");
    EXPECT_NEAR(samples[anchored]["rect"]["x"].get<double>(), FaceWalk::face_at(anchored / 25.0).x, 0.002);
  }
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Stricter than with one anchor: no sample in the 3 s may be without a box, and each must keep
    // within half a face width.
    ASSERT_TRUE(samples[i]["rect"].is_object()) << i;
    const auto face = FaceWalk::face_at(static_cast<double>(i) / FaceWalk::rate);
    EXPECT_NEAR(samples[i]["rect"]["x"].get<double>(), face.x, face.width / 2) << "sample " << i;
  }

  // Anchored on the first frame: nothing to follow backwards.
  request["range"] = {{"start_ms", 0}, {"end_ms", 1000}};
  // With the anchor at 0 the backward stretch is empty, and tracking must still give all 25
  // samples of the second.
  request["targets"][0]["anchors"] = {box(0, 0, false)};
  write(request_, request);
  ASSERT_EQ(track().exit_code, 0);
  const auto first = read_json(work_ / "follow" / (key + ".json"))["samples"];
  ASSERT_EQ(first.size(), 25u);
  EXPECT_EQ(first[0]["state"], "anchored");
}

TEST_F(Track, AFollowEditKeepsTheFaceInsideTheTallFrame) {
  ASSERT_EQ(track().exit_code, 0);
  // The edit names the tracking by its key and rewrites the clip document in place, so the
  // document has to be read again afterwards.
  const auto edited = engine::edit_with_engine(
      {QUESK_ENGINE_PATH, {}}, spec_,
      json::Value{
          {"follow",
           {{"targets", {{{"id", "t1"}, {"kind", "person"}, {"track", key}, {"anchors", json::Value::array()}}}},
            {"range", {{"start_ms", 0}, {"end_ms", 6000}}},
            {"style", "tight"},
            {"group", "together"},
            {"show_marker", true}}}});
  ASSERT_TRUE(edited) << edited.error();
  const auto spec = read_json(spec_);
  EXPECT_EQ(spec["follow"]["apart"], json::Value::array()) << "one subject is never apart";
  EXPECT_EQ(spec["follow"]["review"],
            json::Value({{{"target", "t1"}, {"start_ms", 1500}, {"end_ms", 1500}, {"reason", "camera_cut"}}}))
      << "a face never lost leaves only the cut to look at";
  const auto& framing = spec["source"]["edit"]["segments"][0]["framing"];
  ASSERT_EQ(framing["kind"], "follow");
  const auto& boxes = framing["boxes"];
  // Without a fair number of boxes the nine-in-ten share below would say little.
  ASSERT_GT(boxes.size(), 10u);
  int inside = 0;
  for (const auto& box : boxes) {
    // Rebuilds the window a renderer would cut around this box, then asks whether the true face,
    // not the tracked one, fits in it. The 1e-3 on both sides leaves room for rounding.
    const double left = window_left(box);
    const auto face = FaceWalk::face_at(box["source_ms"].get<double>() / 1000.0);
    if (face.x >= left - 1e-3 && face.x + face.width <= left + tall_window + 1e-3) ++inside;
  }
  // Nine in ten in whole numbers: of 150 boxes, 135 must hold the face.
  EXPECT_GE(inside * 10, static_cast<int>(boxes.size()) * 9) << "the face stays inside the 9:16 window";

  const auto& paths = spec["frame"]["marker"]["paths"];
  ASSERT_EQ(paths.size(), 1u) << "one marker path per subject";
  ASSERT_GT(paths[0].size(), 10u);
  for (const auto& point : paths[0]) {
    const auto face = FaceWalk::face_at(point["time"].get<double>() / 1000.0);
    EXPECT_NEAR(point["x"].get<double>(), face.x + face.width / 2, face.width / 2) << point;
  }

  // The clip drawn from it shows the whole face in its frames, the marker around it.
  const auto run = run_engine({"render", spec_.string(), "--format", "json", "--preview", "--log-json"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The corner pixel of the recording's first frame serves as the background to compare with.
  const auto background = frame_pixels(walk_->proxy, 0, 90, 160).at(0);
  for (const double at : {0.5, 1.5, 2.5, 3.5, 4.5, 5.5}) {
    SCOPED_TRACE(at);
    // 90 by 160 keeps the clip's 9:16 shape, and the pixels run row by row, so i % 90 is the
    // column.
    const auto frame = frame_pixels(work_ / "clips" / "clip-01-9x16.preview.mp4", at, 90, 160);
    std::size_t face = 0, on_edges = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
      // Whatever differs clearly from the background counts, the marker as well as the face. It
      // has to fill more than 720 of the 14400 pixels.
      const bool seen = std::abs(frame[i] - background) > 30;
      face += seen;
      // Columns 0 and 89 are the left and right edges; a face cut off by the frame would show up
      // there in many rows.
      on_edges += seen && (i % 90 == 0 || i % 90 == 89);
    }
    EXPECT_GT(face, frame.size() / 20) << "the face is in the frame";
    EXPECT_LT(on_edges, 8u) << "and not cut by its edges";
  }

  // Removing the follow must bring back the automatic framing that SetUp wrote and take the
  // marker's paths with it.
  ASSERT_TRUE(engine::edit_with_engine({QUESK_ENGINE_PATH, {}}, spec_, json::Value{{"remove_follow", true}}));
  const auto removed = read_json(spec_);
  EXPECT_EQ(removed["source"]["edit"]["segments"][0]["framing"], json::Value({{"kind", "auto"}}));
  EXPECT_EQ(removed["frame"]["marker"]["paths"], json::Value::array());
}

// The box in force at `at_ms`: the last one at or before it.
json::Value box_at(const json::Value& boxes, double at_ms) {
  // Stays null when the first box comes after `at_ms`. The boxes must be in order of time, since a
  // later match replaces an earlier one: with boxes at 0, 1000 and 1520 ms, 1100 gives the one at
  // 1000.
  json::Value in_force;
  for (const auto& box : boxes)
    if (box["source_ms"].get<double>() <= at_ms) in_force = box;
  return in_force;
}

TEST_F(Track, TwoSubjectsDriftingApartAreReviewedAndFramedByPriority) {
  // Stored trackings as the engine writes them: "a" stays left and is lost
  // for a while; "b" starts beside it and jumps to the right at 1520 ms.
  const auto tracking = [](const std::function<json::Value(int at)>& rect_at) {
    // 75 samples, from 0 to 2960 ms in steps of 40. A null box marks the subject as lost at that
    // sample.
    json::Value samples = json::Value::array();
    for (int at = 0; at < 3000; at += 40) {
      const auto rect = rect_at(at);
      samples.push_back({{"at_ms", at}, {"rect", rect}, {"state", rect.is_null() ? "lost" : "tracked"}});
    }
    return json::Value{{"cuts", json::Value::array()}, {"rate", 25.0}, {"samples", samples}};
  };
  const auto rect = [](double x) { return json::Value{{"x", x}, {"y", 0.4}, {"width", 0.1}, {"height", 0.2}}; };
  // The file name and the target's `track` must be the same key, or the edit would have no samples
  // to read.
  const std::string a(64, 'c'), b(64, 'd');
  fs::create_directories(work_ / "follow");
  // Both ends count, so six samples are lost, from 1000 to 1200 ms.
  write(work_ / "follow" / (a + ".json"),
        tracking([&](int at) { return at >= 1000 && at <= 1200 ? json::Value() : rect(0.1); }));
  // 1520 is a multiple of 40, so the jump falls exactly on a sample.
  write(work_ / "follow" / (b + ".json"), tracking([&](int at) { return rect(at < 1520 ? 0.2 : 0.8); }));
  const json::Value target_a = {{"id", "a"}, {"kind", "person"}, {"track", a}, {"anchors", json::Value::array()}};
  const json::Value target_b = {{"id", "b"}, {"kind", "ball"}, {"track", b}, {"anchors", json::Value::array()}};
  const auto edited = engine::edit_with_engine({QUESK_ENGINE_PATH, {}}, spec_,
                                               json::Value{{"follow",
                                                            {{"targets", {target_a, target_b}},
                                                             {"range", {{"start_ms", 0}, {"end_ms", 3000}}},
                                                             {"group", "priority"},
                                                             {"priority", "a"}}}});
  ASSERT_TRUE(edited) << edited.error();
  const auto spec = read_json(spec_);
  // The stretch ends at the last lost sample, 1200 ms, not at 1240 ms where the subject is seen
  // again.
  EXPECT_EQ(spec["follow"]["review"],
            json::Value({{{"target", "a"}, {"start_ms", 1000}, {"end_ms", 1200}, {"reason", "lost"}}}));
  EXPECT_EQ(spec["follow"]["automatic"], "active_speaker") << "where nothing is followed, the layout it had";
  // Side by side the two boxes span 0.1 to 0.3, which fits a window of 0.316; after the jump they
  // span 0.1 to 0.9, which doesn't. The end is the last sample's time.
  EXPECT_EQ(spec["follow"]["apart"], json::Value({{{"start_ms", 1520}, {"end_ms", 2960}}}))
      << "apart only while both are seen and wider than a 9:16 window";
  const auto& boxes = spec["source"]["edit"]["segments"][0]["framing"]["boxes"];
  struct Case {
    double at_ms, x, width;
    const char* why;
  };
  // At 400 ms the box is the union of both subjects, 0.1 to 0.3. At 1100 ms only the second has a
  // box, at 0.2. At 2000 ms both are seen but too far apart, so the prioritised one at 0.1 stands
  // alone.
  for (const auto& c : std::vector<Case>{{400, 0.1, 0.2, "both fit: together"},
                                         {1100, 0.2, 0.1, "the priority lost: the other alone"},
                                         {2000, 0.1, 0.1, "apart: the priority alone"}}) {
    const auto box = box_at(boxes, c.at_ms);
    ASSERT_TRUE(box.is_object()) << c.why;
    // Both subjects stand still between the changes, so the box must match the arithmetic almost
    // to the last digit.
    EXPECT_NEAR(box["x"].get<double>(), c.x, 1e-9) << c.why;
    EXPECT_NEAR(box["width"].get<double>(), c.width, 1e-9) << c.why;
  }
}

TEST_F(Track, FailuresAreOneSentence) {
  struct Case {
    const char* name;
    // Damages one thing in a job that is otherwise complete, so the sentence can be put down to
    // that alone.
    std::function<void(Track&)> spoil;
    const char* sentence;
  };
  const std::vector<Case> cases = {
      {"no proxy", [](Track& t) { fs::remove(t.work_ / "proxy.mp4"); },
       "The recording this clip was analysed from is not here, so nothing can be followed."},
      {"no tracker", [](Track& t) { fs::remove(t.models_ / "subject-tracker.onnx"); },
       "The subject tracker is missing from this installation. Reinstall QueskCut to follow subjects."},
      {"damaged request",
       [](Track& t) {
         // The request written in SetUp has schema 1; this one has another number and neither
         // range nor targets.
         write(t.request_, json::Value{{"schema", 2}});
       },
       "The follow request is damaged, so nothing can be followed."},
      {"stretch past the end",
       [](Track& t) {
         auto request = read_json(t.request_);
         // Starts at 7 s in a recording that media.json gives as 6 s long.
         request["range"] = {{"start_ms", 7000}, {"end_ms", 9000}};
         write(t.request_, request);
       },
       "The stretch to follow lies past the end of the recording."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case gets this on top of gtest's own call; the later ones need it to undo the
    // damage done before them.
    SetUp();
    c.spoil(*this);
    const auto run = track();
    EXPECT_NE(run.exit_code, 0);
    const auto events = run.events();
    ASSERT_FALSE(events.empty());
    // The sentence must be the last event, with nothing logged after it.
    EXPECT_EQ(events.back()["level"], "ERROR");
    EXPECT_EQ(events.back()["fields"]["message"], c.sentence);
    // A failed run must leave no tracking behind, since a later edit would find it by its key.
    EXPECT_FALSE(fs::exists(work_ / "follow" / (key + ".json")));
  }
}

}  // namespace
}  // namespace quesk::engine_test
