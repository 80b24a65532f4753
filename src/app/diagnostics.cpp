/*
 * Gathers the report in memory, then writes it as one JSON file. Each struct names its JSON keys
 * in record(), and json::write_pretty turns the whole report into text from these. Gathering does
 * not fail the report: an unknown machine, a missing tool or a library that cannot be listed
 * leaves a default in its place. Errors come from making the folder, converting the report or
 * writing the file.
 */
#include "app/diagnostics.h"

#include <sys/utsname.h>

#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/config.h"
#include "core/files.h"
#include "core/json_record.h"
#include "core/paths.h"
#include "repository/library_scan.h"

namespace quesk::app {

namespace fs = std::filesystem;

namespace {

struct ToolPresence {
  std::string name;
  bool found = false;

  // Built once, on the first call, and shared from then on. The quoted names are the keys in the
  // file, so a member can be renamed without changing the report as long as they stay.
  static const auto& record() {
    static const auto r = json::record<ToolPresence>("ToolPresence", json::field("name", &ToolPresence::name),
                                                     json::field("found", &ToolPresence::found));
    return r;
  }
};

// held counts each listed project whatever its state. The other four are tested by state one by
// one, so they need not add up to it.
struct ProjectCounts {
  std::uint64_t held = 0;
  std::uint64_t finished = 0;
  std::uint64_t failed = 0;
  std::uint64_t running = 0;  // in one of the eight stages of a run
  std::uint64_t queued = 0;

  static const auto& record() {
    using C = ProjectCounts;
    static const auto r = json::record<C>("ProjectCounts",  //
                                          json::field("held", &C::held), json::field("finished", &C::finished),
                                          json::field("failed", &C::failed), json::field("running", &C::running),
                                          json::field("queued", &C::queued));
    return r;
  }
};

// How many projects had their words heard by one recogniser.
struct RecogniserUse {
  std::string name;
  std::uint64_t projects = 0;

  static const auto& record() {
    static const auto r = json::record<RecogniserUse>("RecogniserUse", json::field("name", &RecogniserUse::name),
                                                      json::field("projects", &RecogniserUse::projects));
    return r;
  }
};

struct DiagnosticsReport {
  std::uint64_t at_ms = 0;
  std::string app;
  std::string system;
  std::vector<ToolPresence> tools;
  ProjectCounts projects;
  std::vector<RecogniserUse> recognisers;

  static const auto& record() {
    using D = DiagnosticsReport;
    static const auto r =
        json::record<D>("DiagnosticsReport",  //
                        json::field("at_ms", &D::at_ms), json::field("app", &D::app), json::field("system", &D::system),
                        json::field("tools", &D::tools), json::field("projects", &D::projects),
                        json::field("recognisers", &D::recognisers));
    return r;
  }
};

// "linux x86_64": the system and the processor architecture.
std::string system_text() {
  utsname names{};
  const std::string machine = ::uname(&names) == 0 ? names.machine : "unknown";
  return "linux " + machine;
}

// A path that cannot be examined counts as missing, as does a folder.
ToolPresence presence(std::string name, const fs::path& tool) {
  // With an error_code a failed lookup does not throw. status follows links, so a link to the tool
  // counts by what it points at.
  std::error_code error;
  const auto status = fs::status(tool, error);
  return {std::move(name), !error && fs::exists(status) && !fs::is_directory(status)};
}

// The engine names the recogniser in each clip's explanation; a project counts
// once for every recogniser its clips name.
void count_recognisers(const records::Project& project, std::map<std::string, std::uint64_t>& uses) {
  // The set keeps a project from counting once per clip: clips naming a, a and b add one to a and
  // one to b. The uses of all recognisers together can therefore exceed the number of projects.
  std::set<std::string> named;
  for (const auto& clip : project.clips) {
    if (!clip.explanation || !clip.explanation->is_object()) continue;
    const auto found = clip.explanation->find("recogniser");
    if (found != clip.explanation->end() && found->is_string()) named.insert(found->get<std::string>());
  }
  for (const auto& name : named) ++uses[name];
}

void count_projects(const fs::path& library_root, DiagnosticsReport& report) {
  const auto projects = repository::list_project_folders(library_root);
  if (!projects) return;
  ProjectCounts& counts = report.projects;
  std::map<std::string, std::uint64_t> uses;
  for (const auto& project : *projects) {
    ++counts.held;
    const auto state = project.job.state;
    if (state == records::JobState::completed) ++counts.finished;
    if (state == records::JobState::failed) ++counts.failed;
    if (state == records::JobState::queued) ++counts.queued;
    if (records::is_running(state)) ++counts.running;
    count_recognisers(project, uses);
  }
  // The map is sorted by name, so the recognisers are listed in the same order whatever order the
  // projects came in.
  for (const auto& [name, count] : uses) report.recognisers.push_back({name, count});
}

}  // namespace

Result<fs::path> write_diagnostics_report(const AppPaths& paths, std::uint64_t at_ms) {
  DiagnosticsReport report;
  report.at_ms = at_ms;
  report.app = std::string(app_version);
  report.system = system_text();
  report.tools = {presence("ffmpeg", paths.tools.ffmpeg), presence("ffprobe", paths.tools.ffprobe)};
  count_projects(paths.library_root, report);

  const fs::path folder = paths.app_data / "diagnostics";
  // For at_ms 1700000000000 the file is "diagnostics 1700000000000.json".
  const fs::path file = folder / ("diagnostics " + std::to_string(at_ms) + ".json");
  std::error_code error;
  fs::create_directories(folder, error);
  // create_directories also returns false when the folder is already there, so the error code
  // alone tells a failure.
  if (error) return repository::ProjectStoreError::io("make the folder for the report", folder, error).to_error();
  auto text = json::write_pretty(report);
  if (!text) return Error{text.error()};
  // write_whole answers an error code, so a true value here means that the write failed.
  if (auto written = core::write_whole(file, *text); written) {
    return repository::ProjectStoreError::io("write the report", file, written).to_error();
  }
  return file;
}

}  // namespace quesk::app
