/*
 * Lists the commands the page may call, with the run mode and arguments of each, and finds an
 * entry by its name. build_table writes the rows, command_table builds them once and keeps them
 * until the process ends, and find_command searches them through an index grouped by name length.
 * The rows are constant once built, so the spans and pointers handed out stay valid and callers
 * don't own them. An argument may carry a checker, which returns an empty text when the value fits
 * and the error text when it doesn't.
 */
#include "app/command_table.h"

#include <array>
#include <vector>

#include "core/json_record.h"
#include "core/uuid.h"
#include "offline_settings/offline_settings.h"
#include "records/job_options.h"
#include "records/payloads.h"
#include "records/project_query.h"

namespace quesk::app {

namespace {

template <class T>
std::string check_record(const json::Value& value) {
  // The value is read only to learn whether it fits T, and the result is dropped. A handler that
  // wants the record reads it again from its Args, so T here should be the type that the handler
  // reads; otherwise a value could pass this check and still fail there.
  auto read = json::read_from_value<T>(value);
  return read.ok() ? std::string() : read.error();
}

std::string check_job_options(const json::Value& value) {
  // Keeps the same contract as check_record but goes through the options' own reader, so that
  // options are accepted or refused by that reader and not by plain record reading.
  auto read = records::job_options_from_value(value);
  return read.ok() ? std::string() : read.error();
}

using enum ArgKind;
using enum RunMode;

// Shared by the commands that name a project by UUID, so that key and kind agree among them. Where
// an id is plain text, as in delete_media_folder, the row spells out its own entry. The kind must
// match the getter in the handler: this one is read with args.uuid("id").
const ArgSpec id{"id", uuid};
// Bare words such as `integer` and `sync` are enumerators here, brought in by the `using enum`
// lines above.
const ArgSpec rank{"rank", integer};
// Shared by the commands that create a project and by quote_run, so that the same options are
// judged alike when a run is quoted and when it is started.
const ArgSpec options{"options", optional_record, check_job_options};

// Each row holds a name, a run mode and the arguments. Arguments are checked in the order written,
// so the first bad one decides the error: a render_clip call with both a bad id and a bad rank is
// refused for the id. The keys are matched as text, so a key renamed here must be renamed in the
// handler and in the page too. A record without a checker, such as the sound of fetch_sound, has
// no check on its members in this table.
std::vector<CommandSpec> build_table() {
  // A new command needs a row here and a handler registered under the same name. Its name must
  // also fit the two length limits below.
  return {
      // The application shell.
      {"session", inline_call, {}},
      {"job_queue", inline_call, {}},
      {"cancel_job", inline_call, {id}},
      {"get_project", inline_call, {id}},
      {"remove_downloaded_source", inline_call, {id}},
      {"opening_project", sync, {id}},
      {"project_opened", sync, {}},
      {"trouble_opening", sync, {}},
      {"set_safe_mode", sync, {{"on", boolean}}},
      {"safe_mode", sync, {}},
      {"desktop_capabilities", sync, {}},
      {"restart_after_update", sync, {}},
      {"diagnostic_bundle", sync, {}},
      // Local storage.
      {"offline_settings", sync, {}},
      {"offline_save_settings", sync, {{"settings", record, check_record<offline_settings::Settings>}}},
      {"recovery_points", sync, {id}},
      {"restore_recovery_point", sync, {id, {"atMs", integer}}},
      {"save_recovery_copy", sync, {id}},
      {"list_vocabulary", sync, {}},
      {"remember_correction", sync, {{"heard", text}, {"meant", text}}},
      {"forget_correction", sync, {{"id", text}}},
      {"download_settings", sync, {}},
      {"set_cookie_browser", sync, {{"browser", optional_text}}},
      {"set_cookies_file", sync, {{"path", text}}},
      {"sync_settings", sync, {}},
      // Projects, job queue and engine runs.
      {"list_projects_page", sync, {{"asked", record, check_record<records::ProjectQuery>}}},
      {"library_digest", sync, {{"recent", integer}}},
      {"search_library", sync, {{"query", text}}},
      {"queued_projects", sync, {}},
      {"create_project", async, {{"name", text}, {"sourcePath", text}, options}},
      {"create_project_from_url", async, {{"url", text}, {"name", text}, options}},
      {"retry_project", async, {id}},
      {"delete_project", sync, {id}},
      {"reorder_queue", sync, {{"ids", record, check_record<std::vector<core::Uuid>>}}},
      {"project_source", async, {id}},
      {"set_clip_verdict", sync, {id, rank, {"verdict", optional_record, check_record<records::ClipVerdict>}}},
      {"set_uploads_clips", sync, {id, {"uploads", boolean}}},
      {"sources_usage", sync, {}},
      {"disk_space", sync, {}},
      {"transcript_words", sync, {id}},
      {"remove_project_media", sync, {id, {"media", uuid}}},
      {"engine_doctor", async, {}},
      {"list_models", async, {}},
      {"pull_model", async, {{"name", text}}},
      // Sources, downloads and media intake.
      {"inspect_link", async, {{"url", text}}},
      {"inspect_source", async, {{"path", text}}},
      {"import_media_file", async, {id, {"path", text}}},
      {"import_media_url", async, {id, {"url", text}}},
      {"list_project_media", async, {id}},
      {"offline_import_library", async, {{"path", text}}},
      {"reveal_path", async, {{"path", text}}},
      // Clip documents, rendering, export and subject tracking.
      {"clip_spec", async, {id, rank}},
      {"edit_clip", async, {id, rank, {"change", json}}},
      {"apply_to_project_clips", async, {id, {"exceptRank", integer}, {"change", json}, {"dryRun", optional_boolean}}},
      {"render_clip", async, {id, rank, {"preview", boolean}}},
      {"export_clips", async, {id, {"settings", record}, {"rank", optional_integer}}},
      {"save_subtitles", async, {{"suggestedName", text}, {"contents", text}}},
      {"translate_lines", async, {{"lines", text_list}, {"into", text}}},
      {"track_subject", async, {id, rank, {"ask", record, check_record<records::TrackingAsk>}}},
      {"cancel_tracking", sync, {id, rank}},
      {"subjects_at", sync, {id, {"sourceMs", integer}}},
      {"subject_track", sync, {id, {"key", text}}},
      // Media library, stock footage and sounds.
      {"list_account_media",
       async,
       {{"purpose", optional_text},
        {"cursor", optional_text},
        {"query", optional_text},
        {"filter", optional_text},
        {"folder", optional_text},
        {"sort", optional_text}}},
      {"list_media_folders", async, {}},
      {"save_media_folder", async, {{"name", text}, {"id", optional_text}}},
      {"delete_media_folder", async, {{"id", text}}},
      {"move_library_media", async, {{"id", text}, {"folder", optional_text}}},
      {"favorite_library_media", async, {{"id", text}, {"favorited", boolean}}},
      {"offline_remove_library_media", async, {{"id", text}}},
      {"library_media_thumbnail", async, {{"id", text}}},
      {"fetch_account_media", async, {{"asset", text}, {"name", text}}},
      {"preview_account_media", async, {{"asset", text}, {"name", text}}},
      {"import_account_media", async, {{"project", uuid}, {"asset", text}, {"name", text}}},
      {"find_footage", async, {{"keywords", text_list}, {"wantedMs", optional_integer}}},
      {"fetch_footage", async, {id, {"footage", record}}},
      {"find_sounds", async, {{"query", text}, {"kind", text}}},
      {"fetch_sound", async, {id, {"sound", record}}},
      // Templates, brand kits and text intelligence.
      {"list_templates", async, {{"cursor", optional_text}, {"query", optional_text}, {"category", optional_text}}},
      {"show_template", async, {{"template", text}}},
      {"save_template", async, {{"template", optional_text}, {"fields", json}}},
      {"delete_template", async, {{"template", text}}},
      {"list_brand_kits", async, {{"cursor", optional_text}, {"query", optional_text}}},
      {"list_brand_kit_choices", async, {}},
      {"show_brand_kit", async, {{"kit", integer}}},
      {"save_brand_kit",
       async,
       {{"kit", optional_integer}, {"fields", json}, {"logo", optional_text}, {"music", optional_text}}},
      {"delete_brand_kit", async, {{"kit", integer}}},
      {"prepare_brand_kit", async, {{"kit", integer}, {"files", record}}},
      {"suggest_prompt",
       async,
       {{"title", text},
        {"category", optional_text},
        {"tags", text_list},
        {"preset", text},
        {"durationMs", optional_integer}}},
      {"clip_suggestions", async, {{"transcript", json}, {"durationMs", integer}, {"taken", json}}},
      {"clip_key_words", async, {{"lines", record}}},
      {"account_preferences", async, {}},
      {"save_account_preferences", async, {{"changes", json}}},
      {"account_analytics", async, {{"days", integer32}}},
      {"quote_run", async, {{"sourceDurationMs", integer}, options}},
      {"clip_sharing", async, {{"project", text}}},
      {"share_clip",
       async,
       {{"project", text}, rank, {"account", signed_integer}, {"aspectRatio", text}, {"caption", optional_text}}},
      // Account, sign-in and sync.
      {"refresh_session", async, {}},
      {"start_browser_sign_in", async, {}},
      {"poll_browser_sign_in", async, {}},
      {"cancel_browser_sign_in", sync, {}},
      {"sign_out", async, {}},
      {"sync_now", async, {}},
      // Offline setup and updates.
      {"offline_setup_status", async, {}},
      {"offline_install_models", async, {}},
      {"offline_update", async, {{"install", boolean}}},
  };
}

// The length of `session`. A command with a shorter name would stand in the table but never be
// found unless this is lowered with it.
constexpr std::size_t shortest_name = 7;
// The length of `offline_remove_library_media`. It also sizes the array in ByLength, so raise it
// before adding a longer name.
constexpr std::size_t longest_name = 28;

// The table's indexes grouped by name length, so a lookup compares only names of its length.
struct ByLength {
  // The slot number is the name's length, hence the + 1: lengths run from 0 to 28. Slots below the
  // shortest name stay empty.
  std::array<std::vector<std::size_t>, longest_name + 1> indexes;
  explicit ByLength(std::span<const CommandSpec> table) {
    // The name's length indexes the array directly, which relies on longest_name covering the
    // whole table. Row 0, `session`, goes into slot 7 and row 1, `job_queue`, into slot 9, so each
    // slot keeps its rows in table order.
    for (std::size_t i = 0; i < table.size(); ++i) indexes[table[i].name.size()].push_back(i);
  }
};

}  // namespace

std::span<const CommandSpec> command_table() {
  // A local static is initialised once, even when several threads make the first call together.
  // Later calls return a view of the same rows.
  static const std::vector<CommandSpec> table = build_table();
  return table;
}

const CommandSpec* find_command(std::string_view name) {
  // Beyond saving a search, this keeps the array access below in range for whatever name the
  // caller passes, an empty one included.
  if (name.size() < shortest_name || name.size() > longest_name) return nullptr;
  // Built on the first lookup that gets past the length check. It holds row numbers, so it is only
  // good for the very table it was built from, which command_table returns each time.
  static const ByLength by_length(command_table());
  const auto table = command_table();
  // For `safe_mode`, with 9 characters, `job_queue` is compared first and fails, then `safe_mode`
  // matches, and `session` is never looked at. The first match wins, so a second row with the same
  // name would not be reached.
  for (std::size_t index : by_length.indexes[name.size()])
    if (table[index].name == name) return &table[index];
  // A name of a known length that matches no row ends here, so callers see the same null for every
  // command that isn't listed.
  return nullptr;
}

}  // namespace quesk::app
