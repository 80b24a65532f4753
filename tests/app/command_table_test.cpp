/*
 * Compares the program's command table with a written list of what the page expects. The table is
 * turned into text, one line per command with its name, run mode and key:kind pairs, and mode_name
 * and kind_name supply the words for the enum values. Since the two texts are compared whole, a
 * command that is added, removed, renamed, moved or given other arguments fails the test until the
 * list is changed too. The second test covers the lookup of a single command by name.
 */
#include "app/command_table.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace quesk::app {
namespace {

// Every command as the page knows it: name, how it runs, then key:kind per argument in reading order.
constexpr std::string_view expected_table = R"(session inline
job_queue inline
cancel_job inline id:uuid
get_project inline id:uuid
remove_downloaded_source inline id:uuid
opening_project sync id:uuid
project_opened sync
trouble_opening sync
set_safe_mode sync on:boolean
safe_mode sync
desktop_capabilities sync
restart_after_update sync
diagnostic_bundle sync
offline_settings sync
offline_save_settings sync settings:record
recovery_points sync id:uuid
restore_recovery_point sync id:uuid atMs:integer
save_recovery_copy sync id:uuid
list_vocabulary sync
remember_correction sync heard:text meant:text
forget_correction sync id:text
download_settings sync
set_cookie_browser sync browser:optional_text
set_cookies_file sync path:text
sync_settings sync
list_projects_page sync asked:record
library_digest sync recent:integer
search_library sync query:text
queued_projects sync
create_project async name:text sourcePath:text options:optional_record
create_project_from_url async url:text name:text options:optional_record
retry_project async id:uuid
delete_project sync id:uuid
reorder_queue sync ids:record
project_source async id:uuid
set_clip_verdict sync id:uuid rank:integer verdict:optional_record
set_uploads_clips sync id:uuid uploads:boolean
sources_usage sync
disk_space sync
transcript_words sync id:uuid
remove_project_media sync id:uuid media:uuid
engine_doctor async
list_models async
pull_model async name:text
inspect_link async url:text
inspect_source async path:text
import_media_file async id:uuid path:text
import_media_url async id:uuid url:text
list_project_media async id:uuid
offline_import_library async path:text
reveal_path async path:text
clip_spec async id:uuid rank:integer
edit_clip async id:uuid rank:integer change:json
apply_to_project_clips async id:uuid exceptRank:integer change:json dryRun:optional_boolean
render_clip async id:uuid rank:integer preview:boolean
export_clips async id:uuid settings:record rank:optional_integer
save_subtitles async suggestedName:text contents:text
translate_lines async lines:text_list into:text
track_subject async id:uuid rank:integer ask:record
cancel_tracking sync id:uuid rank:integer
subjects_at sync id:uuid sourceMs:integer
subject_track sync id:uuid key:text
list_account_media async purpose:optional_text cursor:optional_text query:optional_text filter:optional_text folder:optional_text sort:optional_text
list_media_folders async
save_media_folder async name:text id:optional_text
delete_media_folder async id:text
move_library_media async id:text folder:optional_text
favorite_library_media async id:text favorited:boolean
offline_remove_library_media async id:text
library_media_thumbnail async id:text
fetch_account_media async asset:text name:text
preview_account_media async asset:text name:text
import_account_media async project:uuid asset:text name:text
find_footage async keywords:text_list wantedMs:optional_integer
fetch_footage async id:uuid footage:record
find_sounds async query:text kind:text
fetch_sound async id:uuid sound:record
list_templates async cursor:optional_text query:optional_text category:optional_text
show_template async template:text
save_template async template:optional_text fields:json
delete_template async template:text
list_brand_kits async cursor:optional_text query:optional_text
list_brand_kit_choices async
show_brand_kit async kit:integer
save_brand_kit async kit:optional_integer fields:json logo:optional_text music:optional_text
delete_brand_kit async kit:integer
prepare_brand_kit async kit:integer files:record
suggest_prompt async title:text category:optional_text tags:text_list preset:text durationMs:optional_integer
clip_suggestions async transcript:json durationMs:integer taken:json
clip_key_words async lines:record
account_preferences async
save_account_preferences async changes:json
account_analytics async days:integer32
quote_run async sourceDurationMs:integer options:optional_record
clip_sharing async project:text
share_clip async project:text rank:integer account:signed_integer aspectRatio:text caption:optional_text
refresh_session async
start_browser_sign_in async
poll_browser_sign_in async
cancel_browser_sign_in sync
sign_out async
sync_now async
offline_setup_status async
offline_install_models async
offline_update async install:boolean)";

// The words are those of the expected text. They match the enumerators except for inline_call,
// since inline is a C++ keyword. A mode without a case here would come out as "?", which the
// expected text does not contain, so the comparison would fail rather than let it pass.
std::string_view mode_name(RunMode mode) {
  switch (mode) {
    case RunMode::inline_call:
      return "inline";
    case RunMode::sync:
      return "sync";
    case RunMode::async:
      return "async";
  }
  return "?";
}

// Each word is the enumerator's own name. As with the modes, a kind that has no case gives "?" and
// so fails the comparison, which means that a new kind needs a case here and its word in the
// expected text.
std::string_view kind_name(ArgKind kind) {
  switch (kind) {
    case ArgKind::uuid:
      return "uuid";
    case ArgKind::text:
      return "text";
    case ArgKind::optional_text:
      return "optional_text";
    case ArgKind::integer:
      return "integer";
    case ArgKind::optional_integer:
      return "optional_integer";
    case ArgKind::integer32:
      return "integer32";
    case ArgKind::signed_integer:
      return "signed_integer";
    case ArgKind::boolean:
      return "boolean";
    case ArgKind::optional_boolean:
      return "optional_boolean";
    case ArgKind::text_list:
      return "text_list";
    case ArgKind::json:
      return "json";
    case ArgKind::record:
      return "record";
    case ArgKind::optional_record:
      return "optional_record";
  }
  return "?";
}

TEST(CommandTable, MatchesThePagesListOfCommands) {
  std::string actual;
  for (const auto& command : command_table()) {
    // The line break goes before each command but the first, so the text has none at its end, just
    // as the expected one stops right after its last line.
    if (!actual.empty()) actual += '\n';
    actual += std::string(command.name) + ' ' + std::string(mode_name(command.mode));
    // Arguments keep the table's order. For cancel_job this gives "cancel_job inline id:uuid"; a
    // command without arguments ends after its mode, with no space behind it.
    for (const auto& arg : command.args) actual += ' ' + std::string(arg.key) + ':' + std::string(kind_name(arg.kind));
  }
  EXPECT_EQ(actual, expected_table);
}

TEST(CommandTable, LookupIsExactAndCaseSensitive) {
  // The unknown names are near misses: another case, a trailing space, a name cut short by one
  // letter, the longest name with one character more, and the empty string. A lookup that matched
  // prefixes, trimmed its input or ignored case would find at least one of them.
  const struct {
    std::string_view name;
    bool known;
  } cases[] = {
      {"session", true},
      {"Session", false},
      {"session ", false},
      {"remove_downloaded_source", true},
      {"offline_remove_library_media", true},  // 28 characters, the longest
      {"sessio", false},
      {"offline_remove_library_mediaX", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(find_command(c.name) != nullptr, c.known) << c.name;
  // Shows that the lookup returns the entry that belongs to the name, not just some pointer that
  // is not null: cancel_job is listed as inline, while most of the table is sync or async.
  EXPECT_EQ(find_command("cancel_job")->mode, RunMode::inline_call);
}

}  // namespace
}  // namespace quesk::app
