#pragma once
// The library scan. Lists read a summary of each record, read again only when
// its project.json changed since the last listing (see project_summaries.h);
// list_project_folders reads every record whole. A project is listed only from
// the folder named by its id; unreadable records, copies of another project
// and folders not named by an id are logged and left out. Only a projects
// folder that cannot be listed fails a scan.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.h"
#include "core/uuid.h"
#include "records/payloads.h"
#include "records/project.h"
#include "records/project_query.h"
#include "repository/project_store_error.h"

namespace quesk::repository {

// Counts over every readable record, whatever the page shows.
struct ProjectCounts {
  std::uint64_t all = 0;
  std::uint64_t processing = 0;
  std::uint64_t completed = 0;
  std::uint64_t failed = 0;  // failed or cancelled

  friend bool operator==(const ProjectCounts&, const ProjectCounts&) = default;

  static const auto& record() {
    using C = ProjectCounts;
    static const auto r = json::record<C>("ProjectCounts",  //
                                          json::field("all", &C::all), json::field("processing", &C::processing),
                                          json::field("completed", &C::completed), json::field("failed", &C::failed));
    return r;
  }
};

struct ProjectPage {
  std::vector<records::ProjectRow> projects;
  std::uint64_t total = 0;  // rows that matched, before paging
  ProjectCounts counts;

  static const auto& record() {
    using P = ProjectPage;
    static const auto r = json::record<P>("ProjectPage",  //
                                          json::field("projects", &P::projects), json::field("total", &P::total),
                                          json::field("counts", &P::counts));
    return r;
  }
};

struct LibraryDigest {
  std::vector<records::ProjectRow> recent;
  std::vector<records::ProjectRow> notices;  // finished runs, latest first
  std::uint64_t total = 0;
  std::uint64_t clips_made = 0;

  static const auto& record() {
    using D = LibraryDigest;
    static const auto r = json::record<D>("LibraryDigest",  //
                                          json::field("recent", &D::recent), json::field("notices", &D::notices),
                                          json::field("total", &D::total), json::field("clips_made", &D::clips_made));
    return r;
  }
};

struct ClipHit {
  core::Uuid project_id;
  std::string project_name;
  std::uint64_t rank = 0;
  std::optional<std::string> title;

  friend bool operator==(const ClipHit&, const ClipHit&) = default;

  static const auto& record() {
    using H = ClipHit;
    static const auto r =
        json::record<H>("ClipHit",  //
                        json::field("project_id", &H::project_id), json::field("project_name", &H::project_name),
                        json::field<json::UsizeCodec>("rank", &H::rank), json::field("title", &H::title));
    return r;
  }
};

struct LibrarySearch {
  std::vector<records::ProjectRow> projects;
  std::vector<ClipHit> clips;

  static const auto& record() {
    using S = LibrarySearch;
    static const auto r = json::record<S>("LibrarySearch",  //
                                          json::field("projects", &S::projects), json::field("clips", &S::clips));
    return r;
  }
};

// An open listing of the projects folder, handing out one readable record at a time.
class ProjectListing {
 public:
  // Fails with Io "read the library directory" when the folder cannot be listed.
  static ProjectStoreResult<ProjectListing> open(const std::filesystem::path& projects);

 private:
  explicit ProjectListing(std::filesystem::directory_iterator entries) : entries_(std::move(entries)) {}
  friend std::optional<records::Project> read_project_record_file(ProjectListing& listing);

  std::filesystem::directory_iterator entries_;
};

// The next readable record of the listing (read with the kept-copy fallback),
// or none when the listing is exhausted.
std::optional<records::Project> read_project_record_file(ProjectListing& listing);

// Every readable record, newest created_at_ms first.
ProjectStoreResult<std::vector<records::Project>> list_project_folders(const std::filesystem::path& projects);

// One page of the project list with its counts; `page` counts from 0 and stops at the last page.
ProjectStoreResult<ProjectPage> list_projects_for_page(const std::filesystem::path& projects,
                                                       const records::ProjectQuery& asked);

// The home screen's digest with `recent` of the newest projects.
ProjectStoreResult<LibraryDigest> list_projects_for_digest(const std::filesystem::path& projects, std::uint64_t recent);

// Projects whose name and clips whose title hold the query; an empty query
// answers at once, without reading the folder.
ProjectStoreResult<LibrarySearch> search_project_records(const std::filesystem::path& projects, std::string_view query);

// The middle of the quartiles of the ratios; none for no ratio.
std::optional<double> quartile_midpoint(std::vector<double> ratios);

// How long a run of `project` should take, learned from the other projects'
// completed runs; none without a source duration or any earlier run.
std::optional<std::uint64_t> estimate_expected_run_ms(const std::filesystem::path& projects,
                                                      const records::Project& project);

// Bytes under a folder, links counted by their own size and not followed; never fails.
std::uint64_t directory_size(const std::filesystem::path& folder);

}  // namespace quesk::repository
