// Reads and writes a large project record and prints MB/s for our reader and
// writer beside nlohmann::json's own parse and dump of the same bytes.

#include <chrono>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "core/uuid.h"
#include "records/project.h"

namespace {

using quesk::records::Clip;
using quesk::records::ClipVerdict;
using quesk::records::Project;
using quesk::records::ProjectMedia;

// Builds the record in memory from the two counts. Apart from the random ids, every value is fixed
// or derived from the index, so each run measures the same content.
Project large_project(std::size_t clip_count, std::size_t media_count) {
  Project project;
  project.id = quesk::core::Uuid::generate_v4();
  project.name = "A long recorded talk about \"clips\"";
  project.source_path = "/home/user/Videos/talk.mp4";
  project.source_filename = "talk.mp4";
  project.options.preset = "podcast";
  project.options.caption_style = "spotlight";
  project.options.pace = "natural";
  project.job.engine_job_id = quesk::core::Uuid::generate_v4();
  project.job.working_directory = "/home/user/.local/share/jobs/x";
  project.job.progress = 1.0;
  for (std::size_t i = 0; i < clip_count; ++i) {
    Clip clip;
    clip.rank = i + 1;
    // Clips sit 30 s apart and last 28.75 s, so they never overlap: clip 2 runs from 60,000 to
    // 88,750 ms, and clip 3 starts at 90,000.
    clip.start_ms = i * 30'000;
    clip.end_ms = clip.start_ms + 28'750;
    clip.removed_ms = 1'250;
    // Scores cycle through 97 values from 0.5 to 0.98, which gives the number code fractions of
    // differing length.
    clip.score = 0.5 + static_cast<double>(i % 97) / 200.0;
    clip.excerpt = "So the thing nobody tells you about editing is that the cut matters more than the shot.";
    clip.layout = "active_speaker";
    clip.path = "/home/user/.local/share/jobs/x/clips/clip-" + std::to_string(i) + ".mp4";
    clip.cover_path = std::filesystem::path(clip.path).replace_extension(".jpg");
    clip.hashtags = {"#editing", "#video"};
    clip.explanation = nlohmann::json{{"hook", 0.8}, {"pace", 0.61}, {"words", i}};
    // Indexes 0, 3, 6 and so on are approved; the others keep the default verdict, so the record
    // holds both cases.
    if (i % 3 == 0) clip.verdict = ClipVerdict::approved;
    project.clips.push_back(std::move(clip));
  }
  for (std::size_t i = 0; i < media_count; ++i) {
    ProjectMedia media;
    media.id = quesk::core::Uuid::generate_v4();
    media.kind = "audio";
    media.name = "Track " + std::to_string(i);
    media.path = "/home/user/Music/track-" + std::to_string(i) + ".mp3";
    media.duration_ms = 180'000 + i;
    // 37 shares no factor with 100, so the 64 peaks of one track all differ, within 0 to 0.99:
    // track 0 begins 0, 0.37, 0.74, 0.11.
    for (int k = 0; k < 64; ++k) media.peaks.push_back(static_cast<double>((k * 37 + i) % 100) / 100.0);
    for (int k = 0; k < 16; ++k) media.beats_ms.push_back(static_cast<std::uint64_t>(k) * 500);
    project.media.push_back(std::move(media));
  }
  return project;
}

// MB/s of `work` over `bytes`, best of several rounds.
template <class Work>
double megabytes_per_second(std::size_t bytes, Work&& work) {
  // The highest rate comes from the fastest round, the one least disturbed by other load. A
  // megabyte is 1e6 bytes here: 5,000,000 bytes in 0.02 s give 250 MB/s.
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    best = std::max(best, static_cast<double>(bytes) / 1e6 / seconds.count());
  }
  return best;
}

}  // namespace

int main() {
  const Project project = large_project(5'000, 2'000);
  const std::string pretty = quesk::records::write_project_record_pretty(project).value();
  std::string compact;
  if (!quesk::records::serialize_project(project, compact).ok()) return 1;

  // Each measured call adds a size from its result here, and the exit code depends on the sum, so
  // the compiler can't drop the work as unused.
  std::size_t sink = 0;
  const double our_read = megabytes_per_second(
      pretty.size(), [&] { sink += quesk::records::read_project_record(pretty).value().clips.size(); });
  const double their_parse = megabytes_per_second(pretty.size(), [&] { sink += nlohmann::json::parse(pretty).size(); });
  const double our_write = megabytes_per_second(
      pretty.size(), [&] { sink += quesk::records::write_project_record_pretty(project).value().size(); });
  // Parsed once outside the timing, so the two dump figures cover writing alone.
  const nlohmann::json tree = nlohmann::json::parse(pretty);
  // The rate divides by the size of our own pretty text, so both writers are credited with the
  // same byte count and only their times differ.
  const double their_dump = megabytes_per_second(pretty.size(), [&] { sink += tree.dump(2).size(); });
  // The string is new in every round, so growing its buffer is part of the measured time.
  const double our_compact = megabytes_per_second(compact.size(), [&] {
    std::string out;
    if (quesk::records::serialize_project(project, out).ok()) sink += out.size();
  });
  const double their_compact = megabytes_per_second(compact.size(), [&] { sink += tree.dump().size(); });

  std::printf("project record: %zu clips, %zu media items, %.1f MB pretty, %.1f MB compact\n", project.clips.size(),
              project.media.size(), static_cast<double>(pretty.size()) / 1e6,
              static_cast<double>(compact.size()) / 1e6);
  std::printf("%-24s %12s %12s\n", "MB/s", "ours", "nlohmann");
  std::printf("%-24s %12.1f %12.1f\n", "read (pretty text)", our_read, their_parse);
  std::printf("%-24s %12.1f %12.1f\n", "write pretty", our_write, their_dump);
  std::printf("%-24s %12.1f %12.1f\n", "write compact", our_compact, their_compact);
  return sink == 0 ? 1 : 0;
}
