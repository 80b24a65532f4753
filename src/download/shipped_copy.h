#pragma once
// The writable copy of the downloader in the local application data folder,
// which its self-update may rewrite, and the record that says which installed
// downloader it was made from.

#include <cstdint>
#include <filesystem>

#include "core/json_record.h"
#include "core/result.h"

namespace quesk::download {

struct ShippedTool {
  std::filesystem::path installed;  // the downloader beside the program, or its bare name
  std::filesystem::path copy;       // <local data>/downloader/yt-dlp
  std::filesystem::path record;     // <local data>/downloader/shipped.json
};

// The size and modification time of the installed downloader when the copy was last updated.
struct Shipped {
  std::uint64_t bytes = 0;
  std::uint64_t modified_ms = 0;

  friend bool operator==(const Shipped&, const Shipped&) = default;

  static const auto& record() {
    static const auto r =
        json::record<Shipped>("Shipped",  //
                              json::field("bytes", &Shipped::bytes), json::field("modified_ms", &Shipped::modified_ms));
    return r;
  }
};

ShippedTool shipped_tool_paths(const std::filesystem::path& installed, const std::filesystem::path& local_data);

// The size and modification time of a regular file, links followed.
Result<Shipped> file_stamp(const std::filesystem::path& file);

// True only when the copy exists and its record matches the installed downloader; never fails.
bool read_shipped_record(const ShippedTool& tool);

// Makes the copy again from the installed downloader unless it is current;
// gives the copy's path. The record is written by the update cycle, not here.
Result<std::filesystem::path> refresh_shipped_copy(const ShippedTool& tool);

}  // namespace quesk::download
