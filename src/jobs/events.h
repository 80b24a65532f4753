#pragma once
// The events the job queue and its runs send to the page, each named once
// with the record it carries.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "command/command.h"
#include "core/event_sink.h"
#include "core/uuid.h"
#include "records/job_state.h"
#include "records/payloads.h"
#include "records/project.h"

namespace quesk::jobs {

struct JobProgressEvent {
  core::Uuid project_id;
  records::JobState state = records::JobState::queued;
  double progress = 0;
  bool provisional = false;

  static const auto& record() {
    using E = JobProgressEvent;
    static const auto r =
        json::record<E>("JobProgress",  //
                        json::field("project_id", &E::project_id), json::field("state", &E::state),
                        json::field("progress", &E::progress), json::field("provisional", &E::provisional));
    return r;
  }
};

struct JobPreviewEvent {
  core::Uuid project_id;
  std::uint64_t rank = 0;
  std::string path;

  static const auto& record() {
    using E = JobPreviewEvent;
    static const auto r =
        json::record<E>("JobPreview",  //
                        json::field("project_id", &E::project_id), json::field<json::UsizeCodec>("rank", &E::rank),
                        json::field("path", &E::path));
    return r;
  }
};

// A running engine has printed nothing for `silent_ms`; the job runs on.
struct JobSilentEvent {
  core::Uuid project_id;
  std::uint64_t silent_ms = 0;

  static const auto& record() {
    using E = JobSilentEvent;
    static const auto r =
        json::record<E>("JobSilent",  //
                        json::field("project_id", &E::project_id), json::field("silent_ms", &E::silent_ms));
    return r;
  }
};

// One progress line of a link's download: bytes of the file being fetched,
// its size as the downloader gives it, and the share of the whole download.
struct JobDownloadEvent {
  core::Uuid project_id;
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> total;
  std::optional<double> fraction;

  static const auto& record() {
    using E = JobDownloadEvent;
    static const auto r =
        json::record<E>("JobDownload",  //
                        json::field("project_id", &E::project_id), json::field("downloaded", &E::downloaded),
                        json::field("total", &E::total), json::field("fraction", &E::fraction));
    return r;
  }
};

inline constexpr core::PageEvent<records::QueueStatus> queue_changed{"queue:changed"};
inline constexpr core::PageEvent<records::Project> job_finished{"job:finished"};
inline constexpr core::PageEvent<JobProgressEvent> job_progress{"job:progress"};
inline constexpr core::PageEvent<JobPreviewEvent> job_preview{"job:preview"};
inline constexpr core::PageEvent<JobSilentEvent> job_silent{"job:silent"};
inline constexpr core::PageEvent<JobDownloadEvent> job_download{"job:download"};
inline constexpr core::PageEvent<bool> safe_mode_changed{"safe-mode:changed"};

std::span<const command::EventDeclaration> events();

}  // namespace quesk::jobs
