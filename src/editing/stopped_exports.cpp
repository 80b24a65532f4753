/*
 * Remembers exports that the program's end cut off. An ExportMark writes a small file when an
 * export starts and removes it in ended(); settle_stopped_exports turns the files left behind into
 * entries of stopped-exports.json, which stopped_exports reads back. Settling takes each mark it
 * finds for a stopped export, so it has to run before any export of this run starts. Marks are
 * listed, read, renamed and removed through one opened descriptor of their folder, so swapping the
 * folder's path midway does not redirect those steps.
 */
#include "editing/stopped_exports.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "core/files.h"
#include "core/log.h"
#include "core/paths.h"

namespace quesk::editing {

namespace fs = std::filesystem;

namespace {

constexpr const char* target = "quesk_desktop::editing";
constexpr std::size_t stopped_kept = 20;
// A mark holds a project's name and a folder; one larger than this was not written by an export.
constexpr std::uint64_t mark_limit = 64 * 1024;
// A name with this ending no longer ends in ".json", so mark_names passes over it at later starts.
constexpr std::string_view set_aside_ending = ".set-aside";

fs::path marks_folder(const fs::path& app_data) { return app_data / "running-exports"; }
fs::path stopped_file(const fs::path& app_data) { return app_data / "stopped-exports.json"; }

std::string os_error_text(int error) { return core::display_os_error(std::error_code(error, std::generic_category())); }

// The folder of the marks, opened as itself: a link put in its place is not followed.
class MarksFolder {
 public:
  static MarksFolder open(const fs::path& app_data, bool create) {
    const fs::path folder = marks_folder(app_data);
    // Makes only the last level, so the app data folder must exist already. A folder that is there
    // already is fine.
    if (create && ::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return MarksFolder(-1, errno);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return MarksFolder(fd, fd < 0 ? errno : 0);
  }
  // The source is left with -1, so that only one of the two closes the descriptor.
  MarksFolder(MarksFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)), error_(other.error_) {}
  MarksFolder(const MarksFolder&) = delete;
  MarksFolder& operator=(const MarksFolder&) = delete;
  MarksFolder& operator=(MarksFolder&&) = delete;
  ~MarksFolder() {
    if (fd_ >= 0) ::close(fd_);
  }

  int fd() const { return fd_; }
  // Why it could not be opened: ELOOP or ENOTDIR for a link or a file in its place.
  int error() const { return error_; }

  // The names that are marks by their form, "<id>.json", as ExportMark names them.
  std::vector<std::string> mark_names() const {
    std::vector<std::string> names;
    // closedir closes the descriptor it was given, so it gets a duplicate and fd_ stays open for
    // reading and removing marks. Both share one read position: a second listing from the same
    // object would go on where the first stopped.
    const int listed = ::dup(fd_);
    DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!listing) {
      if (listed >= 0) ::close(listed);
      return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view name = entry->d_name;
      if (!name.ends_with(".json")) continue;
      const auto id = core::Uuid::parse(name.substr(0, name.size() - 5));
      // Parsing alone could accept other spellings of an id; comparing with the text written back
      // keeps only names of the exact form mark_name gives.
      if (id && id->to_string() + ".json" == name) names.emplace_back(name);
    }
    ::closedir(listing);
    return names;
  }

 private:
  MarksFolder(int fd, int error) : fd_(fd), error_(error) {}
  int fd_;
  int error_;
};

std::string mark_name(const core::Uuid& id) { return id.to_string() + ".json"; }

enum class MarkRead { read, unreadable, left_alone };

// Reads one mark by its name inside the folder; one that is no plain file is left alone,
// one too large for a mark is set aside unread.
MarkRead read_mark(const MarksFolder& folder, const std::string& name, std::string& bytes) {
  // O_NONBLOCK keeps a pipe under this name from blocking the start, and O_NOFOLLOW makes a link
  // fail to open. The kind and size are then asked of the open descriptor, so they belong to the
  // very file that is read.
  const int fd = ::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    core::log_warn(target, "a mark of a running export was left alone", {{"mark", name}, {"error", os_error_text(errno)}});
    return MarkRead::left_alone;
  }
  struct stat status {};
  const bool plain = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  // A mark of exactly 65536 bytes is still read; one of 65537 is set aside.
  if (!plain || static_cast<std::uint64_t>(status.st_size) > mark_limit) {
    ::close(fd);
    if (!plain) {
      core::log_warn(target, "a mark of a running export is no file and was left alone", {{"mark", name}});
      return MarkRead::left_alone;
    }
    const std::string aside = name + std::string(set_aside_ending);
    const bool moved = ::renameat(folder.fd(), name.c_str(), folder.fd(), aside.c_str()) == 0;
    core::log_warn(target, moved ? "a mark of a running export is too large and was set aside"
                                 : "a mark of a running export is too large and was left alone",
                   {{"mark", name}, {"bytes", std::to_string(status.st_size)}});
    return MarkRead::left_alone;
  }
  bytes.resize(static_cast<std::size_t>(status.st_size));
  std::size_t filled = 0;
  // read may give less than asked, so it is repeated until the size is reached, and tried again
  // after a signal. At an early end or an error the text is cut to what arrived.
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  bytes.resize(filled);
  return MarkRead::read;
}

