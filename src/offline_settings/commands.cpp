/*
 * Binds command names to the functions that read and change the settings. Each entry pairs its
 * argument and answer types with a handler, and the handler turns checked arguments and the
 * CommandContext into one call. The table keeps no settings itself: file locations are worked out
 * from the context's app_data each time a command runs.
 */
#include "offline_settings/commands.h"

#include "offline_settings/offline_settings.h"

namespace quesk::offline_settings {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;
using Context = CommandContext;

const std::vector<Command<Context>> table = {
    {"offline_settings",
     sync,
     {},
     page_type<Settings>,
     [](Context& c, const Args&) { return answer(offline_settings(c.app_data)); }},
    {"offline_save_settings",
     sync,
     {record_arg<Settings>("settings")},
     page_null,
     [](Context& c, const Args& args) {
       // work_pending is asked at the moment of saving, so the save sees the jobs of now and not
       // those of start-up.
       const SettingsInUse in_use{c.app_data, c.projects, c.work_pending()};
       return answer(offline_save_settings(in_use, args.get<Settings>("settings")));
     }},
    {"download_settings",
     sync,
     {},
     page_type<DownloadSettings>,
     [](Context& c, const Args&) { return answer_record(download_settings(download_settings_paths(c.app_data))); }},
    {"set_cookie_browser",
     sync,
     {{"browser", optional_text}},
     page_type<DownloadSettings>,
     [](Context& c, const Args& args) {
       return answer(set_cookie_browser(download_settings_paths(c.app_data), args.optional_text("browser")));
     }},
    {"set_cookies_file",
     sync,
     {{"path", text}},
     page_type<DownloadSettings>,
     [](Context& c, const Args& args) {
       return answer(set_cookies_file(download_settings_paths(c.app_data), args.text("path")));
     }},
    {"sync_settings",
     sync,
     {},
     page_type<SyncSettings>,
     [](Context& c, const Args&) { return answer_record(c.sync_settings()); }},
};

}  // namespace

// The span points into the table, which lives until the process ends; call this only after static
// initialisation has filled it.
std::span<const command::Command<CommandContext>> commands() { return table; }

}  // namespace quesk::offline_settings
