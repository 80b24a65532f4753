// bench_clipwork: the clip editor's edit round trip through the engine, on a
// one-minute clip of 180 caption words, beside the floor of any engine run
// measured in the same run: starting the engine for a change it refuses.

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/files.h"
#include "core/json.h"
#include "engine/edit.h"
#include "support.h"

using namespace quesk;
namespace fs = std::filesystem;

namespace {

// A clip of 60 s from 10 s into the recording, a word every third of a second.
json::Value minute_spec() {
  json::Value words = json::Value::array();
  for (int i = 0; i < 180; ++i) {
    const int at = i * 333;
    words.push_back({{"range", {{"start", at}, {"end", at + 250}}},
                     {"source", {{"start", 10000 + at}, {"end", 10000 + at + 250}}},
                     {"text", "word" + std::to_string(i)},
                     {"color", nullptr},
                     {"hidden", false}});
  }
  return {{"version", 7},
          {"revision", 0},
          {"metadata", {{"title", "Bench"}, {"description", ""}, {"hashtags", json::Value::array()}}},
          {"source",
           {{"span", {{"start", 10000}, {"end", 70000}}},
            {"media", json::Value::array()},
            {"edit",
             {{"segments", json::Value::array({{{"source", {{"start", 10000}, {"end", 70000}}},
                                                {"output", {{"start", 0}, {"end", 60000}}},
                                                {"media", nullptr}}})},
              {"removals", json::Value::array()}}}}},
          {"frame", {{"width", 1080}, {"height", 1920}, {"reframe", {{"layout", "active_speaker"}}}}},
          {"captions",
           {{"enabled", true},
            {"track", {{"style", {{"name", "bold_social"}}}, {"phrases", json::Value::array({{{"words", words}}})}}},
            {"look", json::Value::object()}}}};
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / ("quesk-bench-clipwork-" + std::to_string(::getpid()));
  const fs::path spec = folder / "job" / "clips" / "clip-01-9x16.spec.json";
  fs::create_directories(spec.parent_path());
  const engine::EngineSetup setup{QUESK_ENGINE_PATH, {}};
  const auto reset = [&] {
    if (!core::write_file_atomically(spec, json::write_value(minute_spec(), json::Style::pretty))) std::exit(1);
  };
  const auto timed = [&](const char* change, bool succeeds) {
    return bench::best_ms(5, [&] {
      reset();
      if (engine::edit_with_engine(setup, spec, json::parse_value(change).value()).ok() != succeeds) {
        std::fprintf(stderr, "the edit %s did not end as expected\n", change);
        std::exit(1);
      }
    });
  };
  const double floor_ms = timed(R"({"no_such_member":1})", false);
  const double wording_ms = timed(R"({"title":"Renamed"})", true);
  const double trim_ms = timed(R"({"start_ms":12000,"cuts":[{"start_ms":30000,"end_ms":31000}]})", true);
  std::printf("edit round trip, one-minute clip of 180 words (best of 5):\n");
  std::printf("  engine start and a refused change (floor) %8.1f ms\n", floor_ms);
  std::printf("  rename                                     %8.1f ms  (%.2fx the floor)\n", wording_ms,
              wording_ms / floor_ms);
  std::printf("  trim and cut, phrases worked out again     %8.1f ms  (%.2fx the floor)\n", trim_ms,
              trim_ms / floor_ms);
  fs::remove_all(folder);
  return 0;
}
