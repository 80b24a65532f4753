/*
 * Turns a request for one clip or a whole project into a single engine run that writes into a
 * folder of its own. export_clips checks the settings, takes the gate's guard, loads the project,
 * gathers the clip documents and makes the folder, then hands an ExportRequest to run_export,
 * which builds the command line and reads the engine's JSON answer. Engine events go through an
 * ExportTally to become the fraction the page is told. An ExportMark spans the run, so that an
 * export cut off by the program closing can be reported later.
 */
#include "editing/export.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "core/clock.h"
#include "core/files.h"
#include "core/paths.h"
#include "editing/edits.h"
#include "editing/render.h"
#include "editing/stopped_exports.h"
#include "offline_settings/offline_settings.h"
#include "records/engine_command_line.h"
#include "repository/project_store.h"

namespace quesk::editing {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view no_documents_text = "This project has no clip documents to encode. Run it before exporting.";

// The shortest text that reads back as the same 32-bit float: 30 gives "30", 29.97 gives "29.97".
std::string float_text(float value) {
  // The longest fixed form of a float fits: the largest has 39 digits and the smallest need fewer
  // than 50 characters. So to_chars cannot run out of room here, and its error code is not looked
  // at.
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
  return {text, end};
}

// A folder of its own, even for two exports started in the same millisecond.
Result<fs::path> make_export_folder(const fs::path& parent, const std::string& name) {
  std::error_code error;
  fs::create_directories(parent, error);
  // mkdir both tests and claims the name in one step, so two exports cannot end up with the same
  // folder. If "1700000000000" is taken, the next tries are "1700000000000-2" and
  // "1700000000000-3". Any error but EEXIST ends the loop.
  for (int n = 1;; ++n) {
    const fs::path folder = parent / (n == 1 ? name : name + "-" + std::to_string(n));
    if (!error && ::mkdir(folder.c_str(), 0777) == 0) return folder;
    if (!error && errno == EEXIST) continue;
    if (!error) error = {errno, std::generic_category()};
    if (auto sentence = core::writing_failure_sentence(parent, error)) return Error{std::move(*sentence)};
    return Error{"Could not make the export folder " + core::display_path(folder) + ": " + error.message() + "."};
  }
}

}  // namespace

// An absent setting adds no argument, which leaves that choice to the engine; the watermark is the
// exception.
std::vector<std::string> export_engine_args(const ExportSettings& s) {
  std::vector<std::string> args;
  const auto add = [&](std::string_view key, const std::optional<std::string>& value) {
    if (value) engine::push_arg_value(args, key, *value);
  };
  const auto number = [](const auto& value) -> std::optional<std::string> {
    return value ? std::optional(std::to_string(*value)) : std::nullopt;
  };
  add("container", s.container);
  add("video-codec", s.video_codec);
  if (s.video_bitrate) {
    add("video-bitrate", number(s.video_bitrate));
  } else if (s.quality) {
    add("quality", std::to_string(static_cast<unsigned>(*s.quality)));
  }
  add("height", number(s.height));
  if (s.frame_rate) add("frame-rate", float_text(*s.frame_rate));
  add("audio-bitrate", s.audio_bitrate);
  add("range-start-ms", number(s.range_start_ms));
  add("range-end-ms", number(s.range_end_ms));
  // Each flag treats an absent value in its own way: audio is copied only on an explicit true,
  // captions go only on an explicit false, and the watermark stays only on an explicit true.
  if (s.copy_audio == true) args.emplace_back("--copy-audio");
  if (s.captions == false) args.emplace_back("--no-captions");
  if (s.watermark != true) args.emplace_back("--no-watermark");
  return args;
}

// done_ counts the clips behind us and clip_open_ is 1 while one is being encoded. No event
// handled here says that an encode ended, so the next clip's event closes the open one. With 4
// clips: Exporting gives 0, progress of 0.5 gives 0.125, a second Exporting gives 0.25, and a
// ReusedExport then closes that clip and counts itself, giving 0.75.
std::optional<double> ExportTally::take(const engine::EngineEvent& event) {
  using Kind = engine::EngineEvent::Kind;
  double share = 0;
  switch (event.kind) {
    case Kind::Exporting:
      done_ += clip_open_;
      clip_open_ = 1;
      break;
    case Kind::RenderProgress:
      // Progress opens a clip even if no Exporting came before it, so that the next clip's event
      // still counts it.
      clip_open_ = 1;
      share = std::clamp(event.fraction, 0.0, 1.0);
      break;
    case Kind::ReusedExport:
      done_ += clip_open_ + 1;
      clip_open_ = 0;
      break;
    default:
      return std::nullopt;
  }
  // A total of 0 is divided as 1, and more clip events than documents cannot push the share past
  // 1.
  return std::min(1.0, (static_cast<double>(done_) + share) / static_cast<double>(std::max<std::size_t>(total_, 1)));
}

