#pragma once
// The project commands around the queue: creating, retrying, listing the
// waiting ones, deleting, verdicts and uploads, the source and media on disk.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json_record.h"
#include "core/result.h"
#include "core/uuid.h"
#include "engine/results_intake.h"
#include "jobs/jobs.h"
#include "records/payloads.h"
#include "records/project.h"

namespace quesk::jobs {

// The given file stem as text, or "Untitled" without one.
std::string name_or_untitled(const std::optional<std::filesystem::path>& stem);

// A new project for a file on this machine, queued in the record and waiting for the worker.
records::Project new_project_record(std::string name, std::filesystem::path source_path, records::JobOptions options,
                                    const std::filesystem::path& jobs_folder);

// Checks the options and the file, probes the file for its length, saves the
// record and puts it on the queue.
Result<records::Project> create_project(JobContext& context, std::string_view name, const std::string& source_path,
                                        std::optional<records::JobOptions> options);

// Checks the options and the link, asks the downloader what the link holds,
// saves the record and puts it on the queue; the job fetches the video.
Result<records::Project> create_project_from_url(JobContext& context, const std::string& url, std::string_view name,
                                                 std::optional<records::JobOptions> options);

// Puts an ended project back on the queue.
Status retry_project(JobContext& context, const core::Uuid& id);

// The waiting projects in queue order; one whose record cannot be read is left out.
std::vector<records::ProjectRow> queued_projects(JobContext& context);

// The spoken segments of a project's transcript with their times.
Result<std::vector<engine::SpokenSegment>> transcript_words(JobContext& context, const core::Uuid& id);

// Removes an ended project with the files the program made for it.
Status delete_project(JobContext& context, const core::Uuid& id);

// Bytes under the folder of downloaded sources.
std::uint64_t sources_usage(JobContext& context);

Result<records::Project> set_clip_verdict(JobContext& context, const core::Uuid& id, std::uint64_t rank,
                                          std::optional<records::ClipVerdict> verdict);
Result<records::Project> set_uploads_clips(JobContext& context, const core::Uuid& id, bool uploads);

struct ProjectSource {
  std::string path;
  bool on_disk = false;
  std::optional<std::string> proxy;
  // The clips carry a sound track other than the recording's first, which is the one players play;
  // the proxy carries the clips' own.
  bool speech_off_first_track = false;

  static const auto& record() {
    using S = ProjectSource;
    static const auto r = json::record<S>("ProjectSource",  //
                                          json::field("path", &S::path), json::field("on_disk", &S::on_disk),
                                          json::field("proxy", &S::proxy),
                                          json::field("speech_off_first_track", &S::speech_off_first_track));
    return r;
  }
};

// Opens a file to the page; the error is the sentence for the user.
using GrantFile = std::function<Status(const std::filesystem::path&)>;

// Where the project's source and the job's proxy lie, opened to the page when they are there.
Result<ProjectSource> project_source(JobContext& context, const core::Uuid& id, const GrantFile& grant);

// Takes one media item out of the project, then deletes what the program made for it.
Result<std::vector<records::ProjectMedia>> remove_project_media(JobContext& context, const core::Uuid& id,
                                                                const core::Uuid& media_id);

inline constexpr const char* already_running_text = "That project is already running.";
inline constexpr const char* stop_before_deleting_text = "Stop this project before deleting it.";
inline constexpr const char* uploads_unavailable_text = "Media uploads are unavailable in Offline Edition.";
inline constexpr const char* source_gone_text = "The video this project was made from is not on this machine.";
inline constexpr const char* transcript_gone_text = "This project's transcript is no longer on disk. Run it again.";

}  // namespace quesk::jobs