// What stopped-exports.json holds, as written: never more than the kept number.
std::vector<StoppedExport> kept_exports(const fs::path& app_data) {
  // 2 * 20 * 65536 is 2621440 bytes: room for the full list even if each entry were twice the
  // largest mark.
  auto bytes = core::read_file(stopped_file(app_data),
                               {.limit = 2 * stopped_kept * mark_limit, .follow_links = false});
  // A missing file, as before any export was ever stopped, counts as an empty list.
  if (!bytes) return {};
  auto kept = json::read_from_bytes<std::vector<StoppedExport>>(*bytes);
  if (!kept) {
    core::log_warn(target, "the stopped exports could not be read", {{"problem", kept.error()}});
    return {};
  }
  if (kept->size() > stopped_kept) kept->resize(stopped_kept);
  return std::move(*kept);
}

}  // namespace

// Failing to write the mark is only logged, and the export goes on without one. The status starts
// as the folder's error and is replaced only if the folder opened. An empty name_ stands for
// having no mark.
ExportMark::ExportMark(const fs::path& app_data, const StoppedExport& running) : app_data_(app_data) {
  const auto folder = MarksFolder::open(app_data, true);
  auto bytes = json::write_pretty(running);
  Status written = Error{"the folder of marks " + core::display_path(marks_folder(app_data)) +
                         " could not be opened as a folder: " + os_error_text(folder.error())};
  if (folder.fd() >= 0) {
    // A fresh id, not the project's, so that two exports of one project at the same time have
    // separate marks.
    name_ = mark_name(core::Uuid::generate_v4());
    written = bytes ? core::write_file_atomically(marks_folder(app_data) / name_, *bytes) : Status(Error{bytes.error()});
  }
  if (!written) {
    core::log_warn(target, "a running export could not be marked", {{"problem", written.error()}});
    name_.clear();
  }
}

void ExportMark::ended() {
  if (name_.empty()) return;
  if (const auto folder = MarksFolder::open(app_data_, false); folder.fd() >= 0)
    ::unlinkat(folder.fd(), name_.c_str(), 0);
  // Makes a second call do nothing.
  name_.clear();
}

std::vector<StoppedExport> stopped_exports(const fs::path& app_data) {
  auto kept = kept_exports(app_data);
  for (auto& stopped : kept) {
    std::error_code error;
    // Changes only the answer, not the stored list. A folder that cannot be examined counts as
    // gone too.
    if (stopped.folder && !fs::is_directory(*stopped.folder, error)) stopped.folder.reset();
  }
  return kept;
}

void settle_stopped_exports(const fs::path& app_data, std::uint64_t now_ms) {
  const auto folder = MarksFolder::open(app_data, false);
  if (folder.fd() < 0) {
    if (folder.error() != ENOENT)
      core::log_warn(target, "the folder of running exports' marks was left alone",
                     {{"folder", core::display_path(marks_folder(app_data))}, {"error", os_error_text(folder.error())}});
    return;
  }
  std::vector<std::string> settled;
  std::vector<StoppedExport> found;
  for (const auto& name : folder.mark_names()) {
    std::string bytes;
    if (read_mark(folder, name, bytes) == MarkRead::left_alone) continue;
    // Listed before parsing, so a mark with broken contents is removed as well and not reported at
    // each start. Those left alone never get here and stay on disk.
    settled.push_back(name);
    auto stopped = json::read_from_bytes<StoppedExport>(bytes);
    if (stopped) {
      stopped->found_at_ms = now_ms;
      found.push_back(std::move(*stopped));
    } else {
      core::log_warn(target, "a mark of a running export could not be read", {{"problem", stopped.error()}});
    }
  }
  if (settled.empty()) return;
  // Latest start first, and the earlier list goes behind the new finds, so the cut drops from the
  // old end: 3 found and 19 kept make 22, and the last 2 go.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.started_at_ms > b.started_at_ms; });
  auto kept = kept_exports(app_data);
  found.insert(found.end(), kept.begin(), kept.end());
  if (found.size() > stopped_kept) found.resize(stopped_kept);
  auto bytes = json::write_pretty(found);
  if (Status written = bytes ? core::write_file_atomically(stopped_file(app_data), *bytes) : Status(Error{bytes.error()});
      !written) {
    // The marks stay for the next start to try again.
    core::log_warn(target, "the stopped exports could not be kept", {{"problem", written.error()}});
    return;
  }
  // Only after the list is on disk: if the program dies in between, the same export is listed
  // twice at the next start instead of being lost.
  for (const auto& name : settled) ::unlinkat(folder.fd(), name.c_str(), 0);
}

}  // namespace quesk::editing
