#pragma once
// Files being written that are not whole yet. Each is removed when its guard
// goes without being kept, and all of them when a stop signal ends the engine,
// so that no half-written file is ever taken for a finished one.

#include <filesystem>

namespace quesk::runtime {

class PartialFile {
 public:
  explicit PartialFile(std::filesystem::path path);
  ~PartialFile();
  PartialFile(PartialFile&& other) noexcept;
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  PartialFile& operator=(PartialFile&&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Renames the whole file to `final`, replacing what is there; throws Failure when it cannot.
  void keep_as(const std::filesystem::path& final);

 private:
  std::filesystem::path path_;
  int slot_ = -1;
};

// A hidden name beside `final` that belongs to this run alone. What runs that
// no longer live (a killed one) left under such names, with the files made
// beside them, is removed first, so that nothing half made stays for good.
std::filesystem::path partial_name(const std::filesystem::path& final);

// Called from the stop-signal handler: only async-signal-safe calls.
void remove_partial_files_now();

}  // namespace quesk::runtime
