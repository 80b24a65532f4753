/*
 * Scans the projects folder and answers questions about the library as a whole: full records, a
 * filtered page, a digest, a search and an estimate of how long a run will take. ProjectListing
 * hands out full records one at a time, while the page, digest, search and estimate work from
 * detail::summarize_projects. Those keep the summaries alive while they sort pointers into them,
 * then copy out the rows they return. Row sorts are stable, so ties keep their earlier order.
 */
#include "repository/library_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "core/log.h"
#include "core/paths.h"
#include "core/unicode.h"
#include "repository/project_store.h"
#include "repository/project_summaries.h"
#include "repository/store_internal.h"

namespace quesk::repository {

namespace fs = std::filesystem;
using records::JobState;
using records::Project;
using records::ProjectRow;

namespace {

constexpr std::uint64_t default_page_size = 12;
constexpr std::size_t notices_shown = 20;
constexpr std::size_t search_projects_shown = 6;
constexpr std::size_t search_clip_hits = 12;
constexpr std::size_t speed_ratios_taken = 30;
// With fewer matching runs than this, the estimate draws on runs with either transcribe setting.
constexpr std::size_t fewest_matching_ratios = 3;

// Calls `visit` with every readable record of the projects folder, in listing order.
template <class Visit>
ProjectStoreResult<void> walk(const fs::path& projects, Visit&& visit) {
  // Failing to open the folder is the only error returned; records that are skipped later show up
  // at most in the log.
  auto listing = ProjectListing::open(projects);
  if (!listing) return listing.error();
  while (auto project = read_project_record_file(*listing)) visit(std::move(*project));
  return {};
}

// The needle is compared directly with name_key and title_key, so those keys must be lowercased in
// the same way.
std::string search_needle(std::string_view query) { return core::lowercase(core::trim_white_space(query)); }

void newest_first(std::vector<const ProjectRow*>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ProjectRow* a, const ProjectRow* b) { return a->created_at_ms > b->created_at_ms; });
}

// A rounded estimate as a count of milliseconds: NaN and below zero give 0,
// beyond 64 bits the largest count.
std::uint64_t to_milliseconds(double value) {
  const double rounded = std::round(value);
  // NaN fails every ordering test, so it needs a check of its own before the cast.
  if (std::isnan(rounded) || rounded <= 0) return 0;
  // The limit is 2 to the power 64, the first value that no longer fits; casting it or anything
  // larger, infinity included, would be undefined.
  if (rounded >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(rounded);
}

// processing_ms / source_duration_ms of up to 30 summaries in the given order;
// with `strict`, only of those whose `transcribe` option equals `transcribe`.
std::vector<double> collect_speed_ratios(std::span<const detail::ProjectSummary* const> runs, bool transcribe,
                                         bool strict) {
  std::vector<double> ratios;
  for (const auto* run : runs) {
    // The cap counts ratios taken, not runs examined, so a strict pass keeps looking beyond runs
    // that do not match.
    if (ratios.size() >= speed_ratios_taken) break;
    if (strict && run->transcribe != transcribe) continue;
    // Callers must have dropped runs with a zero source duration. A 30000 ms run on a 120000 ms
    // source gives 0.25.
    ratios.push_back(static_cast<double>(run->row.job.processing_ms) /
                     static_cast<double>(run->row.job.source_duration_ms));
  }
  return ratios;
}

}  // namespace

ProjectStoreResult<ProjectListing> ProjectListing::open(const fs::path& projects) {
  std::error_code error;
  fs::directory_iterator entries(projects, error);
  if (error) return ProjectStoreError::io("read the library directory", projects, error);
  return ProjectListing(std::move(entries));
}

