// The engine's `track` on a face walking across a generated recording: a
// sample per proxy frame close to the true path, the follow edit's boxes
// keeping the face in a 9:16 frame, and each failure as one sentence.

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
  void SetUp() override {
    walk_ = &face_walk(6);
    work_ = temp_folder("track-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(work_ / "clips");
    fs::create_directories(models_);
    fs::copy_file(QUESK_SHIPPED_TRACKER, models_ / "subject-tracker.onnx", fs::copy_options::overwrite_existing);
    fs::create_symlink(walk_->proxy, work_ / "proxy.mp4");
    spec_ = work_ / "clips" / "clip-01-9x16.spec.json";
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
    write(work_ / "media.json", json::Value{{"duration_ms", 6000},
                                            {"video", {{"width", 1280}, {"height", 720}}},
                                            {"scene_changes_ms", {1500, 9000}}});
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

  static void write(const fs::path& file, const json::Value& value) {
    ASSERT_TRUE(core::write_file_atomically(file, json::write_value(value)));
  }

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
  ASSERT_EQ(samples.size(), 150u) << "one sample per proxy frame";
  int close = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto& sample = samples[i];
    ASSERT_EQ(sample["at_ms"], std::llround(i * 40.0));
    if (i == 50) EXPECT_EQ(sample["state"], "anchored");
    if (!sample["rect"].is_object()) continue;
    const auto face = FaceWalk::face_at(static_cast<double>(i) / FaceWalk::rate);
    const auto& rect = sample["rect"];
    const double dx = (rect["x"].get<double>() + rect["width"].get<double>() / 2) - (face.x + face.width / 2);
    const double dy =
        ((rect["y"].get<double>() + rect["height"].get<double>() / 2) - (face.y + face.height / 2)) * 720.0 / 1280.0;
    if (std::hypot(dx, dy) <= face.width / 2) ++close;
  }
  EXPECT_GE(close, 135) << "within half a face width in at least 90 % of samples";
}

TEST_F(Track, AFollowEditKeepsTheFaceInsideTheTallFrame) {
  ASSERT_EQ(track().exit_code, 0);
  const auto edited = engine::edit_with_engine(
      {QUESK_ENGINE_PATH, {}}, spec_,
      json::Value{
          {"follow",
           {{"targets", {{{"id", "t1"}, {"kind", "person"}, {"track", key}, {"anchors", json::Value::array()}}}},
            {"range", {{"start_ms", 0}, {"end_ms", 6000}}},
            {"style", "tight"},
            {"group", "together"}}}});
  ASSERT_TRUE(edited) << edited.error();
  const auto spec = read_json(spec_);
  EXPECT_EQ(spec["follow"]["apart"], json::Value::array()) << "one subject is never apart";
  const auto& framing = spec["source"]["edit"]["segments"][0]["framing"];
  ASSERT_EQ(framing["kind"], "follow");
  const auto& boxes = framing["boxes"];
  ASSERT_GT(boxes.size(), 10u);
  int inside = 0;
  for (const auto& box : boxes) {
    const double left = window_left(box);
    const auto face = FaceWalk::face_at(box["source_ms"].get<double>() / 1000.0);
    if (face.x >= left - 1e-3 && face.x + face.width <= left + tall_window + 1e-3) ++inside;
  }
  EXPECT_GE(inside * 10, static_cast<int>(boxes.size()) * 9) << "the face stays inside the 9:16 window";

  ASSERT_TRUE(engine::edit_with_engine({QUESK_ENGINE_PATH, {}}, spec_, json::Value{{"remove_follow", true}}));
  EXPECT_EQ(read_json(spec_)["source"]["edit"]["segments"][0]["framing"], json::Value({{"kind", "auto"}}));
}

TEST_F(Track, FailuresAreOneSentence) {
  struct Case {
    const char* name;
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
         write(t.request_, json::Value{{"schema", 2}});
       },
       "The follow request is damaged, so nothing can be followed."},
      {"stretch past the end",
       [](Track& t) {
         auto request = read_json(t.request_);
         request["range"] = {{"start_ms", 7000}, {"end_ms", 9000}};
         write(t.request_, request);
       },
       "The stretch to follow lies past the end of the recording."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.spoil(*this);
    const auto run = track();
    EXPECT_NE(run.exit_code, 0);
    const auto events = run.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["level"], "ERROR");
    EXPECT_EQ(events.back()["fields"]["message"], c.sentence);
    EXPECT_FALSE(fs::exists(work_ / "follow" / (key + ".json")));
  }
}

}  // namespace
}  // namespace quesk::engine_test
