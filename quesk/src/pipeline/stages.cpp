/*
 * Runs the stages one after another and skips those whose earlier result still holds. A running
 * key starts from the engine revision and the source's identity, and run() folds each stage's name
 * and inputs into it, so a change in one stage also redoes the later ones. Stages must therefore
 * be run in the same order each time. A small mark file per stage records the key it finished
 * under.
 */
#include "pipeline/stages.h"

#include <algorithm>
#include <cstdio>

#include "core/files.h"
#include "core/json_record.h"
#include "runtime/failure.h"
#include "runtime/report.h"
#include "runtime/stall_watch.h"

namespace quesk::pipeline {
namespace {

// Bump when a stage's output changes shape, so old work folders are redone.
constexpr std::string_view engine_revision = "quesk-engine-4";

struct StageMark {
  std::string key;
  std::uint64_t ms = 0;
  static const auto& record() {
    static const auto r =
        json::record<StageMark>("StageMark", json::field("key", &StageMark::key), json::field("ms", &StageMark::ms));
    return r;
  }
};

}  // namespace

std::string digest(std::string_view text) {
  // This is 64-bit FNV-1a, with its standard starting value and prime; the multiplication is meant
  // to wrap. Keys are compared between runs, so a change here redoes old work.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  // Read as unsigned, because a negative char would be widened with ones and disturb the upper
  // bits.
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  // Sixteen digits and the closing zero; short values are padded with zeros on the left.
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
  return out;
}

void write_work_file(const std::filesystem::path& path, std::string_view bytes) {
  if (auto written = core::write_file_atomically(path, bytes); !written)
    runtime::fail("The engine could not write " + path.string() + ": " + written.error() + ".");
}

StageRunner::StageRunner(std::filesystem::path work_dir, std::string source_identity)
    : marks_(work_dir / "stages"), key_(digest(std::string(engine_revision) + "\n" + source_identity)) {
  std::error_code error;
  std::filesystem::create_directories(marks_, error);
  if (error) runtime::fail("The work folder " + marks_.string() + " could not be made: " + error.message() + ".");
}

void StageRunner::run(records::JobState stage, const std::string& inputs,
                      const std::vector<std::filesystem::path>& outputs, const std::function<void()>& work) {
  const auto started = std::chrono::steady_clock::now();
  // Done before the reuse check and for skipped stages too, so the key reaches the same value
  // whether or not the work runs.
  key_ = digest(key_ + "\n" + std::string(json::enum_name(stage)) + "\n" + inputs);
  const auto mark_path = marks_ / (std::string(json::enum_name(stage)) + ".json");
  bool reusable = false;
  if (auto bytes = core::read_file(mark_path)) {
    auto mark = json::read_from_bytes<StageMark>(*bytes);
    std::error_code error;
    // An unreadable mark, another key or one absent output each lead to the work being done again.
    reusable = mark && mark->key == key_ && std::all_of(outputs.begin(), outputs.end(), [&](const auto& p) {
                 return std::filesystem::exists(p, error);
               });
  }
  if (reusable) {
    runtime::Report::stage("stage skipped, reusing earlier work", stage);
  } else {
    std::error_code error;
    // The old mark goes first. If it stayed and the work broke off after making some outputs, the
    // next run could take them for finished.
    std::filesystem::remove(mark_path, error);
    runtime::Report::stage("stage started", stage);
    {
      // Lives only as long as the inner block, so the watch covers the work and not the writing of
      // the mark.
      const runtime::WatchedStage watched(stage);
      work();
    }
    const auto ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    auto text = json::write_pretty(StageMark{key_, ms});
    // Written last, and only reached when the work did not throw.
    write_work_file(mark_path, *text);
    runtime::Report::stage("stage finished", stage);
  }
  // A skipped stage is listed as well, with the short time its check took.
  times_.push_back(
      {stage,
       static_cast<std::uint64_t>(
           std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count())});
}

}  // namespace quesk::pipeline
