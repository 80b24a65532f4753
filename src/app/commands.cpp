/*
 * Wires every module's commands to the running application and joins them into one surface.
 * command_contexts first builds what the handlers run over; command_surface then pairs the command
 * lists with those contexts, and the dispatcher looks names up in the result. The contexts keep
 * references to the AppState and the surface is given pointers into the contexts, so the state
 * must outlive the contexts, and the contexts the surface.
 */
#include "app/commands.h"

#include "app/config.h"
#include "app/diagnostics.h"
#include "auth/commands.h"
#include "core/clock.h"
#include "core/paths.h"
#include "editing/commands.h"
#include "following/commands.h"
#include "footage/commands.h"
#include "jobs/events.h"
#include "library/commands.h"
#include "library/store.h"
#include "offline_setup/commands.h"

namespace quesk::app {

namespace {

using namespace command;
using enum RunMode;
using Context = CommandContext;

constexpr const char* finish_work_text = "Finish or cancel active work before restarting QueskCut.";

// The handlers capture nothing and get their context as an argument, so the table needs no
// AppState to exist and also serves a surface that is only declared.
const std::vector<Command<Context>> table = {
    // Never while work runs. Once asked for, the update mark stays set until
    // the process ends, so that nothing new starts during the restart.
    {"restart_after_update",
     sync,
     {},
     page_null,
     [](Context& c, const Args&) -> Answer {
       // The mark is taken before the queue is looked at, so the queue check runs with the mark
       // already held. A refusal on the next line destroys the guard on return.
       auto update_mark = c.state.jobs().gate->refuse_update_while_busy();
       if (!update_mark || !offline_updates::require_idle_for_update(c.state.queue())) return Error{finish_work_text};
       // The mark moves into the request, which owns it from here even when it fails. In the
       // running program the request only posts the ending to the main executor, so the null
       // answer below is given first.
       if (auto requested = c.request_restart(std::move(*update_mark)); !requested) return Error{requested.error()};
       return answer_null();
     }},
    {"diagnostic_bundle",
     sync,
     {},
     page_type<std::string>,
     [](Context& c, const Args&) -> Answer {
       auto file = write_diagnostics_report(c.state.paths(), core::now_ms());
       if (!file) return Error{file.error()};
       return answer_value(json::Value(core::display_path(*file)));
     }},
};

// A static, because the editing context is handed a reference that must stay valid after this
// call.
shell::Dialogs& windowless_dialogs() {
  static shell::PreparedDialogs none{std::nullopt};
  return none;
}

template <class Context>
Context* in(CommandContexts* contexts, Context CommandContexts::*member) {
  // Null contexts give a typed null pointer. Otherwise the address lies inside the caller's struct
  // and lasts only as long as that does.
  return contexts ? &(contexts->*member) : nullptr;
}

// What `sync_settings` answers: the session's host read afresh, then the last pass, one lock at a time.
offline_settings::SyncSettings sync_settings_now(AppState& state) {
  // A session that cannot be read passes on no host instead of failing the command.
  const auto session = auth::read_session_file(state.paths().session_file);
  return offline_settings::sync_settings(session ? std::optional(session->credentials.host) : std::nullopt,
                                         state.sync().last_synced_at_ms.get(), state.account().sync_error.get());
}

}  // namespace

auth::Edition configured_edition() { return {account_sync, std::string(account_service)}; }

CommandContexts command_contexts(AppState& state, RequestRestart request_restart, ShellFacilities shell,
                                 offline_updates::UpdateSettings updates, auth::Edition edition) {
  const AppPaths& paths = state.paths();
  // Version and folder are set here whatever the caller passed in, including settings brought by a
  // test.
  updates.version = app_version;
  updates.updates_dir = paths.app_data / "updates";
  // The grant is copied into three contexts, but reveal and playback_problem are each moved out of
  // shell once, so nothing further down may read them from it again.
  return {
      .app = {state, std::move(request_restart)},
      .account = {paths.session_file, state.account(), [&state] { state.queue().wake_worker(); }, edition},
      .sync = {paths.session_file, state.account(), state.sync(), paths.library_root, state.events(), edition},
      .shell = {paths.app_data / "opening.lock", std::move(shell.playback_problem)},
      .repository = {paths.library_root, paths.app_data, state.events()},
      .settings = {paths.app_data, paths.library_root,
                   [&state] { return state.queue().running().has_value() || !state.queue().waiting().empty(); },
                   [&state] { return sync_settings_now(state); }},
      .jobs = {state.jobs(), shell.grant},
      .source = {state.jobs(), shell.grant, std::move(shell.reveal)},
      .editing = {state.jobs(), shell.grant, paths.app_data, shell.dialogs ? *shell.dialogs : windowless_dialogs()},
      .following = {state.jobs(), state.follow_jobs(), paths.shipped_tracker},
      .setup = {.jobs = state.jobs(), .updates = std::move(updates)},
      .library = {paths.app_data, library::previews_folder(paths.tools.media_dir)},
      .templates = {paths.app_data, paths.tools.brand_dir, {paths.engine_program, paths.tools}},
  };
}

command::Surface command_surface(CommandContexts* contexts) {
  command::Surface surface;
  surface.add(auth::commands(), in(contexts, &CommandContexts::account));
  surface.add(sync::commands(), in(contexts, &CommandContexts::sync));
  surface.add(jobs::commands(), in(contexts, &CommandContexts::jobs));
  surface.add(shell::commands(), in(contexts, &CommandContexts::shell));
  surface.add(std::span<const Command<Context>>(table), in(contexts, &CommandContexts::app));
  surface.add(repository::commands(), in(contexts, &CommandContexts::repository));
  surface.add(offline_settings::commands(), in(contexts, &CommandContexts::settings));
  surface.add(source::commands(), in(contexts, &CommandContexts::source));
  surface.add(editing::commands(), in(contexts, &CommandContexts::editing));
  surface.add(following::commands(), in(contexts, &CommandContexts::following));
  surface.add(library::commands(), in(contexts, &CommandContexts::library));
  surface.add(footage::commands());
  surface.add(templates::commands(), in(contexts, &CommandContexts::templates));
  surface.add(offline_setup::commands(), in(contexts, &CommandContexts::setup));
  return surface;
}

std::vector<command::EventDeclaration> page_events() {
  std::vector<command::EventDeclaration> events;
  // A module left out of this list has no entry in the page's PageEvents. The order here is the
  // order there.
  for (const auto& list : {jobs::events(), repository::events(), editing::events(), following::events(),
                           offline_setup::events(), sync::events()})
    events.insert(events.end(), list.begin(), list.end());
  return events;
}

}  // namespace quesk::app
