#pragma once
// The record of one project, kept as project.json in the project's folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.h"
#include "core/result.h"
#include "core/uuid.h"
#include "records/clip.h"
#include "records/job_options.h"
#include "records/job_summary.h"
#include "records/project_media.h"

namespace quesk::records {

struct Project {
  core::Uuid id;
  std::string name;
  std::filesystem::path source_path;  // empty while a linked video has not been fetched
  std::string source_filename;
  std::optional<std::string> source_url;
  std::optional<std::string> source_site;
  std::vector<Chapter> source_chapters;
  std::optional<std::uint64_t> source_size_approx;
  std::optional<std::uint64_t> source_removed_at_ms;
  std::optional<std::filesystem::path> poster_path;
  JobOptions options;
  std::uint64_t created_at_ms = 0;
  JobSummary job;
  std::vector<Clip> clips;
  std::vector<ProjectMedia> media;
  bool uploads_clips = false;
  SyncStatus sync;

  friend bool operator==(const Project&, const Project&) = default;

  static const auto& record() {
    using P = Project;
    static const auto r = json::record<P>(
        "Project",  //
        json::field("id", &P::id), json::field("name", &P::name), json::field("source_path", &P::source_path),
        json::field("source_filename", &P::source_filename), json::field("source_url", &P::source_url).trailing(),
        json::field("source_site", &P::source_site).trailing(),
        json::field("source_chapters", &P::source_chapters).or_default(),
        json::field("source_size_approx", &P::source_size_approx).trailing(),
        json::field("source_removed_at_ms", &P::source_removed_at_ms).trailing(),
        json::field("poster_path", &P::poster_path).trailing(), json::field("options", &P::options),
        json::field("created_at_ms", &P::created_at_ms), json::field("job", &P::job), json::field("clips", &P::clips),
        json::field("media", &P::media).or_default(), json::field("uploads_clips", &P::uploads_clips).or_value(false),
        json::field("sync", &P::sync));
    return r;
  }
};

// The whole text of project.json, a checkpoint or a saved copy.
Result<Project> read_project_record(std::string_view bytes);
// The pretty form, as project.json holds it.
Result<std::string> write_project_record_pretty(const Project& project);
// Appends the compact form, for command answers and event payloads; on failure
// the buffer is left as it was.
Status serialize_project(const Project& project, std::string& out);

}  // namespace quesk::records
