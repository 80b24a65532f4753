/*
 * Answers the page's media library commands by turning each into a request to the document store.
 * A handler checks its arguments, builds a route with query pairs or a JSON body, and passes back
 * what answer_store_route gives. Two commands also deal with the previews folder: removing an
 * entry deletes its folder there, and the thumbnail command skips the routes and looks the sheet
 * up through an opened repository. The handlers share no state beyond the two paths in the
 * context.
 */
#include "library/commands.h"

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/log.h"
#include "core/unicode.h"
#include "core/uuid.h"
#include "library/store_commands.h"

namespace quesk::library {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;
using Context = CommandContext;

constexpr const char* target = "quesk_desktop::library";
constexpr const char* invalid_folder_text = "Choose a valid folder.";
constexpr const char* invalid_file_text = "Choose a valid file.";

// The store's slug of an id the page may send in any UUID form; none when it is no UUID.
std::optional<std::string> slug_of(const std::string& id) {
  // Parsing and writing out again gives one spelling per id, so the routes and the preview folder
  // names built from it agree however the page wrote it.
  const auto parsed = core::Uuid::parse(id);
  if (!parsed) return std::nullopt;
  return parsed->to_string();
}

const std::vector<Command<Context>> table = {
    {"list_account_media",
     async,
     {{"purpose", optional_text},
      {"cursor", optional_text},
      {"query", optional_text},
      {"filter", optional_text},
      {"folder", optional_text},
      {"sort", optional_text}},
     nullptr,
     [](Context& c, const Args& args) {
       // The purpose is sent even when the page leaves it out, as "timeline".
       std::vector<QueryPair> query{{"purpose", args.optional_text("purpose").value_or("timeline")}};
       add_pair(query, "cursor", args.optional_text("cursor"));
       // The page's "query" travels as "q", trimmed first, so that spaces around the words do not
       // take part in the search.
       if (const auto text = args.optional_text("query"))
         add_pair(query, "q", std::string(core::trim_white_space(*text)));
       add_pair(query, "filter", args.optional_text("filter"));
       add_pair(query, "folder", args.optional_text("folder"));
       add_pair(query, "sort", args.optional_text("sort"));
       return answer_store_route(c.app_data, {Method::get, "media", std::move(query)});
     }},
    {"list_media_folders",
     async,
     {},
     nullptr,
     [](Context& c, const Args&) {
       return answer_store_route(c.app_data, {Method::get, "media-folders", {}});
     }},
    {"save_media_folder",
     async,
     {{"name", text}, {"id", optional_text}},
     nullptr,
     [](Context& c, const Args& args) -> Answer {
       // Without an id the POST goes to media-folders itself, with one to media-folders/ and the
       // slug. An id that is no UUID is refused here, before the store is asked.
       std::string route = "media-folders";
       if (const auto id = args.optional_text("id")) {
         const auto slug = slug_of(*id);
         if (!slug) return Error{invalid_folder_text};
         route += "/" + *slug;
       }
       json::Value body = json::Value::object();
       body["name"] = args.text("name");
       return answer_store_route(c.app_data, {Method::post, std::move(route), {}}, body);
     }},
    {"delete_media_folder",
     async,
     {{"id", text}},
     nullptr,
     [](Context& c, const Args& args) -> Answer {
       const auto slug = slug_of(args.text("id"));
       if (!slug) return Error{invalid_folder_text};
       return answer_store_route(c.app_data, {Method::delete_, "media-folders/" + *slug, {}});
     }},
    {"move_library_media",
     async,
     {{"id", text}, {"folder", optional_text}},
     nullptr,
     [](Context& c, const Args& args) {
       json::Value body = json::Value::object();
       body["source"] = "upload";
       body["id"] = args.text("id");
       const auto folder = args.optional_text("folder");
       // The key is in the body either way; without a folder it holds an empty JSON value instead
       // of being left out.
       body["folder"] = folder ? json::Value(*folder) : json::Value();
       return answer_store_route(c.app_data, {Method::post, "media-folder", {}}, body);
     }},
    {"favorite_library_media",
     async,
     {{"id", text}, {"favorited", boolean}},
     nullptr,
     [](Context& c, const Args& args) {
       json::Value body = json::Value::object();
       body["source"] = "upload";
       body["id"] = args.text("id");
       body["favorited"] = args.boolean("favorited");
       return answer_store_route(c.app_data, {Method::post, "media/favorite", {}}, body);
     }},
    {"offline_remove_library_media",
     async,
     {{"id", text}},
     nullptr,
     [](Context& c, const Args& args) -> Answer {
       const auto slug = slug_of(args.text("id"));
       if (!slug) return Error{invalid_file_text};
       auto answer = answer_store_route(c.app_data, {Method::delete_, "media/" + *slug, {}});
       // The previews go only after the store has removed the entry, so a failed removal keeps its
       // pictures. An error while deleting them is dropped, because the entry is already gone and
       // the command did its work.
       if (answer) {
         std::error_code ignored;
         std::filesystem::remove_all(c.previews / *slug, ignored);
       }
       return answer;
     }},
    // Null whenever there is no sheet to show: the page then shows the entry's icon.
    {"library_media_thumbnail",
     async,
     {{"id", text}},
     page_type<std::optional<std::string>>,
     [](Context& c, const Args& args) {
       // Stays empty on every path but a found sheet: a bad id, a store that does not open and a
       // failed lookup all answer null, not an error.
       std::optional<std::string> found;
       const auto slug = slug_of(args.text("id"));
       if (!slug) return answer_record(found);
       const auto store = open_repository(c.app_data);
       // A store that did not open is folded into the same result as a failed lookup, so one
       // warning below covers both.
       auto sheet = store ? library_media_thumbnail(*store, c.previews, *slug)
                          : Result<std::optional<std::filesystem::path>>{Error{store.error()}};
       if (!sheet) core::log_warn(target, "a thumbnail could not be looked up", {{"error", sheet.error()}});
       // The first test is for a lookup that worked, the second for a sheet that exists.
       if (sheet && *sheet) found = (*sheet)->string();
       return answer_record(found);
     }},
};

}  // namespace

// The span looks into the constant table above and stays valid while the program runs.
std::span<const command::Command<CommandContext>> commands() { return table; }

}  // namespace quesk::library
