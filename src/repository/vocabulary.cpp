/*
 * Keeps the user's corrections as one JSON list, with one entry for each lower-case heard word. A
 * change reads the whole list, edits it and replaces the file, holding no lock in between, so
 * changes to one file must come one at a time. Plain reading treats a missing or unreadable file
 * as an empty list, while a change first moves an unreadable one aside. For the engine, a reduced
 * copy is written to a work folder.
 */
#include "repository/vocabulary.h"

#include <algorithm>

#include "core/clock.h"
#include "core/files.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/unicode.h"
#include "repository/project_store_error.h"
#include "repository/store_internal.h"

namespace quesk::repository {

namespace fs = std::filesystem;

namespace {

// One correction as the engine reads it.
struct EngineEntry {
  std::string heard;
  std::string meant;

  static const auto& record() {
    static const auto r =
        json::record<EngineEntry>("EngineEntry",  //
                                  json::field("heard", &EngineEntry::heard), json::field("meant", &EngineEntry::meant));
    return r;
  }
};

struct Loaded {
  std::vector<Entry> entries;
  bool unreadable = false;  // the file exists but does not read as a list
};

Loaded load(const fs::path& file) {
  std::string bytes;
  // A missing file is just an empty list; other read failures count as unreadable, so a change
  // will not write over the file.
  if (const auto failed = core::read_whole(file, bytes)) return {{}, failed != std::errc::no_such_file_or_directory};
  auto parsed = json::read_from_bytes<std::vector<Entry>>(bytes);
  if (!parsed) return {{}, true};
  std::vector<std::pair<std::string, Entry>> keyed;
  keyed.reserve(parsed->size());
  // The key is complete before the entry is moved from, because the move happens inside the pair's
  // constructor, after both arguments are evaluated.
  for (auto& entry : *parsed) keyed.emplace_back(core::lowercase(entry.meant), std::move(entry));
  // Ordered by the replacement without regard to case; entries with equal keys keep their order in
  // the file.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Loaded loaded;
  for (auto& [key, entry] : keyed) loaded.entries.push_back(std::move(entry));
  return loaded;
}

// Reads the list for a change. A file that does not read is moved aside first,
// so that the change never writes over corrections that could still be rescued.
Result<std::vector<Entry>> load_for_change(const fs::path& file) {
  auto loaded = load(file);
  if (!loaded.unreadable) return std::move(loaded.entries);
  auto aside = file;
  aside += ".unreadable-" + std::to_string(core::now_ms());
  std::error_code error;
  fs::rename(file, aside, error);
  // Without the rename the old file is still in place, so the change ends here before anything is
  // written.
  if (error) return Error{core::display_os_error(error)};
  core::log_warn(detail::log_target, "the corrections file did not read, so it was kept aside",
                 {{"path", core::display_path(aside)}});
  return std::vector<Entry>{};
}

template <class T>
Status write_list(const fs::path& file, const std::vector<T>& list) {
  // The list is turned into bytes before the file is touched, so a failure here leaves the old
  // list as it was.
  const auto bytes = json::write_pretty(list);
  if (!bytes) return Error{bytes.error()};
  return core::replace_file(file, *bytes);
}

}  // namespace

std::vector<Entry> read_vocabulary(const fs::path& file) { return load(file).entries; }

Status write_vocabulary(const fs::path& file, const std::vector<Entry>& entries) { return write_list(file, entries); }

Result<Entry> add_correction(const fs::path& file, std::string_view heard, std::string_view meant) {
  const std::string key = core::lowercase(core::trim_white_space(heard));
  if (key.empty() || core::contains_white_space(key))
    return Error{"A correction is for one word as the transcriber writes it."};
  const std::string_view replacement = core::trim_white_space(meant);
  // Compared with the lower-case key, so "paris" to "Paris" is accepted as a change of capitals,
  // but "Paris" to "paris" is refused.
  if (replacement.empty() || replacement == key) return Error{"A correction has to say something different."};

  auto entries = load_for_change(file);
  if (!entries) return Error{entries.error()};
  // A new correction for the same heard word takes the old one's place.
  std::erase_if(*entries, [&](const Entry& entry) { return entry.heard == key; });
  // The key fills the first two fields: " Teh " corrected to "the " is stored as "teh", "teh",
  // "the".
  Entry entry{key, key, std::string(replacement)};
  entries->push_back(entry);
  if (auto written = write_vocabulary(file, *entries); !written) return Error{written.error()};
  return entry;
}

Status remove_correction(const fs::path& file, std::string_view id) {
  auto entries = load_for_change(file);
  if (!entries) return Error{entries.error()};
  // An id that is not in the list is no error; the list is written back without a removal.
  std::erase_if(*entries, [&](const Entry& entry) { return entry.id == id; });
  return write_vocabulary(file, *entries);
}

Result<std::optional<fs::path>> prepare_engine_vocabulary(const fs::path& file, const fs::path& work_folder) {
  const auto entries = read_vocabulary(file);
  // No path means there is nothing to hand over; an unreadable list ends here too, without an
  // error.
  if (entries.empty()) return std::optional<fs::path>();
  std::vector<EngineEntry> copy;
  copy.reserve(entries.size());
  for (const auto& entry : entries) copy.push_back({entry.heard, entry.meant});
  // Has the same file name as the stored list, so the work folder must not be the folder of that
  // list, or this copy would replace it.
  const auto target = work_folder / "vocabulary.json";
  if (auto written = write_list(target, copy); !written) return Error{written.error()};
  return std::optional<fs::path>(target);
}

fs::path vocabulary_path(const fs::path& app_data) { return app_data / "vocabulary.json"; }

Result<std::vector<Entry>> list_vocabulary(const fs::path& app_data) {
  // Does not fail on an unreadable file but answers an empty list.
  return read_vocabulary(vocabulary_path(app_data));
}

Result<Entry> remember_correction(const fs::path& app_data, std::string_view heard, std::string_view meant) {
  return add_correction(vocabulary_path(app_data), heard, meant);
}

Status forget_correction(const fs::path& app_data, std::string_view id) {
  return remove_correction(vocabulary_path(app_data), id);
}

}  // namespace quesk::repository