// Each call resumes where the last one stopped and returns the next readable record; no value
// means the listing has ended.
std::optional<Project> read_project_record_file(ProjectListing& listing) {
  auto& entries = listing.entries_;
  while (entries != fs::directory_iterator()) {
    // Copied, because the increment below moves the iterator off this entry; the link check comes
    // before it for the same reason.
    const fs::path folder = entries->path();
    const fs::path record = folder / "project.json";
    std::error_code error;
    const bool linked = entries->is_symlink(error);
    // An entry that cannot be read ends the listing here (the iterator becomes the end).
    entries.increment(error);
    // The program makes each project's folder and record itself: a link put in their place is
    // not followed, as loading and saving by id do not follow it.
    const auto kind = fs::symlink_status(record, error).type();
    if (linked || kind == fs::file_type::symlink) {
      core::log_warn(detail::log_target, "skipping a link in the projects folder",
                     {{"path", core::display_path(folder)}});
      continue;
    }
    // A stray file or a folder without a record is passed over without a log line.
    if (kind != fs::file_type::regular) continue;
    // A project is found only under its own id, where every other operation looks for it.
    const std::string name = folder.filename().native();
    const auto id = core::Uuid::parse(name);
    // Comparing the text as well as parsing it admits just the spelling that to_string produces,
    // which is the one paths built from an id would use.
    if (!id || id->to_string() != name) {
      core::log_warn(detail::log_target, "skipping a folder that is not named by a project id",
                     {{"path", core::display_path(folder)}});
      continue;
    }
    auto project = read_project_file(record, *id);
    if (project) return std::move(project).value();
    core::log_warn(detail::log_target, "skipping an unreadable record",
                   {{"error", project.error().display()}, {"path", core::display_path(record)}});
  }
  return std::nullopt;
}

ProjectStoreResult<std::vector<Project>> list_project_folders(const fs::path& projects) {
  std::vector<Project> all;
  if (auto walked = walk(projects, [&](Project project) { all.push_back(std::move(project)); }); !walked)
    return walked.error();
  std::stable_sort(all.begin(), all.end(),
                   [](const Project& a, const Project& b) { return a.created_at_ms > b.created_at_ms; });
  return all;
}

// Counts, filters, sorts and then cuts out one page. An asked page beyond the end is replaced by
// the last one.
ProjectStoreResult<ProjectPage> list_projects_for_page(const fs::path& projects, const records::ProjectQuery& asked) {
  auto summaries = detail::summarize_projects(projects);
  if (!summaries) return summaries.error();
  const std::string needle = search_needle(asked.query);
  ProjectPage page;
  std::vector<const detail::ProjectSummary*> matches;
  for (const auto& summary : *summaries) {
    const JobState state = summary->row.job.state;
    // Counted before any filter, so the tab counts cover the whole library whatever the search
    // text. Using tab_shows here and in the filter keeps the counts and the lists in agreement.
    ++page.counts.all;
    if (records::tab_shows(records::ProjectTab::processing, state)) ++page.counts.processing;
    if (records::tab_shows(records::ProjectTab::completed, state)) ++page.counts.completed;
    if (records::tab_shows(records::ProjectTab::failed, state)) ++page.counts.failed;
    if (!records::tab_shows(asked.tab, state) || (asked.with_clips && summary->row.clips_count == 0)) continue;
    // An empty needle is found at position 0, so a blank query keeps every row.
    if (summary->name_key.find(needle) == std::string::npos) continue;
    matches.push_back(summary.get());
  }

  using Match = const detail::ProjectSummary*;
  const auto by = [&](auto less) { std::stable_sort(matches.begin(), matches.end(), less); };
  switch (asked.sort) {
    case records::ProjectSort::latest:
      by([](Match a, Match b) { return a->row.created_at_ms > b->row.created_at_ms; });
      break;
    case records::ProjectSort::oldest:
      by([](Match a, Match b) { return a->row.created_at_ms < b->row.created_at_ms; });
      break;
    case records::ProjectSort::name:
      by([](Match a, Match b) { return a->name_key < b->name_key; });
      break;
    case records::ProjectSort::clips:
      by([](Match a, Match b) {
        // Projects with equally many clips are ordered newest first.
        if (a->row.clips_count != b->row.clips_count) return a->row.clips_count > b->row.clips_count;
        return a->row.created_at_ms > b->row.created_at_ms;
      });
      break;
  }

  page.total = matches.size();
  const std::uint64_t size = asked.per_page == 0 ? default_page_size : asked.per_page;
  // Rounds up without adding to the total first, so a huge page size cannot overflow: 25 rows at
  // 12 a page give 2 + 1 = 3 pages.
  const std::uint64_t pages = page.total / size + (page.total % size != 0);
  // Asking for page 9 of 3 shows page 2, the last counted from 0; with no pages it stays at 0.
  const std::uint64_t shown = std::min(asked.page, pages == 0 ? 0 : pages - 1);
  const std::uint64_t start = shown * size;  // below total, or 0 when there are no rows
  // The last page may be short: with 25 rows it starts at 24 and holds 1.
  const std::uint64_t count = std::min(size, page.total - start);
  for (std::uint64_t i = start; i < start + count; ++i) page.projects.push_back(matches[i]->row);
  return page;
}

