#include "models/models.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "core/crypto.h"

namespace quesk::models {

namespace fs = std::filesystem;

namespace {

// Small enough to stay in the core's own cache between the read and the
// hash, wherever the buffer lands: 1 MiB pieces could be a third slower.
constexpr std::size_t read_piece = 64 * 1024;

std::string system_description(int error) { return std::system_category().message(error); }

// Closes the file on every way out.
struct OpenFile {
  int fd;
  ~OpenFile() { ::close(fd); }
};

// What a file looked like when it last passed.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

std::mutex verified_model_stamps_lock;
// Lives for the process, never on disk: the model files are the truth.
std::map<fs::path, FileStamp> verified_model_stamps;

std::optional<FileStamp> stamp_of(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(status.st_size),
                   std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec};
}

}  // namespace

Status verify_model_checksum(const fs::path& path, std::string_view expected_digest) {
  // Without blocking: a pipe or a device planted under a model's name is refused, not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    return Error{"The model file " + path.string() + " could not be opened: " + system_description(errno) + "."};
  }
  const OpenFile file{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0) return Error{system_description(errno)};
  if (S_ISDIR(status.st_mode)) return Error{system_description(EISDIR)};
  if (!S_ISREG(status.st_mode)) return Error{checksum_failed_text(path)};

  core::Sha256 hasher;
  const auto buffer = std::make_unique_for_overwrite<char[]>(read_piece);
  while (true) {
    const auto got = ::read(file.fd, buffer.get(), read_piece);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error{system_description(errno)};
    }
    hasher.update({buffer.get(), static_cast<std::size_t>(got)});
  }
  if (core::lower_hex(hasher.finish()) != expected_digest) {
    return Error{checksum_failed_text(path)};
  }
  return {};
}

Status verify_installed_models(const fs::path& models_dir, const ModelTable& table) {
  const std::lock_guard lock(verified_model_stamps_lock);
  for (const auto& model : table) {
    const auto path = models_dir / model.name;
    const auto stamp = stamp_of(path);
    if (!stamp) return Error{"Install " + model.name + " before processing videos."};

    const auto remembered = verified_model_stamps.find(path);
    if (remembered != verified_model_stamps.end() && remembered->second == *stamp) continue;

    if (auto verified = verify_model_checksum(path, model.sha256); !verified) return verified;
    verified_model_stamps.insert_or_assign(path, *stamp);
  }
  return {};
}

void remember_verified_model(const fs::path& path) {
  const std::lock_guard lock(verified_model_stamps_lock);
  if (const auto stamp = stamp_of(path)) verified_model_stamps.insert_or_assign(path, *stamp);
}

Status verify_installed_models(const fs::path& models_dir) {
  const auto& table = model_table();
  if (!table) return Error{table.error()};
  return verify_installed_models(models_dir, *table);
}

}  // namespace quesk::models
