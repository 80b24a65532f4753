#include "editing/stopped_exports.h"

#include <algorithm>
#include <system_error>

#include "core/files.h"
#include "core/log.h"

namespace quesk::editing {

namespace fs = std::filesystem;

namespace {

constexpr const char* target = "quesk_desktop::editing";
constexpr std::size_t stopped_kept = 20;

fs::path marks_folder(const fs::path& app_data) { return app_data / "running-exports"; }
fs::path stopped_file(const fs::path& app_data) { return app_data / "stopped-exports.json"; }

}  // namespace

ExportMark::ExportMark(const fs::path& app_data, const StoppedExport& running)
    : file_(marks_folder(app_data) / (core::Uuid::generate_v4().to_string() + ".json")) {
  auto bytes = json::write_pretty(running);
  Status written = bytes ? core::create_folders(file_.parent_path()) : Status(Error{bytes.error()});
  if (written) written = core::write_file_atomically(file_, *bytes);
  if (!written) {
    core::log_warn(target, "a running export could not be marked", {{"problem", written.error()}});
    file_.clear();
  }
}

void ExportMark::ended() {
  if (file_.empty()) return;
  std::error_code error;
  fs::remove(file_, error);
  file_.clear();
}

std::vector<StoppedExport> stopped_exports(const fs::path& app_data) {
  auto bytes = core::read_file(stopped_file(app_data));
  if (!bytes) return {};
  auto kept = json::read_from_bytes<std::vector<StoppedExport>>(*bytes);
  if (!kept) {
    core::log_warn(target, "the stopped exports could not be read", {{"problem", kept.error()}});
    return {};
  }
  return std::move(*kept);
}

void settle_stopped_exports(const fs::path& app_data, std::uint64_t now_ms) {
  std::error_code error;
  std::vector<fs::path> marks;
  for (fs::directory_iterator it(marks_folder(app_data), error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".json") marks.push_back(it->path());
  }
  if (marks.empty()) return;
  std::vector<StoppedExport> found;
  for (const auto& mark : marks) {
    auto bytes = core::read_file(mark);
    auto stopped = bytes ? json::read_from_bytes<StoppedExport>(*bytes) : Result<StoppedExport>(Error{bytes.error()});
    if (stopped) {
      stopped->found_at_ms = now_ms;
      found.push_back(std::move(*stopped));
    } else {
      core::log_warn(target, "a mark of a running export could not be read", {{"problem", stopped.error()}});
    }
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.started_at_ms > b.started_at_ms; });
  auto kept = stopped_exports(app_data);
  found.insert(found.end(), kept.begin(), kept.end());
  if (found.size() > stopped_kept) found.resize(stopped_kept);
  auto bytes = json::write_pretty(found);
  if (Status written = bytes ? core::write_file_atomically(stopped_file(app_data), *bytes) : Status(Error{bytes.error()});
      !written) {
    // The marks stay for the next start to try again.
    core::log_warn(target, "the stopped exports could not be kept", {{"problem", written.error()}});
    return;
  }
  for (const auto& mark : marks) fs::remove(mark, error);
}

}  // namespace quesk::editing
