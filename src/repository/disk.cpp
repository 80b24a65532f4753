/*
 * Holds the copy step and the side-file naming that the store's writers share.
 */
#include "repository/disk.h"

namespace quesk::repository::disk {

std::error_code copy_keeping_time(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return error;
  // The content is already replaced here, so a failure to carry the time over still leaves the new
  // copy in place.
  const auto modified = std::filesystem::last_write_time(from, error);
  if (!error) std::filesystem::last_write_time(to, modified, error);
  return error;
}

std::filesystem::path partial_path(std::filesystem::path target) { return target.replace_extension(".json.partial"); }

}  // namespace quesk::repository::disk
