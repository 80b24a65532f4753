/*
 * Writes a file through a side file and a move; each step runs only while no earlier one has
 * failed, so the first error is the one reported.
 */
#include "repository/json_file.h"

#include "core/files.h"
#include "repository/disk.h"
#include "repository/project_store_error.h"

namespace quesk::repository {

Status write_json_atomically(const std::filesystem::path& target, std::string_view bytes) {
  std::error_code error;
  // A bare file name has no parent to create.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
  const auto partial = disk::partial_path(target);
  if (!error) error = core::write_whole(partial, bytes);
  if (!error) error = core::move_into_place(partial, target);
  if (error) return Error{display_os_error(error)};
  return {};
}

}  // namespace quesk::repository