ProjectStoreResult<LibraryDigest> list_projects_for_digest(const fs::path& projects, std::uint64_t recent) {
  auto summaries = detail::summarize_projects(projects);
  if (!summaries) return summaries.error();
  LibraryDigest digest;
  digest.total = summaries->size();
  std::vector<const ProjectRow*> rows;
  std::vector<const ProjectRow*> notices;
  rows.reserve(summaries->size());
  for (const auto& summary : *summaries) {
    const ProjectRow& row = summary->row;
    digest.clips_made += row.clips_count;
    rows.push_back(&row);
    const bool finished = row.job.state == JobState::completed || row.job.state == JobState::failed;
    // The sort below dereferences the finish time, so rows without one must stay out. Cancelled
    // jobs give no notice either.
    if (finished && row.job.finished_at_ms) notices.push_back(&row);
  }
  std::stable_sort(notices.begin(), notices.end(), [](const ProjectRow* a, const ProjectRow* b) {
    return *a->job.finished_at_ms > *b->job.finished_at_ms;
  });
  newest_first(rows);
  const auto take = [](const std::vector<const ProjectRow*>& from, std::size_t most) {
    std::vector<ProjectRow> taken;
    for (std::size_t i = 0; i < std::min(most, from.size()); ++i) taken.push_back(*from[i]);
    return taken;
  };
  digest.notices = take(notices, notices_shown);
  digest.recent = take(rows, recent);
  return digest;
}

ProjectStoreResult<LibrarySearch> search_project_records(const fs::path& projects, std::string_view query) {
  LibrarySearch found;
  const std::string needle = search_needle(query);
  // Unlike the page list, a blank search finds nothing, and it returns before the folder is read.
  if (needle.empty()) return found;
  auto summaries = detail::summarize_projects(projects);
  if (!summaries) return summaries.error();
  std::vector<const ProjectRow*> rows;
  for (const auto& summary : *summaries) {
    if (summary->name_key.find(needle) != std::string::npos) rows.push_back(&summary->row);
    for (const auto& clip : summary->titled_clips) {
      // Ends only this project's clip loop; names of later projects are still checked. Clip hits
      // are therefore the first 12 in summary order, not the newest.
      if (found.clips.size() >= search_clip_hits) break;
      if (clip.title_key.find(needle) != std::string::npos)
        found.clips.push_back({summary->row.id, summary->row.name, clip.rank, clip.title});
    }
  }
  newest_first(rows);
  for (std::size_t i = 0; i < std::min(search_projects_shown, rows.size()); ++i) found.projects.push_back(*rows[i]);
  return found;
}

