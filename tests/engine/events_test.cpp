/*
 * Pins how one line of the engine's log is read in two separate ways. parse_engine_event turns a
 * line into a typed EngineEvent, or nullopt when the message or a needed member does not fit.
 * forward_engine_log adds readable text from such a line to a RecentLines, or adds nothing. Small
 * builders make the expected events, and each test walks a table of raw lines and prints the one
 * that failed.
 */
#include "engine/events.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quesk::engine {
namespace {

using records::JobState;
using Kind = EngineEvent::Kind;

// Only kind, state and fraction are set; the rest keeps the defaults of EngineEvent. The default
// arguments are themselves part of what is expected: an event without a stage, such as Exporting,
// must come back as queued with fraction 0.
EngineEvent event(Kind kind, JobState state = JobState::queued, double fraction = 0) {
  EngineEvent e;
  e.kind = kind;
  e.state = state;
  e.fraction = fraction;
  return e;
}

EngineEvent preview(std::string path, std::uint64_t rank) {
  EngineEvent e;
  e.kind = Kind::PreviewReady;
  e.path = std::move(path);
  e.rank = rank;
  return e;
}

EngineEvent fallback(std::string role, std::string stand_in, std::string reason) {
  EngineEvent e;
  e.kind = Kind::ModelFallback;
  e.fallback = {std::move(role), std::move(stand_in), std::move(reason)};
  return e;
}

std::vector<std::string> held(const RecentLines& lines) { return {lines.lines().begin(), lines.lines().end()}; }

// The message picks the kind and must match exactly. A stage is a lower-case name, or an object
// holding that name with null, so {"rendering":null} is read and {"rendering":1} is not. A
// fraction must be a JSON number and is passed on unclamped: 1.7 and -0.25 come back as they are.
TEST(EngineEvent, ReadsTheElevenKindsFromLogLines) {
  const struct {
    const char* line;
    // A fallback is found by its members, not its message: level WARN, a quesk:: target, and both
    // reason and stand_in as strings. The target quesk::speech gives the role speech. An INFO
    // line, the target ort::logging, a missing stand_in or the number 3 as reason gives nullopt.
    std::optional<EngineEvent> expected;
  } cases[] = {
      {R"({"level":"INFO","fields":{"message":"stage started","stage":"transcribing"}})",
       event(Kind::StageStarted, JobState::transcribing)},
      // Without `fields` the members are read from the object itself.
      {R"({"message":"stage started","stage":"transcribing"})", event(Kind::StageStarted, JobState::transcribing)},
      {R"({"message":"stage started","stage":"Transcribing"})", std::nullopt},
      {R"({"message":"stage started"})", std::nullopt},
      {R"({"fields":{"message":"stage finished","stage":{"rendering":null}}})",
       event(Kind::StageFinished, JobState::rendering)},
      {R"({"fields":{"message":"stage finished","stage":{"rendering":1}}})", std::nullopt},
      {R"({"fields":{"message":"stage skipped, reusing earlier work","stage":"normalizing"}})",
       event(Kind::StageSkipped, JobState::normalizing)},
      {R"({"fields":{"message":"job state changed","state":"completed"}})",
       event(Kind::JobStateChanged, JobState::completed)},
      // The state change reads `state`, not `stage`.
      {R"({"fields":{"message":"job state changed","stage":"completed"}})", std::nullopt},
      {R"({"fields":{"message":"taking a quick look before cutting the rest"}})", event(Kind::QuickLook)},
      {R"({"fields":{"message":"exporting"}})", event(Kind::Exporting)},
      {R"({"fields":{"message":"reusing the file already exported from this spec"}})", event(Kind::ReusedExport)},
      {R"({"fields":{"message":"stage progress","stage":"analyzing_audio","fraction":1}})",
       event(Kind::StageProgress, JobState::analyzing_audio, 1.0)},
      {R"({"fields":{"message":"stage progress","stage":"analyzing_audio","fraction":"0.5"}})", std::nullopt},
      {R"({"fields":{"message":"stage progress","fraction":0.5}})", std::nullopt},
      {R"({"fields":{"message":"render progress","fraction":1.7}})",
       event(Kind::RenderProgress, JobState::queued, 1.7)},
      {R"({"fields":{"message":"track progress","fraction":-0.25}})",
       event(Kind::TrackProgress, JobState::queued, -0.25)},
      {R"({"fields":{"message":"track progress"}})", std::nullopt},
      {R"(  {"fields":{"message":"exporting"}}  )", event(Kind::Exporting)},
      // A built-in model standing in, whatever the warning's words; its role is the stage that says so.
      {R"({"level":"WARN","target":"quesk::speech","fields":{"message":"the Whisper model is not used (x); using the packaged English recogniser","path":"/m/ggml-large-v3.bin","reason":"it is not a ggml model file","stand_in":"pocketsphinx-en-us"}})",
       fallback("speech", "pocketsphinx-en-us", "it is not a ggml model file")},
      {R"({"level":"WARN","target":"quesk::faces","fields":{"message":"m","reason":"it is not an ONNX model OpenCV can read","stand_in":"face-cascade"}})",
       fallback("faces", "face-cascade", "it is not an ONNX model OpenCV can read")},
      {R"({"level":"INFO","target":"quesk::faces","fields":{"message":"m","reason":"r","stand_in":"face-cascade"}})",
       std::nullopt},
      {R"({"level":"WARN","target":"ort::logging","fields":{"message":"m","reason":"r","stand_in":"face-cascade"}})",
       std::nullopt},
      {R"({"level":"WARN","target":"quesk::faces","fields":{"message":"m","reason":"r"}})", std::nullopt},
      {R"({"level":"WARN","target":"quesk::faces","fields":{"message":"m","reason":3,"stand_in":"face-cascade"}})",
       std::nullopt},
      // Case and spacing of the message count.
      {R"({"fields":{"message":"Exporting"}})", std::nullopt},
      {R"({"fields":{"message":"stage  started","stage":"rendering"}})", std::nullopt},
      {R"({"fields":{"message":5}})", std::nullopt},
      {R"({"fields":"exporting"})", std::nullopt},
      {R"({"fields":{"note":"exporting"}})", std::nullopt},
      {R"(["exporting"])", std::nullopt},
      {"exporting", std::nullopt},
      {"", std::nullopt},
  };
  // Whole optionals are compared, so a row expecting nullopt fails if an event of whatever kind is
  // returned.
  for (const auto& c : cases) EXPECT_EQ(parse_engine_event(c.line), c.expected) << c.line;
}

// The path is required and must be a string, while the rank is optional: a missing, negative,
// fractional or quoted rank becomes 1 and the preview is still reported. Zero is a whole number
// and stays 0, so it must not be treated as missing.
TEST(EngineEvent, PreviewRankFallsBackToOneUnlessAWholeNumber) {
  const struct {
    const char* line;
    std::optional<EngineEvent> expected;
  } cases[] = {
      {R"({"fields":{"message":"preview ready","path":"/jobs/a/preview.mp4","rank":4}})",
       preview("/jobs/a/preview.mp4", 4)},
      {R"({"fields":{"message":"preview ready","path":"/jobs/a/preview.mp4","rank":0}})",
       preview("/jobs/a/preview.mp4", 0)},
      {R"({"fields":{"message":"preview ready","path":"/jobs/a/preview.mp4"}})", preview("/jobs/a/preview.mp4", 1)},
      {R"({"fields":{"message":"preview ready","path":"/jobs/a/preview.mp4","rank":-2}})",
       preview("/jobs/a/preview.mp4", 1)},
      {R"({"fields":{"message":"preview ready","path":"/jobs/a/preview.mp4","rank":2.5}})",
       preview("/jobs/a/preview.mp4", 1)},
      {R"({"fields":{"message":"preview ready","path":"/jobs/a/preview.mp4","rank":"3"}})",
       preview("/jobs/a/preview.mp4", 1)},
      {R"({"fields":{"message":"preview ready","rank":2}})", std::nullopt},
      {R"({"fields":{"message":"preview ready","path":7,"rank":2}})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_engine_event(c.line), c.expected) << c.line;
}

// WARN and ERROR append the other fields in name order, so b and a become "slow disk (a: x, b:
// 2)", with strings bare and other values as compact JSON. Other level values, or none, keep the
// message alone. The target ort::logging is heard only at ERROR. Progress messages are dropped
// even at ERROR, as they would push useful lines out of the bounded tail.
TEST(ForwardEngineLog, KeepsWhatTellsTheUserWhyARunFailed) {
  const struct {
    const char* line;
    // Text that does not parse as JSON is kept as plain output, trimmed at both ends. Valid JSON
    // without a message string inside fields adds nothing, as 42 and the flat ERROR row show;
    // parse_engine_event differs, since it also reads members outside fields.
    std::vector<std::string> added;
  } cases[] = {
      {R"({"level":"WARN","fields":{"message":"slow disk","b":2,"a":"x"}})", {"slow disk (a: x, b: 2)"}},
      {R"({"level":"INFO","fields":{"message":"slow disk","b":2,"a":"x"}})", {"slow disk"}},
      {R"({"level":"ERROR","fields":{"message":"no decoder","codec":"av1","tried":["x",1],"at":{"s":1.5}}})",
       {R"(no decoder (at: {"s":1.5}, codec: av1, tried: ["x",1]))"}},
      {R"({"level":"WARN","fields":{"message":"alone"}})", {"alone"}},
      {R"({"level":"WARN","target":"ort::logging","fields":{"message":"graph optimised","n":1}})", {}},
      {R"({"level":"ERROR","target":"ort::logging","fields":{"message":"model broken","n":1}})",
       {"model broken (n: 1)"}},
      {R"({"level":"INFO","target":"ort::logging","fields":{"message":"loaded"}})", {}},
      // Level names are compared exactly.
      {R"({"level":"error","fields":{"message":"quiet","n":1}})", {"quiet"}},
      {R"({"level":"Warn","fields":{"message":"quiet","n":1}})", {"quiet"}},
      {R"({"level":5,"fields":{"message":"quiet","n":1}})", {"quiet"}},
      {R"({"fields":{"message":"no level","n":1}})", {"no level"}},
      {R"({"level":"ERROR","fields":{"message":"stage progress","fraction":0.5}})", {}},
      {R"({"level":"WARN","fields":{"message":"track progress","fraction":0.5}})", {}},
      {R"({"level":"INFO","fields":{"message":"render progress","fraction":0.5}})", {}},
      {R"({"level":"ERROR","message":"flat"})", {}},
      {R"({"level":"ERROR","fields":{"message":3}})", {}},
      {R"({"level":"ERROR","fields":["message"]})", {}},
      {R"(["not","an","object"])", {}},
      {"42", {}},
      {"   ", {}},
      {"  ffmpeg: input file is damaged \r", {"ffmpeg: input file is damaged"}},
      {"{not json", {"{not json"}},
  };
  for (const auto& c : cases) {
    // A fresh buffer for each row, or lines from earlier rows would show up in later comparisons.
    RecentLines lines;
    forward_engine_log(lines, c.line);
    EXPECT_EQ(held(lines), c.added) << c.line;
  }
}

}  // namespace
}  // namespace quesk::engine
