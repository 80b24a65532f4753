/*
 * Compares paths and carries out file-system steps, handing system failures back as values. The
 * settings probe folders here before relying on them, and secret files are replaced through a
 * neighbouring partial file so that the target changes only in the last step.
 */
#include "offline_settings/disk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/files.h"
#include "core/uuid.h"
#include "repository/project_store_error.h"

namespace quesk::offline_settings::disk {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
  // "/a//b/./c/" and "/a/b/c" both become "/", "a", "b", "c"; the trailing separator yields an
  // empty part, which is dropped. ".." is kept and links are not resolved.
  std::vector<std::filesystem::path> parts;
  for (const auto& part : path)
    if (!part.empty() && part != ".") parts.push_back(part);
  return parts;
}

}  // namespace

bool is_absolute_path(std::string_view text) {
  return text.starts_with('/') && text.find('\0') == std::string_view::npos;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return components(a) == components(b);
}

Status create_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Error{repository::display_os_error(error)};
  return {};
}

Status check_writable(const std::filesystem::path& folder) {
  const auto probe = folder / (".quesk-write-check-" + core::Uuid::generate_v4().to_string());
  // O_EXCL makes the call fail if the name exists, so the unlink below removes only a file created
  // here.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Error{repository::display_os_error(last_error())};
  ::close(fd);
  if (::unlink(probe.c_str()) != 0) return Error{repository::display_os_error(last_error())};
  return {};
}

std::error_code write_secret_file(const std::filesystem::path& target, std::string_view bytes) {
  auto partial = target;
  partial += ".partial";
  // A missing leftover is the normal case; any other failure stops before the target is touched.
  if (::unlink(partial.c_str()) != 0 && errno != ENOENT) return last_error();
  // A new file, so that its mode is the one given here before any byte is in it.
  auto error = core::write_whole(partial, bytes, {.sync = true, .fresh = true, .mode = 0600});
  if (!error) error = core::move_into_place(partial, target);
  // The error was stored before this unlink, so the caller still gets the first failure.
  if (error) ::unlink(partial.c_str());
  return error;
}

}  // namespace quesk::offline_settings::disk
