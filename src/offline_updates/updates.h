#pragma once
// The update check: signed metadata from the update service, the release it
// describes, and on request its package downloaded, verified and kept for the
// system's package manager. The program never runs an installer itself.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/http_client.h"
#include "core/json.h"
#include "core/result.h"
#include "jobs/jobs.h"

namespace quesk::offline_updates {

// The platform and processor names of this build, in update addresses, claims and the report.
inline constexpr std::string_view platform_name = "linux";
#if defined(__aarch64__)
inline constexpr std::string_view architecture_name = "aarch64";
#else
inline constexpr std::string_view architecture_name = "x86_64";
#endif

struct UpdateSettings {
  // Built in at build time; no run-time setting may change them. An empty
  // origin means this build checks for no updates.
  std::string origin;                 // https (or http on loopback), no trailing "/"
  std::string release_keys;           // the release key map, JSON text
  std::string updater_key;            // base64 of the minisign public key file
  std::string version;                // of the running program
  std::filesystem::path updates_dir;  // where a verified package is kept
  core::http::ClientOptions client;
  std::chrono::milliseconds stall_limit{60'000};  // of the package download
  std::function<std::uint64_t()> now_ms;
};

// The origin and keys this build was made with.
UpdateSettings built_in_update_settings();

std::string build_update_url(std::string_view origin, std::string_view edition, std::string_view platform,
                             std::string_view architecture, std::string_view version);

// Nothing, or why an update may not be installed now: a job runs or a job's engine is still registered.
Status require_idle_for_update(jobs::JobQueue& queue);

// {available:false}, or {available, installed, notes, version} in name order,
// with `package` once a package is kept. A build without an update service
// answers a check {available:false, set_up:false}, since the page checks at every
// start, and refuses an install with a sentence.
Result<json::Value> check_for_update(const UpdateSettings& settings, jobs::JobContext& jobs, bool install);

// Whether `version` is a newer semantic version than `running`; none when either cannot be read.
std::optional<bool> is_newer_version(std::string_view version, std::string_view running);

}  // namespace quesk::offline_updates
