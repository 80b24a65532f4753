/*
 * Answers the page's commands about the application itself, its projects and its safe mode, by
 * registering a handler for each name with the dispatcher. A handler reads its arguments by key,
 * calls the repository, queue or job code, and returns a record, a value, null or an Error whose
 * text the page can show. Project handlers load the record again on each call and keep no copy.
 * Handlers hold references to the state and its paths, so the AppState must outlive the
 * dispatcher.
 */
#include <filesystem>
#include <system_error>

#include "app/commands.h"
#include "app/diagnostics.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/unicode.h"
#include "jobs/job_worker.h"
#include "repository/project_store.h"
#include "repository/project_store_error.h"

namespace quesk::app {

namespace {

// What this edition offers; read once by the page at start.
struct Capabilities {
  std::string edition = "offline";
  bool local_processing = false;
  std::optional<std::uint64_t> max_clips_per_project;
  bool cloud_ai = false;
  bool account_sync = false;
  bool media_uploads = false;
  bool credits = false;
  bool browse_projects = true;

  static const auto& record() {
    using C = Capabilities;
    // Built on first use and shared by later calls. The quoted names are the keys of the answer,
    // so changing one changes what the page receives, while the C++ members can be renamed freely.
    static const auto r = json::record<C>(
        "Capabilities",  //
        json::field("edition", &C::edition), json::field("local_processing", &C::local_processing),
        json::field("max_clips_per_project", &C::max_clips_per_project), json::field("cloud_ai", &C::cloud_ai),
        json::field("account_sync", &C::account_sync), json::field("media_uploads", &C::media_uploads),
        json::field("credits", &C::credits), json::field("browse_projects", &C::browse_projects));
    return r;
  }
};

// The account status of a signed-out user. This edition cannot sign in, so it
// never writes a session for `session` to find.
struct SignedOutStatus {
  std::string host;
  std::optional<json::Value> account;
  std::optional<json::Value> entitlement;
  bool signed_in = false;

