#pragma once
// What the project list shows and in which order.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json_record.h"
#include "core/result.h"
#include "records/job_state.h"

namespace quesk::records {

// The status filter of the list; the same names key its per-tab counts.
enum class ProjectTab { all, processing, completed, failed };

constexpr std::array<std::string_view, 4> enum_names(ProjectTab) {
  return {"all", "processing", "completed", "failed"};
}
constexpr std::string_view enum_type_name(ProjectTab) { return "ProjectTab"; }

// Whether a project whose job stands in `state` is listed under `tab`.
bool tab_shows(ProjectTab tab, JobState state);

enum class ProjectSort { latest, oldest, name, clips };

constexpr std::array<std::string_view, 4> enum_names(ProjectSort) { return {"latest", "oldest", "name", "clips"}; }
constexpr std::string_view enum_type_name(ProjectSort) { return "ProjectSort"; }

struct ProjectQuery {
  ProjectTab tab = ProjectTab::all;
  std::string query;
  ProjectSort sort = ProjectSort::latest;
  std::uint64_t page = 0;      // from 0
  std::uint64_t per_page = 0;  // 0 leaves the page size to the list
  bool with_clips = false;

  friend bool operator==(const ProjectQuery&, const ProjectQuery&) = default;

  static const auto& record() {
    using Q = ProjectQuery;
    static const auto r = json::record<Q>("ProjectQuery",  //
                                          json::field("tab", &Q::tab).or_value(ProjectTab::all),
                                          json::field("query", &Q::query).or_default(),
                                          json::field("sort", &Q::sort).or_value(ProjectSort::latest),
                                          json::field<json::UsizeCodec>("page", &Q::page).or_value(0),
                                          json::field<json::UsizeCodec>("per_page", &Q::per_page).or_value(0),
                                          json::field("with_clips", &Q::with_clips).or_value(false));
    return r;
  }
};

Result<ProjectTab> read_project_status_filter(const json::Value& value);
Result<ProjectSort> read_project_sort(const json::Value& value);

}  // namespace quesk::records
