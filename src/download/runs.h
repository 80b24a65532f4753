#pragma once
// Runs of the downloader: a probe of a link (tried once more after updating
// the writable copy when an update may cure its failure), a yes-or-no run, and
// a download into a folder with its progress lines.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "download/downloader.h"
#include "download/shipped_copy.h"
#include "engine/failure_text.h"
#include "engine/run.h"

namespace quesk::download {

// What every downloader run needs, fixed at start-up.
struct DownloaderSetup {
  ShippedTool tool;
  std::filesystem::path deno;  // a file beside the program, or the bare name
  std::filesystem::path ffmpeg;
  std::filesystem::path ffprobe;        // reads the length of a linked plain file
  std::filesystem::path settings_file;  // downloads.json, read anew before every run
  std::filesystem::path cookies_copy;   // the program's own cookies.txt

  // The cookie choice as the settings say now.
  CookieSource cookies() const;
};

// The writable copy while it is current, else the installed downloader.
std::filesystem::path downloader_program(const ShippedTool& tool);

Outcome<LinkInfo, DownloadError> probe_link(const DownloaderSetup& setup, const std::string& link);

// The probe; after a failure an update may cure, the copy is updated and the
// link probed once more, whose answer stands.
Outcome<LinkInfo, DownloadError> fetch_link_with_retry(const DownloaderSetup& setup, const std::string& link);

// Runs the program with the arguments; true when it exits with 0. Logged either way.
bool check_downloader_run(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// How a download ended.
struct DownloadEnd {
  std::optional<int> exit_code;
  engine::RecentLines lines;  // the output lines that were no progress
  std::string error_output;   // standard error, lines joined with "\n"
  CookieSource cookies;       // what the run was given

  bool succeeded() const { return exit_code == 0; }
};

using ProgressHandler = std::function<void(const DownloadProgress&)>;

// Downloads the link into the folder, handing each progress line over while
// it runs. The error is the system's text when the downloader cannot start.
Result<DownloadEnd> run_download(const DownloaderSetup& setup, const std::string& link,
                                 const std::filesystem::path& folder, const ProgressHandler& on_progress = {},
                                 engine::StopRegistration* stop = nullptr);

}  // namespace quesk::download
