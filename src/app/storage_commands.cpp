/*
 * Connects named commands to the functions that keep settings, recovery points, corrections and
 * downloader options on disk. Each handler reads its arguments, calls one storage function and
 * turns the result into an answer. Most need nothing but paths; saving settings also looks at the
 * job queue, and restoring a project also sends an event.
 */
#include "app/commands.h"
#include "offline_settings/offline_settings.h"
#include "repository/recovery.h"
#include "repository/vocabulary.h"

namespace quesk::app {

// Handlers run long after this function returns. They hold references into the state, which must
// therefore outlive the dispatcher's use of them.
void register_storage_commands(Dispatcher& dispatcher, AppState& state) {
  const auto& paths = state.paths();
  // A local value, so the handlers below capture it by copy; a reference would dangle once
  // registration ends.
  const auto download_paths = offline_settings::download_settings_paths(paths.app_data);

  dispatcher.handle("offline_settings",
                    [&paths](const Args&) { return answer(offline_settings::offline_settings(paths.app_data)); });
  dispatcher.handle("offline_save_settings", [&state, &paths](const Args& args) -> Answer {
    // The last member is true while a job runs or waits: one waiting job is enough, even with
    // nothing running.
    const offline_settings::SettingsInUse in_use{
        paths.app_data, paths.library_root, state.queue().running().has_value() || !state.queue().waiting().empty()};
    return answer(offline_settings::offline_save_settings(in_use, args.get<offline_settings::Settings>("settings")));
  });

  dispatcher.handle("recovery_points", [&paths](const Args& args) {
    return answer(repository::recovery_points(paths.library_root, args.uuid("id")));
  });
  dispatcher.handle("restore_recovery_point", [&paths, &state](const Args& args) -> Answer {
    auto project = repository::restore_recovery_point(paths.library_root, args.uuid("id"), args.integer("atMs"));
    if (!project) return Error{project.error()};
    // Sent only after a successful restore, so listeners receive the restored record as well as
    // the caller.
    core::emit_record(state.events(), "project:changed", *project);
    return answer_record(*project);
  });
  dispatcher.handle("save_recovery_copy", [&paths](const Args& args) -> Answer {
    auto copy = repository::save_recovery_copy(paths.library_root, paths.app_data, args.uuid("id"));
    // The error is passed on first because answer_record needs the record itself, not a result
    // that may be empty.
    if (!copy) return Error{copy.error()};
    return answer_record(*copy);
  });

  dispatcher.handle("list_vocabulary",
                    [&paths](const Args&) { return answer(repository::list_vocabulary(paths.app_data)); });
  dispatcher.handle("remember_correction", [&paths](const Args& args) {
    return answer(repository::remember_correction(paths.app_data, args.text("heard"), args.text("meant")));
  });
  dispatcher.handle("forget_correction", [&paths](const Args& args) {
    return answer(repository::forget_correction(paths.app_data, args.text("id")));
  });

  dispatcher.handle("download_settings", [download_paths](const Args&) {
    return answer_record(offline_settings::download_settings(download_paths));
  });
  dispatcher.handle("set_cookie_browser", [download_paths](const Args& args) {
    // The browser is optional, so a call without one is passed on as no choice instead of being
    // rejected here.
    return answer(offline_settings::set_cookie_browser(download_paths, args.optional_text("browser")));
  });
  // This edition never signs in or syncs: no session host, no sync pass to report.
  dispatcher.handle("sync_settings", [](const Args&) {
    return answer_record(offline_settings::sync_settings(std::nullopt, std::nullopt, std::nullopt));
  });
  dispatcher.handle("set_cookies_file", [download_paths](const Args& args) {
    return answer(offline_settings::set_cookies_file(download_paths, args.text("path")));
  });
}

}  // namespace quesk::app