Result<Exported> run_export(const jobs::JobContext& jobs, const ExportRequest& request) {
  // One --spec per document: a list joined by commas would split a folder named with one.
  std::vector<std::string> args{"export", "--work-dir", core::display_path(request.work_folder), "--into",
                                core::display_path(request.destination)};
  for (const auto& spec : request.specs) engine::push_arg_value(args, "spec", core::display_path(spec));
  args.insert(args.end(), {"--format", "json"});
  const auto settings = export_engine_args(request.settings);
  args.insert(args.end(), settings.begin(), settings.end());
  args.emplace_back("--log-json");

  ExportTally tally(request.specs.size());
  const auto on_event = [&](const engine::EngineEvent& event) {
    const auto fraction = tally.take(event);
    if (!fraction) return;
    if (request.rank) {
      core::emit(jobs.emit, render_progress, {*fraction, request.project, *request.rank});
    } else {
      core::emit(jobs.emit, export_progress, {*fraction, request.project});
    }
  };
  // Held by the queue while it runs, so that the program closing stops it as it stops a job.
  jobs::QueueStop stop(jobs.queue, core::Uuid::generate_v4());
  auto end = engine::EngineRun(jobs.paths.engine, args).run(on_event, &stop);
  // Three failures are told apart: the run gave no end at all, the engine ended without success,
  // or its output was not the expected JSON.
  if (!end) return Error{end.error()};
  if (!end->succeeded()) return Error{end->failure()};
  auto exported = json::read_from_bytes<Exported>(end->output);
  if (!exported) return Error{"the engine answered oddly: " + exported.error()};
  return std::move(*exported);
}

Result<Exported> export_clips(jobs::JobContext& jobs, const fs::path& app_data, const core::Uuid& id,
                              const ExportSettings& settings, std::optional<std::uint64_t> rank) {
  // Before anything starts: an encoder asked for a picture this large takes all the memory there is.
  if (settings.height && *settings.height > records::longest_export_side) {
    return Error{records::export_height_refusal(std::to_string(*settings.height))};
  }
  // The guard lives until this function returns, so it covers the whole engine run and not just
  // the checks.
  auto guard = jobs.gate->refuse_while_updating();
  if (!guard) return Error{guard.error()};
  const auto& projects = jobs.paths.library_root;
  auto project = repository::load_project(projects, id);
  if (!project) return Error{project.error().display()};
  ExportRequest request{id, rank, project->job.working_directory, {}, {}, settings};
  if (rank) {
    auto spec = repository::find_idle_project_clip(projects, id, *rank, jobs.paths.engine.tools.jobs_dir);
    if (!spec) return Error{spec.error()};
    request.specs.push_back(*spec);
  } else {
    request.specs = own_clip_documents(*project, jobs.paths.engine.tools.jobs_dir);
    if (request.specs.empty()) return Error{std::string(no_documents_text)};
  }
  auto layout = offline_settings::load_settings(app_data);
  if (!layout) return Error{layout.error()};
  // Made only after every check above has passed, so a refused export leaves no empty folder
  // behind.
  auto folder = make_export_folder(layout->exports / id.to_string(), std::to_string(core::now_ms()));
  if (!folder) return Error{folder.error()};
  request.destination = *folder;
  // The mark names the folder, so it comes after it, and it must be written before the engine
  // starts to cover the whole run.
  ExportMark mark(app_data, {id, project->name, core::display_path(*folder), core::now_ms(), 0});
  auto exported = run_export(jobs, request);
  // One stopped by the program closing is told of at the next start.
  if (exported || !jobs.queue.closing()) mark.ended();
  if (!exported) {
    std::error_code error;
    // Only an empty folder is removed: files already written before the failure stay for the user.
    if (fs::is_empty(*folder, error) && !error) fs::remove(*folder, error);
  }
  return exported;
}

}  // namespace quesk::editing
