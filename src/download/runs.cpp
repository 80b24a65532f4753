/*
 * Runs the downloader as a child process and turns its output and exit code into link facts, a yes
 * or no, or a finished download. The program is chosen anew for each probe and download: the
 * writable copy while its record matches, otherwise the installed one. When a probe fails in a way
 * an update may cure, the copy is refreshed, told to update itself, and recorded once it has shown
 * that it still starts. That record is the only link between an update and later runs, so it is
 * written last.
 */
#include "download/runs.h"

#include <cstdlib>

#include <mutex>
#include <system_error>

#include "core/files.h"
#include "core/log.h"
#include "core/paths.h"
#include "engine/events.h"

namespace quesk::download {

namespace {

namespace fs = std::filesystem;

constexpr const char* target = "quesk_desktop::download";

// Updates of the copy follow one another; probes and downloads never wait for it.
std::mutex update_lock;

// Written as a JSON list so that an argument holding spaces stays one item in the log.
std::string logged_arguments(const std::vector<std::string>& arguments) {
  json::Value list = json::Value::array();
  for (const auto& argument : arguments) list.push_back(argument);
  return json::write_value(list);
}

struct Collected {
  std::string output, error_output;
};

// The break goes between lines, so "a" then "b" gives "a\nb" with none at the end. Empty lines
// before the first text vanish, because the target is still empty then.
void append_line(std::string& to, const std::string& line) {
  if (!to.empty()) to += '\n';
  to += line;
}

// An error here means the child could not be run. A failing exit is still a value, which the
// callers have to compare with 0 themselves.
Result<std::optional<int>> run_collecting(const fs::path& program, const std::vector<std::string>& arguments,
                                          Collected& collected) {
  return engine::run_child({program, arguments, {}}, [&](const std::string& line, bool from_error) {
    append_line(from_error ? collected.error_output : collected.output, line);
  });
}

// Notes the installed downloader the copy was made from, in place.
Status record_copy(const ShippedTool& tool) {
  // The stamp comes from the installed file, not the copy, because the self-update may change the
  // copy's size and time while the installed one stays comparable.
  auto stamp = file_stamp(tool.installed);
  if (!stamp) return Error{stamp.error()};
  std::string text;
  if (auto written = json::write_compact(*stamp, text); !written) return Error{written.error()};
  if (const auto error = core::write_whole(tool.record, text)) return Error{core::display_os_error(error)};
  return {};
}

// Copies the installed downloader, updates the copy and records it when it still starts.
void update_copy(const ShippedTool& tool) {
  // Held for the whole cycle. A caller that waited here after a successful update finds the record
  // current, so it updates the same copy again instead of replacing it.
  const std::lock_guard held(update_lock);
  auto copy = refresh_shipped_copy(tool);
  if (!copy) {
    core::log_warn(target, "the downloader could not be updated", {{"error", copy.error()}});
    return;
  }
  // The answer is dropped on purpose of the next step: a failed update is logged, and the version
  // run alone decides whether the copy is fit to be recorded.
  check_downloader_run(*copy, update_arguments());
  if (check_downloader_run(*copy, {"--version"})) {
    if (auto recorded = record_copy(tool); !recorded) {
      core::log_warn(target, "the downloader could not be updated", {{"error", recorded.error()}});
    }
    return;
  }
  // The copy does not start. Without its record, downloader_program goes back to the installed
  // downloader and the next update makes a new copy. A record that was not there is no error.
  std::error_code error;
  fs::remove(tool.record, error);
  if (error) core::log_warn(target, "the downloader could not be updated", {{"error", core::display_os_error(error)}});
}

}  // namespace

CookieSource DownloaderSetup::cookies() const {
  return cookie_source(offline_settings::load_download_settings(settings_file), cookies_copy);
}

fs::path downloader_program(const ShippedTool& tool) { return read_shipped_record(tool) ? tool.copy : tool.installed; }

Outcome<LinkInfo, DownloadError> probe_link(const DownloaderSetup& setup, const std::string& link) {
  const auto cookies = setup.cookies();
  Collected collected;
  auto exit_code =
      run_collecting(downloader_program(setup.tool), probe_arguments(link, setup.deno, cookies), collected);
  if (!exit_code) return DownloadError{DownloadError::Kind::Launch, exit_code.error()};
  // The exit code is optional, and an empty one also differs from 0, so a run that ended without a
  // code counts as failed.
  if (*exit_code != 0) return link_failure(collected.error_output, cookies, link);
  auto info = read_link_info(collected.output, link);
  // Unreadable output and a known length both end the probe here; only a link without a positive
  // length is measured below.
  if (!info || info->duration_ms > 0) return info;
  // A plain file: its length is read from the file, through the proxy the downloader would use.
  const auto address = unmeasured_file_address(collected.output);
  // The scheme picks the variable: an address beginning with "https" uses https_proxy, anything
  // else, or no address at all, http_proxy. A variable that is set but empty counts as no proxy.
  const char* proxy = std::getenv(address && address->starts_with("https") ? "https_proxy" : "http_proxy");
  Collected probed;
  auto probe_exit =
      run_collecting(setup.ffprobe,
                     length_probe_arguments(address.value_or(link),
                                            proxy && *proxy ? std::optional<std::string>(proxy) : std::nullopt),
                     probed);
  // A probe that did not start, one that failed and one with unreadable output all end as no
  // length, and so as a Live error.
  const auto length = probe_exit && *probe_exit == 0 ? read_probed_length(probed.output) : std::nullopt;
  if (!length) {
    core::log_warn(target, "the length of a linked file could not be read", {{"output", probed.error_output}});
    return DownloadError{DownloadError::Kind::Live, {}};
  }
  info->duration_ms = *length;
  return info;
}

Outcome<LinkInfo, DownloadError> fetch_link_with_retry(const DownloaderSetup& setup, const std::string& link) {
  auto first = probe_link(setup, link);
  if (first || !classify_download_failure(first.error())) return first;
  core::log_info(target, "updating the downloader and trying that link again");
  // Gives no result back: even if the update failed, the link is probed again with whichever
  // program downloader_program picks by then.
  update_copy(setup.tool);
  return probe_link(setup, link);
}

bool check_downloader_run(const fs::path& program, const std::vector<std::string>& arguments) {
  Collected collected;
  auto exit_code = run_collecting(program, arguments, collected);
  if (!exit_code) {
    core::log_warn(target, "the downloader could not be started",
                   {{"arguments", logged_arguments(arguments)}, {"error", exit_code.error()}});
    return false;
  }
  if (*exit_code != 0) {
    core::log_warn(target, "downloader failed",
                   {{"arguments", logged_arguments(arguments)}, {"said", collected.error_output}});
    return false;
  }
  core::log_info(target, "downloader ran", {{"arguments", logged_arguments(arguments)}, {"said", collected.output}});
  return true;
}

Result<DownloadEnd> run_download(const DownloaderSetup& setup, const std::string& link, const fs::path& folder,
                                 const ProgressHandler& on_progress, engine::StopRegistration* stop) {
  DownloadEnd end;
  // Read once and kept in the result, so the cookies reported are those the arguments were built
  // from, even if the settings change during the run.
  end.cookies = setup.cookies();
  const auto arguments = download_arguments(link, folder, setup.ffmpeg, setup.deno, end.cookies);
  auto exit_code = engine::run_child(
      {downloader_program(setup.tool), arguments, {}},
      [&](const std::string& line, bool from_error) {
        // Progress is looked for on both streams, and such a line reaches neither the kept lines
        // nor the error text. Other lines are kept, those from standard error in both places.
        if (auto progress = parse_download_progress(line)) {
          if (on_progress) on_progress(*progress);
          return;
        }
        engine::forward_engine_log(end.lines, line);
        if (from_error) append_line(end.error_output, line);
      },
      stop);
  if (!exit_code) return Error{exit_code.error()};
  end.exit_code = *exit_code;
  return end;
}

}  // namespace quesk::download
