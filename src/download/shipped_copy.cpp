/*
 * Keeps a writable copy of the installed downloader and decides whether it is current. The
 * installed file's size and modification time are compared with a record written after an earlier
 * update, and a missing or different record makes the copy stale. Refreshing replaces a stale copy
 * but leaves the record alone, so the copy is not used until the caller has recorded it.
 */
#include "download/shipped_copy.h"

#include <sys/stat.h>

#include <system_error>

#include "core/files.h"
#include "core/paths.h"
#include "core/uuid.h"

namespace quesk::download {

namespace fs = std::filesystem;

ShippedTool shipped_tool_paths(const fs::path& installed, const fs::path& local_data) {
  return {installed, local_data / "downloader" / "yt-dlp", local_data / "downloader" / "shipped.json"};
}

Result<Shipped> file_stamp(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return Error{core::display_os_error({errno, std::generic_category()})};
  if (!S_ISREG(status.st_mode)) return Error{core::display_path(file) + " is not a file"};
  // Whole milliseconds: 5 s and 250,000,000 ns give 5000 + 250 = 5250. A time before 1970 becomes
  // 0, since the unsigned sum would wrap.
  const auto modified_ms = static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1000 +
                           static_cast<std::uint64_t>(status.st_mtim.tv_nsec) / 1'000'000;
  return Shipped{static_cast<std::uint64_t>(status.st_size), status.st_mtim.tv_sec < 0 ? 0 : modified_ms};
}

bool read_shipped_record(const ShippedTool& tool) {
  const auto stamp = file_stamp(tool.installed);
  if (!stamp) return false;
  std::error_code error;
  if (!fs::is_regular_file(tool.copy, error)) return false;
  const auto bytes = core::read_file(tool.record);
  if (!bytes) return false;
  const auto recorded = json::read_from_bytes<Shipped>(*bytes);
  return recorded && *recorded == *stamp;
}

Result<fs::path> refresh_shipped_copy(const ShippedTool& tool) {
  if (read_shipped_record(tool)) return tool.copy;
  // Only the check matters here: an installed path that is no regular file ends the refresh before
  // any folder is made.
  if (auto stamp = file_stamp(tool.installed); !stamp) return Error{stamp.error()};
  const fs::path folder = tool.copy.parent_path();
  if (folder.empty()) return Error{"the copy has no directory"};
  if (auto created = core::create_folders(folder); !created) return Error{created.error()};
  // The unique name keeps two refreshes from writing the same partial file, and the shared folder
  // lets it be moved into place without crossing file systems.
  const fs::path partial = folder / ("yt-dlp." + core::Uuid::generate_v4().to_string() + ".partial");
  std::error_code error = core::copy_keeping_time(tool.installed, partial);
  if (!error) error = core::move_into_place(partial, tool.copy);
  if (error) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    return Error{core::display_os_error(error)};
  }
  return tool.copy;
}

}  // namespace quesk::download
