#pragma once
// Exports that the program's end cut off. While an export runs, a mark of it
// lies in the application data folder; an export that ends removes it, unless
// the program closing stopped it. The next start keeps what marks it finds as
// stopped exports, which the page tells the user of.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json_record.h"
#include "core/uuid.h"

namespace quesk::editing {

struct StoppedExport {
  core::Uuid project;
  std::string project_name;
  // Where its files were going; told to the page only while that folder is there.
  std::optional<std::string> folder;
  std::uint64_t started_at_ms = 0;
  std::uint64_t found_at_ms = 0;    // when the next start found it stopped; 0 while it runs

  static const auto& record() {
    using S = StoppedExport;
    static const auto r = json::record<S>(
        "StoppedExport",  //
        json::field("project", &S::project), json::field("project_name", &S::project_name),
        json::field("folder", &S::folder), json::field("started_at_ms", &S::started_at_ms),
        json::field("found_at_ms", &S::found_at_ms));
    return r;
  }
};

// The mark of one running export.
class ExportMark {
 public:
  // Writes the mark; an export whose mark cannot be written runs all the same (logged).
  ExportMark(const std::filesystem::path& app_data, const StoppedExport& running);
  ExportMark(const ExportMark&) = delete;
  ExportMark& operator=(const ExportMark&) = delete;
  // The export has ended by itself: the mark goes.
  void ended();

 private:
  std::filesystem::path app_data_;
  std::string name_;  // the mark's, in its folder; empty when none was written
};

// At start-up: the marks the last run left become stopped exports found at
// `now_ms`, kept latest first (at most 20) in `stopped-exports.json`. Only
// the marks' own names are read and removed, in the marks' own folder and
// never through a link; a mark far larger than an export writes is set aside.
void settle_stopped_exports(const std::filesystem::path& app_data, std::uint64_t now_ms);

// `stopped_exports`: what the starts have found, latest first (at most 20);
// nothing when none is kept. A folder that is no longer there is not named.
std::vector<StoppedExport> stopped_exports(const std::filesystem::path& app_data);

}  // namespace quesk::editing