  static const auto& record() {
    using S = SignedOutStatus;
    static const auto r =
        json::record<S>("AccountStatus",  //
                        json::field("host", &S::host), json::field("account", &S::account),
                        json::field("entitlement", &S::entitlement), json::field("signed_in", &S::signed_in));
    return r;
  }
};

// True when `path` lies inside `folder`, compared by whole components.
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  // Works on the text of the paths alone: `/a/b/../c` is compared as `/a/c`, links are not
  // followed and nothing needs to exist on disk.
  auto inner = path.lexically_normal();
  auto outer = folder.lexically_normal();
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    // With a folder `/s/12`, the path `/s/123/v.mp4` fails here at the last component, though a
    // comparison of plain text prefixes would let it through. The folder itself passes, because
    // the loop ends once its components run out.
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

constexpr const char* finish_work_text = "Finish or cancel active work before restarting QueskCut.";

}  // namespace

void register_application_commands(Dispatcher& dispatcher, AppState& state, RequestRestart request_restart) {
  const auto& paths = state.paths();

  dispatcher.handle("session", [](const Args&) { return answer_record(SignedOutStatus{}); });

  dispatcher.handle("job_queue", [&state](const Args&) { return answer_record(state.queue().queue_status()); });

  dispatcher.handle("get_project", [&paths](const Args& args) -> Answer {
    auto project = repository::load_project(paths.library_root, args.uuid("id"));
    if (!project) return Error{project.error().display()};
    return answer_record(*project);
  });

  dispatcher.handle("cancel_job", [&state](const Args& args) -> Answer {
    if (auto cancelled = jobs::cancel_job(state.jobs(), args.uuid("id")); !cancelled) return Error{cancelled.error()};
    return answer_null();
  });

  // The refusals come before the first deletion, so a refused call changes nothing. The files go
  // first and the record after them: when the removal fails, the handler returns early and the
  // project is not marked as removed.
  dispatcher.handle("remove_downloaded_source", [&paths](const Args& args) -> Answer {
    const core::Uuid id = args.uuid("id");
    auto project = repository::load_project(paths.library_root, id);
    if (!project) return Error{project.error().display()};
    const auto download_folder = paths.tools.sources_dir / id.to_string();
    if (!project->source_url) return Error{"That recording is your own file. QueskCut will not delete it."};
    if (!records::is_end_state(project->job.state)) return Error{"That project is still running."};
    // The recorded path is only checked, never deleted: what goes is the folder built from the
    // project's id. An empty path has nothing to check and passes.
    if (!project->source_path.empty() && !lies_inside(project->source_path, download_folder)) {
      return Error{"That file is not one QueskCut downloaded."};
    }
    std::error_code error;
    // A folder that is already gone is no error, so a repeated call succeeds and just records a
    // newer time.
    if (std::filesystem::is_directory(download_folder, error)) {
      std::filesystem::remove_all(download_folder, error);
      if (error) return Error{error.message()};
    }
    project->source_removed_at_ms = core::now_ms();
    project->poster_path.reset();
    if (auto saved = repository::save_project_record(paths.library_root, *project); !saved) {
      return Error{saved.error().display()};
    }
    return answer_record(*project);
  });

  // The opening mark: present while a project is being opened, so that the
  // next start can offer a careful way back in when opening crashed.
  const auto mark = paths.app_data / "opening.lock";
  // The path is captured by value because the handler outlives this function's local `mark`.
  dispatcher.handle("opening_project", [mark](const Args& args) {
    std::error_code ignored;
    std::filesystem::create_directories(mark.parent_path(), ignored);
    // A failed write is logged and the page still gets its normal answer, so a missing mark never
    // stops a project from opening.
    if (auto written = core::write_file_atomically(mark, args.uuid("id").to_string()); !written) {
      core::log_warn("quesk_desktop::opening", "the opening mark could not be written", {{"error", written.error()}});
    }
    return answer_null();
  });
  dispatcher.handle("project_opened", [mark](const Args&) {
    std::error_code ignored;
    std::filesystem::remove(mark, ignored);
    return answer_null();
  });
  dispatcher.handle("trouble_opening", [mark](const Args&) {
    const auto text = core::read_file(mark);
    // A mark that can't be read, or whose text valid_text would change, counts as no mark.
    if (!text || core::valid_text(*text) != *text) return answer_null();
    // The trim lets a mark with a trailing line break still parse. Text that is no UUID gives
    // null, so the page receives either a well-formed id or nothing.
    const auto id = core::Uuid::parse(core::trim_white_space(*text));
    return id ? answer_value(json::Value(id->to_string())) : answer_null();
  });

  dispatcher.handle("set_safe_mode", [&state](const Args& args) {
    const bool on = args.boolean("on");
    state.queue().set_safe_mode(on);
    // The flag changes before the wake, so that the worker finds safe mode already off when it
    // looks.
    if (!on) state.queue().wake_worker();
    core::emit_text(state.events(), "safe-mode:changed", on ? "true" : "false");
    return answer_value(json::Value(state.queue().safe_mode()));
  });
  dispatcher.handle("safe_mode",
                    [&state](const Args&) { return answer_value(json::Value(state.queue().safe_mode())); });

  dispatcher.handle("desktop_capabilities", [](const Args&) { return answer_record(Capabilities{}); });

  // Never while work runs. Once asked for, the update mark stays set until the
  // process ends, so that nothing new starts during the restart.
  dispatcher.handle("restart_after_update", [&state, request_restart](const Args&) -> Answer {
    // The mark is taken before the queue is asked. The other way round, a job could start between
    // the two checks and be cut off by the restart.
    auto update_mark = state.jobs().gate->refuse_update_while_busy();
    if (!update_mark || state.queue().running()) return Error{finish_work_text};
    // Ownership of the mark moves to request_restart, which lets it outlive this handler.
    if (auto requested = request_restart(std::move(*update_mark)); !requested) return Error{requested.error()};
    return answer_null();
  });

  dispatcher.handle("diagnostic_bundle", [&paths](const Args&) -> Answer {
    auto file = write_diagnostics_report(paths, core::now_ms());
    if (!file) return Error{file.error()};
    // The page gets the path of the report, not its contents.
    return answer_value(json::Value(repository::display_path(*file)));
  });
}

}  // namespace quesk::app
