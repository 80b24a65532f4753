#include "repository/project_summaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/log.h"
#include "core/paths.h"
#include "core/unicode.h"
#include "repository/project_store.h"
#include "repository/store_internal.h"

namespace quesk::repository::detail {

namespace fs = std::filesystem;
using records::Project;

namespace {

constexpr const char* record_name = "project.json";

// What a record file looks like on disk; a summary made from it holds while it stays so.
struct RecordStamp {
  dev_t device = 0;
  ino_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  friend bool operator==(const RecordStamp&, const RecordStamp&) = default;
};
// A file changed again within its time stamp's granularity (up to two seconds
// on some file systems) keeps the same stamp when its size stays; a record
// this young when it was read is read again on the next listing.
constexpr std::int64_t settled_after_ns = 2'000'000'000;

struct KnownRecord {
  RecordStamp stamp;
  std::shared_ptr<const ProjectSummary> summary;
  bool settled = false;  // older than settled_after_ns when read
};

std::int64_t now_ns() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The summaries of one projects folder, by the name of each project's folder,
// and the folder's entries as last read: while the folder keeps its stamp, no
// entry was added, removed or renamed, and they need not be read again.
struct FolderSummaries {
  std::mutex lock;
  std::unordered_map<std::string, KnownRecord> records;
  RecordStamp entries_stamp;
  bool entries_settled = false;
  std::vector<std::string> entries;
};

FolderSummaries& summaries_of(const fs::path& projects) {
  static std::mutex guard;
  // A folder's summaries live as long as the program: there are as many as projects folders used.
  static std::unordered_map<std::string, std::unique_ptr<FolderSummaries>> folders;
  const std::lock_guard hold(guard);
  auto& slot = folders[projects.lexically_normal().native()];
  if (!slot) slot = std::make_unique<FolderSummaries>();
  return *slot;
}

RecordStamp stamp_from(const struct stat& status) {
  return {status.st_dev, status.st_ino, static_cast<std::uint64_t>(status.st_size),
          std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec};
}

std::shared_ptr<const ProjectSummary> summarize(const Project& project) {
  auto summary = std::make_shared<ProjectSummary>();
  summary->row = records::project_row(project);
  summary->name_key = core::lowercase(project.name);
  summary->transcribe = project.options.transcribe;
  for (const auto& clip : project.clips) {
    if (clip.title) summary->titled_clips.push_back({clip.rank, *clip.title, core::lowercase(*clip.title)});
  }
  return summary;
}

// A project folder whose record is a regular file, as it looks now.
struct ListedRecord {
  std::string folder;
  RecordStamp stamp;
  std::shared_ptr<const ProjectSummary> summary;  // none until known or read
};

// Checks the records of `listed` in place, leaving out any that is not a
// regular file, a link to one included. At thousands of projects these checks
// are most of a listing's cost, and each stands alone, so a few threads share them.
void stamp_records(int folder, std::vector<ListedRecord>& listed) {
  constexpr std::size_t per_thread = 1'000;
  constexpr unsigned most_threads = 4;
  const unsigned threads = static_cast<unsigned>(std::clamp<std::size_t>(
      listed.size() / per_thread, 1, std::min(most_threads, std::max(1u, std::thread::hardware_concurrency()))));
  std::vector<char> regular(listed.size(), 0);
  const auto stamp_share = [&](unsigned share) {
    std::string record;
    for (std::size_t i = share; i < listed.size(); i += threads) {
      record.assign(listed[i].folder);
      record += '/';
      record += record_name;
      struct stat status {};
      if (::fstatat(folder, record.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) continue;
      listed[i].stamp = stamp_from(status);
      regular[i] = 1;
    }
  };
  std::vector<std::jthread> helpers;
  for (unsigned share = 1; share < threads; ++share) helpers.emplace_back(stamp_share, share);
  stamp_share(0);
  helpers.clear();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (!regular[i]) continue;
    if (kept != i) listed[kept] = std::move(listed[i]);
    ++kept;
  }
  listed.resize(kept);
}

// The names in the projects folder, read again only when it changed.
std::optional<std::vector<std::string>> folder_entries(int folder, FolderSummaries& known, std::int64_t listed_at_ns) {
  struct stat status {};
  if (::fstat(folder, &status) != 0) return std::nullopt;
  const RecordStamp stamp = stamp_from(status);
  {
    const std::lock_guard hold(known.lock);
    if (known.entries_settled && known.entries_stamp == stamp) return known.entries;
  }
  const int reading = ::dup(folder);
  DIR* listing = reading < 0 ? nullptr : ::fdopendir(reading);
  if (listing == nullptr) {
    if (reading >= 0) ::close(reading);
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // A link put in a project folder's place is not followed, as loading by id does not follow it.
    struct stat own {};
    if (entry->d_type == DT_LNK ||
        (entry->d_type == DT_UNKNOWN && ::fstatat(folder, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(own.st_mode)))
      continue;
    names.emplace_back(name);
  }
  ::closedir(listing);
  const std::lock_guard hold(known.lock);
  known.entries_stamp = stamp;
  known.entries_settled = listed_at_ns - stamp.modified_ns >= settled_after_ns;
  known.entries = names;
  return names;
}

// The entries of the projects folder holding a project.json, in listing order.
ProjectStoreResult<std::vector<ListedRecord>> list_records(const fs::path& projects, FolderSummaries& known,
                                                           std::int64_t listed_at_ns) {
  const int folder = ::open(projects.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  auto names = folder < 0 ? std::nullopt : folder_entries(folder, known, listed_at_ns);
  if (!names) {
    const std::error_code error(errno, std::system_category());
    if (folder >= 0) ::close(folder);
    return ProjectStoreError::io("read the library directory", projects, error);
  }
  std::vector<ListedRecord> listed;
  listed.reserve(names->size());
  for (auto& name : *names) listed.push_back({std::move(name), {}, nullptr});
  stamp_records(folder, listed);
  ::close(folder);
  return listed;
}

}  // namespace

ProjectStoreResult<Summaries> summarize_projects(const fs::path& projects) {
  const std::int64_t listed_at_ns = now_ns();
  FolderSummaries& known = summaries_of(projects);
  auto listed = list_records(projects, known, listed_at_ns);
  if (!listed) return listed.error();
  {
    const std::lock_guard hold(known.lock);
    for (auto& record : *listed) {
      const auto found = known.records.find(record.folder);
      if (found != known.records.end() && found->second.settled && found->second.stamp == record.stamp)
        record.summary = found->second.summary;
    }
  }

  std::vector<std::pair<std::string, KnownRecord>> fresh;
  for (auto& record : *listed) {
    if (record.summary) continue;
    const fs::path folder = projects / record.folder;
    // A project is found only under its own id, where every other operation looks for it.
    const auto id = core::Uuid::parse(record.folder);
    if (!id || id->to_string() != record.folder) {
      core::log_warn(log_target, "skipping a folder that is not named by a project id",
                     {{"path", core::display_path(folder)}});
      continue;
    }
    const fs::path file = folder / record_name;
    if (auto own = read_record_at(file); own && own->id == *id) {
      record.summary = summarize(*own);
      const bool settled = listed_at_ns - record.stamp.modified_ns >= settled_after_ns;
      fresh.push_back({record.folder, {record.stamp, record.summary, settled}});
      continue;
    }
    // Read from a kept copy, or not at all: not remembered, since the answer
    // depends on more files than the record.
    if (auto project = read_project_file(file, *id)) {
      record.summary = summarize(*project);
    } else {
      core::log_warn(log_target, "skipping an unreadable record",
                     {{"error", project.error().display()}, {"path", core::display_path(file)}});
    }
  }

  {
    const std::lock_guard hold(known.lock);
    for (auto& [folder, record] : fresh) known.records.insert_or_assign(std::move(folder), std::move(record));
    if (known.records.size() > listed->size()) {
      std::unordered_set<std::string_view> present;
      for (const auto& record : *listed) present.insert(record.folder);
      std::erase_if(known.records, [&](const auto& entry) { return !present.contains(entry.first); });
    }
  }

  Summaries summaries;
  summaries.reserve(listed->size());
  for (auto& record : *listed) {
    if (record.summary) summaries.push_back(std::move(record.summary));
  }
  return summaries;
}

}  // namespace quesk::repository::detail
