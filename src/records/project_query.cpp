/*
 * Decides which job states each list tab covers, and reads the tab and sort choices from JSON
 * values.
 */
#include "records/project_query.h"

namespace quesk::records {

bool tab_shows(ProjectTab tab, JobState state) {
  switch (tab) {
    case ProjectTab::all:
      return true;
    case ProjectTab::processing:
      return !is_end_state(state);
    case ProjectTab::completed:
      return state == JobState::completed;
    case ProjectTab::failed:
      // Cancelled has no tab of its own, so it is listed with the failed jobs.
      return state == JobState::failed || state == JobState::cancelled;
  }
  return false;
}

Result<ProjectTab> read_project_status_filter(const json::Value& value) {
  return json::read_from_value<ProjectTab>(value);
}

Result<ProjectSort> read_project_sort(const json::Value& value) { return json::read_from_value<ProjectSort>(value); }

}  // namespace quesk::records
