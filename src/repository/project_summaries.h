#pragma once
// What the library's lists read of each record, kept in memory per projects
// folder. A summary is trusted while its project.json keeps the device, inode,
// size and modification time it had when the summary was made, so a listing
// reads only the records that changed since the last one, whoever changed them.
// A record written less than two seconds before it was read is read again on
// the next listing. The folder's own entries are read again only when its
// time stamp moved (a project folder added, removed or renamed), or when it
// was that young. Not offered to other modules.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "records/payloads.h"
#include "records/project.h"
#include "repository/project_store_error.h"

namespace quesk::repository::detail {

struct TitledClip {
  std::uint64_t rank = 0;
  std::string title;
  std::string title_key;  // in lower case
};

struct ProjectSummary {
  records::ProjectRow row;
  std::string name_key;  // the name in lower case, what searches and name sorts compare
  bool transcribe = false;
  std::vector<TitledClip> titled_clips;
};

using Summaries = std::vector<std::shared_ptr<const ProjectSummary>>;

// The summary of every readable record of the projects folder, in listing
// order, as load_project would read each one. Unreadable records, copies of
// another project and folders not named by an id are logged and left out;
// only a projects folder that cannot be listed fails.
ProjectStoreResult<Summaries> summarize_projects(const std::filesystem::path& projects);

}  // namespace quesk::repository::detail
