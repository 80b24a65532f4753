#pragma once
// The corrections vocabulary: words the transcriber gets wrong, each mapped to
// what was meant, kept in vocabulary.json of the application data folder and
// handed to each engine run as a copy in the job's work folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.h"
#include "core/result.h"

namespace quesk::repository {

struct Entry {
  std::string id;     // the same text as `heard` for entries made here
  std::string heard;  // one lowercased word
  std::string meant;

  friend bool operator==(const Entry&, const Entry&) = default;

  static const auto& record() {
    static const auto r = json::record<Entry>("Entry",  //
                                              json::field("id", &Entry::id), json::field("heard", &Entry::heard),
                                              json::field("meant", &Entry::meant));
    return r;
  }
};

// The entries of the user's file sorted by lowercased `meant` (stable); a
// missing or unreadable file reads as no entries.
std::vector<Entry> read_vocabulary(const std::filesystem::path& file);
// Replaces the file with the list, atomically; the error is the system's text.
Status write_vocabulary(const std::filesystem::path& file, const std::vector<Entry>& entries);

// Stores heard -> meant, replacing an entry for the same word. A file that
// exists but does not read is first moved aside as vocabulary.json.unreadable-<ms>.
Result<Entry> add_correction(const std::filesystem::path& file, std::string_view heard, std::string_view meant);
// Removes the entries with that id; the file is written even when none was removed.
Status remove_correction(const std::filesystem::path& file, std::string_view id);

// Writes the engine's copy, vocabulary.json in the work folder, and answers its
// path; none when there are no corrections (the run then passes no --vocabulary).
Result<std::optional<std::filesystem::path>> prepare_engine_vocabulary(const std::filesystem::path& file,
                                                                       const std::filesystem::path& work_folder);

// vocabulary.json in the application data folder.
std::filesystem::path vocabulary_path(const std::filesystem::path& app_data);

// The commands, given the application data folder.
Result<std::vector<Entry>> list_vocabulary(const std::filesystem::path& app_data);
Result<Entry> remember_correction(const std::filesystem::path& app_data, std::string_view heard,
                                  std::string_view meant);
Status forget_correction(const std::filesystem::path& app_data, std::string_view id);

}  // namespace quesk::repository
