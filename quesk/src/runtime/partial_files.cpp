/*
 * Keeps half-written files from outliving their writer in three ways: the guard's destructor
 * deletes the file, a fixed table of paths lets the stop handler unlink it, and `partial_name`
 * clears what dead processes left. A caller takes a name from `partial_name`, hands it to a
 * `PartialFile` before writing, and ends with `keep_as`.
 */
#include "runtime/partial_files.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include "runtime/failure.h"

namespace quesk::runtime {
namespace {

constexpr std::size_t slots = 64;
constexpr std::size_t longest_path = 4096;

// Fixed storage, so that the signal handler reads no memory that another thread may be freeing.
struct Slot {
  std::atomic<bool> used{false};
  char path[longest_path] = {};
};

std::array<Slot, slots>& table() {
  static std::array<Slot, slots> all;
  return all;
}

std::mutex& table_lock() {
  static std::mutex lock;
  return lock;
}

// Gives -1 when the path with its terminator does not fit or all slots are taken; the file is then
// removed by its guard's destructor but not by the stop handler.
int take_slot(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (text.size() >= longest_path) return -1;
  std::lock_guard lock(table_lock());
  for (std::size_t i = 0; i < slots; ++i) {
    auto& slot = table()[i];
    if (slot.used.load()) continue;
    // The path is complete before `used` turns true, so a signal arriving in between never unlinks
    // a half-copied name.
    std::memcpy(slot.path, text.c_str(), text.size() + 1);
    slot.used.store(true);
    return static_cast<int>(i);
  }
  return -1;
}

void free_slot(int slot) {
  if (slot < 0) return;
  std::lock_guard lock(table_lock());
  table()[static_cast<std::size_t>(slot)].used.store(false);
}

}  // namespace

PartialFile::PartialFile(std::filesystem::path path) : path_(std::move(path)), slot_(take_slot(path_)) {}

// The emptied path tells the other destructor that it owns nothing any more.
PartialFile::PartialFile(PartialFile&& other) noexcept : path_(std::move(other.path_)), slot_(other.slot_) {
  other.slot_ = -1;
  other.path_.clear();
}

PartialFile::~PartialFile() {
  if (path_.empty()) return;
  std::error_code error;
  // Removed before the slot is freed, so a stop signal between the two steps still finds the path.
  std::filesystem::remove(path_, error);
  free_slot(slot_);
}

void PartialFile::keep_as(const std::filesystem::path& final) {
  std::error_code error;
  std::filesystem::rename(path_, final, error);
  // The path is still set here, so after a failed rename the destructor deletes the partial file.
  if (error) fail("The finished file " + final.string() + " could not be put in place: " + error.message() + ".");
  free_slot(slot_);
  slot_ = -1;
  path_.clear();
}

namespace {

// What runs that no longer live, such as a killed one, left under `final`'s
// partial names, with the files made beside them; a running one's stay.
void remove_stale_partial_files(const std::filesystem::path& final) {
  const std::string prefix = "." + final.filename().string() + ".";
  std::error_code error;
  for (std::filesystem::directory_iterator it(final.parent_path(), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    // The run's own partial name, or a file made beside it under that name (".ass", ".srt").
    const auto digits_end = name.find('.', prefix.size());
    // For `talk.mp4`, the name `.talk.mp4.1234.partial.ass` has its digits end at index 14,
    // ".partial" follows there, and index 22 holds the dot of the extension.
    if (digits_end == std::string::npos || name.compare(digits_end, 8, ".partial") != 0 ||
        (name.size() > digits_end + 8 && name[digits_end + 8] != '.'))
      continue;
    const auto digits = name.substr(prefix.size(), digits_end - prefix.size());
    // Nine digits at most keep the number within a 32-bit `pid_t` and `stol` from throwing.
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
    const pid_t owner = static_cast<pid_t>(std::stol(digits));
    // Signal 0 only asks whether the process exists. Any error but ESRCH, such as a lack of
    // permission, leaves the file alone.
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    std::filesystem::remove(it->path(), ignored);
  }
}

}  // namespace

std::filesystem::path partial_name(const std::filesystem::path& final) {
  remove_stale_partial_files(final);
  return final.parent_path() / ("." + final.filename().string() + "." + std::to_string(::getpid()) + ".partial");
}

void remove_partial_files_now() {
  // Takes no lock: the interrupted thread may be holding it, and the handler would then wait for
  // ever.
  for (auto& slot : table())
    if (slot.used.load()) ::unlink(slot.path);
}

}  // namespace quesk::runtime
