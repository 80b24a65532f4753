/*
 * Checks how the engine's output becomes events for the program and a reason for the user when a
 * run fails. Arriving chunks are cut at line feeds; a whole line is reported as an event or may
 * leave text in RecentLines, and an unfinished one waits in EngineOutput for the next chunk. At
 * the end of a run that rest is handled as the last line, and the failure text is made from the
 * kept lines or, if there are none, from the exit code. The last tests cover the arguments and
 * environment given to the engine.
 */
#include "engine/engine_events.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

namespace quesk::engine {
namespace {

using records::JobState;
using Kind = EngineEvent::Kind;

// Events are compared whole, so the defaults here have to equal what EngineEvent holds when a line
// says nothing of state or fraction. Otherwise event(Kind::Exporting) would not match a parsed
// "exporting" line.
EngineEvent event(Kind kind, JobState state = JobState::queued, double fraction = 0) {
  EngineEvent e;
  e.kind = kind;
  e.state = state;
  e.fraction = fraction;
  return e;
}

// State and fraction keep the defaults of EngineEvent, as a preview line carries neither.
EngineEvent preview(std::string path, std::uint64_t rank) {
  EngineEvent e;
  e.kind = Kind::PreviewReady;
  e.path = std::move(path);
  e.rank = rank;
  return e;
}

// Copies the kept lines, oldest first, into a vector that can be compared with a written-out list.
std::vector<std::string> held(const RecentLines& lines) { return {lines.lines().begin(), lines.lines().end()}; }

// Covers ten of the kinds; PreviewReady has its own test below. A stage is read from a string or
// from an object such as {"rendering":null}, but not if the member holds a value. A fraction must
// be a JSON number: 1 is taken and "0.5" is not. It is passed on without clamping, so 1.7 and
// -0.25 come through unchanged and users of the event must allow for them.
TEST(EngineEvent, ReadsTheElevenKindsFromLogLines) {
  const struct {
    const char* line;
    // Empty when the line gives no event, which is also the answer for a known message that lacks
    // a member it needs or has one of the wrong type.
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
  for (const auto& c : cases) EXPECT_EQ(parse_engine_event(c.line), c.expected) << c.line;
}

// A bad rank never costs the event, but a bad path does. Ranks 4 and 0 are kept, while a missing
// rank, -2, 2.5 and the string "3" all become 1. Without a path that is a string there is no event
// at all.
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

// For a JSON line the message is kept, and at WARN or ERROR the other fields follow in order of
// name: b=2 and a="x" give "slow disk (a: x, b: 2)". Strings are written bare, other values as
// compact JSON. Progress messages are dropped at whatever level, and lines from ort::logging
// unless they are ERROR. JSON without a message text under `fields` is dropped too, even "42",
// whereas text that is not JSON is kept with its ends trimmed.
TEST(ForwardEngineLog, KeepsWhatTellsTheUserWhyARunFailed) {
  const struct {
    const char* line;
    // What the line leaves behind; an empty list means that it was dropped.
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
    // Each case starts with no lines, so what is held afterwards can only come from its own line.
    RecentLines lines;
    forward_engine_log(lines, c.line);
    EXPECT_EQ(held(lines), c.added) << c.line;
  }
}

// The size counts a line feed for each line, and the oldest lines go first when it passes the
// bound.
TEST(RecentLines, KeepsTheNewestTailWithinTheBound) {
  RecentLines lines;
  const std::string line_of_1000_bytes(999, 'a');  // with its line feed
  // Four lines of 999 + 1 bytes make 4000, which still fits. Adding "z" would make 4002, so the
  // first line is dropped and 3002 remain.
  for (int i = 0; i < 4; ++i) lines.add(line_of_1000_bytes);
  EXPECT_EQ(lines.lines().size(), 4u) << "exactly at the bound";
  lines.add("z");
  EXPECT_EQ(held(lines), (std::vector<std::string>{line_of_1000_bytes, line_of_1000_bytes, line_of_1000_bytes, "z"}));

  RecentLines short_lines;
  for (int i = 0; i < 10; ++i) short_lines.add("line " + std::to_string(i));
  // At 5001 bytes with its line feed, this line is over the bound by itself. All earlier lines go,
  // but the newest is kept whole, so a single long reason is not lost.
  const std::string long_line(5000, 'x');
  short_lines.add(long_line);
  EXPECT_EQ(held(short_lines), std::vector<std::string>{long_line});
  // The next line makes the long one an older line, and it is then dropped like any other.
  short_lines.add("after");
  EXPECT_EQ(held(short_lines), std::vector<std::string>{"after"});
}

// Kept lines win over the exit code: with two lines held, the code 1 does not appear in the text.
// The exit sentence is used only when nothing was kept.
TEST(EngineErrorText, RecentLinesJoinedOrTheExitSentence) {
  RecentLines lines;
  lines.add("first");
  lines.add("second");
  EXPECT_EQ(engine_error_from_lines(lines, 1), "first\nsecond");
  EXPECT_EQ(engine_error_from_lines(RecentLines{}, 3), "The engine stopped with exit code 3.");
  EXPECT_EQ(engine_error_from_lines(RecentLines{}, std::nullopt), "The engine stopped without reporting why.");
}

TEST(EngineErrorText, ExitSentences) {
  // Expected for -1073741515, which is 0xC0000135 read as a signed 32-bit number: 3221225781 -
  // 4294967296. Exit codes arrive as int, so such codes are negative.
  const std::string missing =
      "The engine could not start because a library it needs is missing. Reinstalling QueskCut puts back the ones "
      "it ships with. (Windows error 0xC0000135)";
  // Left open at the end, so that each case adds its own code and the closing bracket.
  const std::string damaged =
      "The engine could not start because a library it loads is damaged or the wrong version. Reinstalling QueskCut "
      "replaces the ones it ships with. (Windows error ";
  const struct {
    std::optional<int> code;
    std::string text;
  } cases[] = {
      {std::nullopt, "The engine stopped without reporting why."},
      {-1073741515, missing},
      {static_cast<int>(0xC000007Bu), damaged + "0xC000007B)"},
      {static_cast<int>(0xC0000139u), damaged + "0xC0000139)"},
      {static_cast<int>(0xC0000142u), damaged + "0xC0000142)"},
      {static_cast<int>(0xC000001Du),
       "The engine stopped because this computer's processor lacks an instruction it uses: QueskCut needs a "
       "processor with AVX2. (Windows error 0xC000001D)"},
      {3, "The engine stopped with exit code 3."},
      {-5, "The engine stopped with exit code -5."},
      {0, "The engine stopped with exit code 0."},
      // Other status codes of the same family are plain codes.
      {static_cast<int>(0xC0000005u), "The engine stopped with exit code -1073741819."},
  };
  // The fallback to 0 only labels a failed check, since an optional without a value has no number
  // to print; the function itself is given the empty optional.
  for (const auto& c : cases) EXPECT_EQ(engine_exit_message(c.code), c.text) << c.code.value_or(0);
}

// Unlike the joined recent lines, only the last line that is not blank is used here. It keeps its
// own spaces and tabs, so "  padded reason \t" comes back unchanged, and a byte that is not valid
// UTF-8 becomes the replacement character U+FFFD. The exit code matters only when every line is
// blank; even a code of 0 does not hide a reason that was written.
TEST(EngineErrorText, LastLineOfAWholeErrorOutput) {
  const struct {
    std::string output;
    std::optional<int> code;
    std::string text;
  } cases[] = {
      {"first\r\nlast\r\n\r\n   ", 1, "the engine refused: last"},
      {"first\r\nlast\r\n\r\n   ", std::nullopt, "the engine refused: last"},
      {"first\r\nlast\r\n\r\n   ", 0, "the engine refused: last"},
      {"  padded reason \t\n\n", 2, "the engine refused:   padded reason \t"},
      {"only line without end", 2, "the engine refused: only line without end"},
      // Only a carriage return before a line feed ends a line.
      {"cut short\r", 2, "the engine refused: cut short\r"},
      {"bad byte \xff here\n", 2, "the engine refused: bad byte \xEF\xBF\xBD here"},
      {"", 2, "The engine stopped with exit code 2."},
      {" \n\r\n\t\n", std::nullopt, "The engine stopped without reporting why."},
  };
  for (const auto& c : cases) EXPECT_EQ(engine_error_from_output(c.output, c.code), c.text) << c.output;
}

// Chunk borders fall in the middle of a JSON string and of a plain line, as reads from a pipe may.
// Neither border may be taken for the end of a line.
TEST(EngineOutput, ChunksAreCutAtLineFeedsIntoEventsAndLines) {
  EngineOutput output;
  std::vector<EngineEvent> events;
  // Called for each event as its line is completed, so the vector also records the order.
  const auto collect = [&](const EngineEvent& e) { events.push_back(e); };
  feed_engine_output(output, R"({"fields":{"message":"render pro)", collect);
  // The first chunk has no line feed, so it waits in the output even though it begins like a log
  // line.
  EXPECT_TRUE(events.empty());
  feed_engine_output(output, "gress\",\"fraction\":0.5}}\nplain ", collect);
  // Four things happen in this chunk: "plain " is completed to "plain text" without its carriage
  // return, the empty line leaves nothing, "exporting" becomes an event, and "partial" is left
  // waiting.
  feed_engine_output(output, "text\r\n\n{\"fields\":{\"message\":\"exporting\"}}\npartial", collect);
  EXPECT_EQ(events,
            (std::vector<EngineEvent>{event(Kind::RenderProgress, JobState::queued, 0.5), event(Kind::Exporting)}));
  // The two lines that became events are not kept as text, so they cannot turn up in a failure
  // message.
  EXPECT_EQ(held(output.lines), std::vector<std::string>{"plain text"});
  EXPECT_EQ(output.pending, "partial");
}

// A run may end without a final line feed, and what is still pending can be the very reason for
// the failure. It is handled like any other line: "disk full" is added after "opening", while a
// progress or "exporting" line adds no text and leaves the earlier lines or the exit sentence to
// speak.
TEST(EngineOutput, PendingTextIsTheLastLineOfAFailedRun) {
  const struct {
    std::string pending;
    std::vector<std::string> earlier;
    std::optional<int> code;
    std::string text;
  } cases[] = {
      {"disk full", {"opening"}, 1, "opening\ndisk full"},
      {R"({"fields":{"message":"render progress","fraction":0.9}})", {"opening"}, 1, "opening"},
      {R"({"fields":{"message":"exporting"}})", {}, 1, "The engine stopped with exit code 1."},
      {"", {}, std::nullopt, "The engine stopped without reporting why."},
  };
  for (const auto& c : cases) {
    EngineOutput output;
    // Set directly, in place of feeding a chunk without a line feed.
    output.pending = c.pending;
    for (const auto& line : c.earlier) output.lines.add(line);
    EXPECT_EQ(handle_engine_output_line(output, c.code), c.text) << c.pending;
    // The rest has been used up, so it cannot be counted again as the start of a later line.
    EXPECT_TRUE(output.pending.empty());
  }
}

// The function takes the work folder before the request file, but the command line names the
// request first; both are paths, so swapped arguments would still compile. A thread count of 0 is
// sent as 1, and 12 is sent as it is.
TEST(EngineCommandLine, TrackArgumentsInOrder) {
  EXPECT_EQ(
      engine_track_args("/lib/p/clip-2.spec.json", "/jobs/j", "/jobs/j/follow.json", 0),
      (std::vector<std::string>{"track", "/lib/p/clip-2.spec.json", "--request", "/jobs/j/follow.json", "--work-dir",
                                "/jobs/j", "--threads", "1", "--exit-with-parent", "--format", "json"}));
  const auto args = engine_track_args("/s \xff.json", "/w", "/r", 12);
  // A byte that is not valid UTF-8 reaches the argument as U+FFFD.
  EXPECT_EQ(args[1], "/s \xEF\xBF\xBD.json");
  EXPECT_EQ(args[7], "12");
}

// The name is given without its dashes. An empty value is still pushed as an argument of its own;
// without it the option would take whatever came next as its value.
TEST(EngineCommandLine, PushArgValueAddsTheNamedOptionThenItsValue) {
  std::vector<std::string> args{"render"};
  push_arg_value(args, "crop", "0,0,720,1280");
  push_arg_value(args, "title", "");
  EXPECT_EQ(args, (std::vector<std::string>{"render", "--crop", "0,0,720,1280", "--title", ""}));
}

TEST(EngineEnvironment, SevenVariablesWithEmptyIntelligence) {
  // The user's own value must not reach the engine: the run sets it empty on top.
  ASSERT_EQ(::setenv("QUESK_INTELLIGENCE__HOST", "https://example.invalid", 1), 0);
  ToolPaths paths;
  paths.ffmpeg = "/usr/bin/ffmpeg";
  paths.ffprobe = "/usr/bin/ffprobe";
  paths.models_dir = "/data/models";
  paths.jobs_dir = "/data/jobs \xfe";
  // The sources, media, brand and library folders are filled in too, yet have no variable in the
  // expected result: the engine is told of the two tools and the models, jobs and presets folders
  // only.
  paths.sources_dir = "/data/sources";
  paths.presets_dir = "/opt/quesk/presets";
  paths.media_dir = "/data/media";
  paths.brand_dir = "/data/brand";
  paths.library_dir = "/data/library";
  // The whole map is compared, so an added variable fails the test as surely as a missing one. The
  // two empty intelligence entries have to be present, since leaving them out would let a value
  // from the user's environment through.
  EXPECT_EQ(engine_environment(paths), (Environment{
                                           {"QUESK_TOOLS__FFMPEG", "/usr/bin/ffmpeg"},
                                           {"QUESK_TOOLS__FFPROBE", "/usr/bin/ffprobe"},
                                           {"QUESK_WORKSPACE__MODELS_DIR", "/data/models"},
                                           {"QUESK_WORKSPACE__WORK_DIR", "/data/jobs \xEF\xBF\xBD"},
                                           {"QUESK_WORKSPACE__PRESETS_DIR", "/opt/quesk/presets"},
                                           {"QUESK_INTELLIGENCE__HOST", ""},
                                           {"QUESK_INTELLIGENCE__TOKEN", ""},
                                       }));
  ::unsetenv("QUESK_INTELLIGENCE__HOST");
}

}  // namespace
}  // namespace quesk::engine