// Averages the first and third quartiles, so with five or more ratios the size of a single extreme
// one has no effect. For 0.2, 0.4, 0.6 and 1.0 the quartiles are 0.35 and 0.7, and the result is
// 0.525.
std::optional<double> quartile_midpoint(std::vector<double> ratios) {
  if (ratios.empty()) return std::nullopt;
  std::sort(ratios.begin(), ratios.end());
  const auto quartile = [&](double fraction) {
    // Interpolates between neighbours: with four ratios the first quartile sits at 0.25 * 3 =
    // 0.75, three quarters of the way from the first to the second. The empty case has returned
    // above, so the subtraction cannot wrap.
    const double position = fraction * static_cast<double>(ratios.size() - 1);
    const auto lo = static_cast<std::size_t>(std::floor(position));
    const auto hi = static_cast<std::size_t>(std::ceil(position));
    return ratios[lo] + (position - static_cast<double>(lo)) * (ratios[hi] - ratios[lo]);
  };
  const double q1 = quartile(0.25);
  const double q3 = quartile(0.75);
  // Halving first keeps two huge ratios from overflowing their sum.
  const double half_max = std::numeric_limits<double>::max() / 2;
  if (std::abs(q1) > half_max || std::abs(q3) > half_max) return q1 / 2 + q3 / 2;
  return (q1 + q3) / 2;
}

// Scales the project's source duration by the typical speed of earlier completed runs. No value
// means there is nothing to base an estimate on, and a failed scan is reported that way too.
std::optional<std::uint64_t> estimate_expected_run_ms(const fs::path& projects, const Project& project) {
  const std::uint64_t duration = project.job.source_duration_ms;
  if (duration == 0) return std::nullopt;
  auto summaries = detail::summarize_projects(projects);
  if (!summaries) return std::nullopt;
  std::vector<const detail::ProjectSummary*> earlier;
  for (const auto& summary : *summaries) {
    const auto& job = summary->row.job;
    // The project's own earlier run is left out, and the zero checks keep the later division
    // sound.
    if (summary->row.id != project.id && job.state == JobState::completed && job.processing_ms != 0 &&
        job.source_duration_ms != 0)
      earlier.push_back(summary.get());
  }
  // Latest finished first; among equals, newest created first.
  std::stable_sort(earlier.begin(), earlier.end(),
                   [](const detail::ProjectSummary* a, const detail::ProjectSummary* b) {
                     // A run without a finish time counts as 0 and so sorts behind the dated ones.
                     const auto a_finished = a->row.job.finished_at_ms.value_or(0);
                     const auto b_finished = b->row.job.finished_at_ms.value_or(0);
                     if (a_finished != b_finished) return a_finished > b_finished;
                     return a->row.created_at_ms > b->row.created_at_ms;
                   });
  auto ratios = collect_speed_ratios(earlier, project.options.transcribe, true);
  // The second pass replaces the first result instead of adding to it, so no run is counted twice.
  if (ratios.size() < fewest_matching_ratios) ratios = collect_speed_ratios(earlier, project.options.transcribe, false);
  const auto middle = quartile_midpoint(std::move(ratios));
  if (!middle) return std::nullopt;
  // A middle ratio of 0.5 on a 600000 ms source gives 300000 ms.
  return to_milliseconds(*middle * static_cast<double>(duration));
}

// Adds up the entries below the folder, recursing into subfolders. Errors are not reported: a
// folder that cannot be opened counts as 0, and a listing that breaks off keeps the sum so far.
std::uint64_t directory_size(const fs::path& folder) {
  std::uint64_t total = 0;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code entry_error;
    // The status is that of the entry itself, so a link to a folder is not entered and cannot lead
    // the recursion in a circle.
    if (fs::is_directory(it->symlink_status(entry_error))) {
      total += directory_size(it->path());
      continue;
    }
    struct stat status {};
    // For a link, lstat gives the size of the link, not of its target; an entry it cannot read
    // adds nothing.
    if (::lstat(it->path().c_str(), &status) == 0) total += static_cast<std::uint64_t>(status.st_size);
  }
  return total;
}

}  // namespace quesk::repository
