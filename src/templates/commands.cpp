/*
 * Turns the page's commands into requests to the local document store. A handler in the table
 * reads its arguments by name, builds a method, route, query and body from them, and hands back
 * the store's answer. Brand kits add work around the store: chosen files are checked before a
 * save, and stored ones are copied out for later use. The requests that need an account are posted
 * to the store as well, while the two sharing commands answer with a fixed refusal and never reach
 * it.
 */
#include "templates/commands.h"

#include <optional>
#include <string>
#include <vector>

#include "core/unicode.h"
#include "library/store_commands.h"
#include "records/job_options.h"
#include "templates/brand_files.h"
#include "templates/requests.h"

namespace quesk::templates {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;
using library::add_pair;
using library::Method;
using library::QueryPair;
using library::RouteRequest;
using Context = CommandContext;

constexpr const char* sharing_text = "Sharing needs an account, and Offline Edition has none.";

// Shared argument for job options; it may be absent or null, so a handler has to supply the
// defaults itself.
const ArgSpec options{"options", optional_record, records::job_options_problem, page_type<records::JobOptions>};

// An empty text means the value passes; anything but an object yields a sentence naming what was
// found instead of a map.
std::string object_problem(const json::Value& value) {
  return value.is_object() ? std::string() : json::invalid_type(json::found_text(value), "a map");
}

// Absent stays absent, while a text of nothing but spaces becomes an empty text that is still
// present: "  cats " gives "cats" and "   " gives "".
std::optional<std::string> trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string(core::trim_white_space(*text));
}

// The route would act on the part before a slash, which names another template.
bool names_one_template(const std::string& id) { return id.find('/') == std::string::npos; }
// Kept as a ready answer, so an id with a slash is refused without the store being asked.
const Error no_such_template = library::store_refusal("The local item was not found.");

// Show, save and delete of one template all pass through here, so the check on the id cannot be
// skipped by one of them. The body stays an empty object for methods that send none.
Answer template_route(const Context& c, Method method, const std::string& id,
                      const json::Value& body = json::Value::object()) {
  if (!names_one_template(id)) return no_such_template;
  return library::answer_store_route(c.app_data, {method, "templates/" + id, {}}, body);
}

// Takes the number rather than text, so the route always has exactly one segment after the prefix:
// kit 7 gives "brand-kits/7".
std::string kit_route(std::uint64_t kit) { return "brand-kits/" + std::to_string(kit); }

// Both chosen files are checked before the store is called, so a refused music bed leaves the kit
// unchanged even when the logo was good. A file that is not given is simply left out of the list.
Answer save_brand_kit(Context& c, const Args& args) {
  std::vector<library::LocalFile> files;
  if (const auto logo = args.optional_text("logo")) {
    if (auto checked = check_watermark(c.engine, *logo); !checked) return Error{checked.error()};
    files.push_back({"logo", *logo});
  }
  if (const auto music = args.optional_text("music")) {
    if (auto checked = check_music_bed(c.engine, *music); !checked) return Error{checked.error()};
    files.push_back({"music", *music});
  }
  // Presence decides, not the value: an absent kit posts to "brand-kits" to make a new one, while
  // kit 0 would still post to "brand-kits/0".
  const auto kit = args.optional_integer("kit");
  return library::answer_local_route(c.app_data, {Method::post, kit ? kit_route(*kit) : "brand-kits", {}},
                                     args.value("fields"), files);
}

// Opens the store directly instead of going through a route, because the copies are written under
// the brand folder. The first file that fails ends the command, and copies already made before it
// stay in place for a later call to reuse.
Answer prepare_kit_files(Context& c, const Args& args) {
  const auto store = library::open_repository(c.app_data);
  if (!store) return Error{store.error()};
  const auto files = args.get<std::vector<BrandFile>>("files");
  const auto prepared = prepare_brand_kit(*store, c.brand, args.integer("kit"), files);
  if (!prepared) return Error{prepared.error()};
  return answer_value(*prepared);
}

// The account's routes, which the store refuses in this edition.
Answer ask_account(const Context& c, std::string route, const json::Value& body) {
  return library::answer_store_route(c.app_data, {Method::post, std::move(route), {}}, body);
}

// An entry gives the command's name, its run mode, its arguments, an unused slot and the handler.
// The names a handler looks up must match those declared beside it. The table copies the shared
// options argument while it is being built, so that constant has to be defined above it.
const std::vector<Command<Context>> table = {
    {"list_templates",
     async,
     {{"cursor", optional_text}, {"query", optional_text}, {"category", optional_text}},
     nullptr,
     [](Context& c, const Args& args) {
       std::vector<QueryPair> query;
       add_pair(query, "cursor", args.optional_text("cursor"));
       // Only the search text is trimmed; the cursor and the category go on exactly as the page
       // gave them.
       add_pair(query, "q", trimmed(args.optional_text("query")));
       add_pair(query, "category", args.optional_text("category"));
       return library::answer_store_route(c.app_data, {Method::get, "templates", std::move(query)});
     }},
    {"show_template",
     async,
     {{"template", text}},
     nullptr,
     [](Context& c, const Args& args) { return template_route(c, Method::get, args.text("template")); }},
    {"save_template",
     async,
     {{"template", optional_text}, {"fields", json}},
     nullptr,
     [](Context& c, const Args& args) -> Answer {
       const auto id = args.optional_text("template");
       // Both branches post the same fields; the id alone decides between changing one template
       // and adding a new one.
       if (id) return template_route(c, Method::post, *id, args.value("fields"));
       return library::answer_store_route(c.app_data, {Method::post, "templates", {}}, args.value("fields"));
     }},
    {"delete_template",
     async,
     {{"template", text}},
     nullptr,
     [](Context& c, const Args& args) { return template_route(c, Method::delete_, args.text("template")); }},
    {"list_brand_kits",
     async,
     {{"cursor", optional_text}, {"query", optional_text}},
     nullptr,
     [](Context& c, const Args& args) {
       std::vector<QueryPair> query;
       add_pair(query, "cursor", args.optional_text("cursor"));
       add_pair(query, "q", trimmed(args.optional_text("query")));
       return library::answer_local_route(c.app_data, {Method::get, "brand-kits", std::move(query)});
     }},
    {"list_brand_kit_choices",
     async,
     {},
     nullptr,
     [](Context& c, const Args&) {
       return library::answer_local_route(c.app_data, {Method::get, "brand-kits/choices", {}});
     }},
    {"show_brand_kit",
     async,
     {{"kit", integer}},
     nullptr,
     [](Context& c, const Args& args) {
       return library::answer_local_route(c.app_data, {Method::get, kit_route(args.integer("kit")), {}});
     }},
    {"save_brand_kit",
     async,
     {{"kit", optional_integer}, {"fields", json}, {"logo", optional_text}, {"music", optional_text}},
     nullptr,
     save_brand_kit},
    {"delete_brand_kit",
     async,
     {{"kit", integer}},
     nullptr,
     [](Context& c, const Args& args) {
       return library::answer_local_route(c.app_data, {Method::delete_, kit_route(args.integer("kit")), {}});
     }},
    {"prepare_brand_kit",
     async,
     {{"kit", integer}, record_arg<std::vector<BrandFile>>("files")},
     nullptr,
     prepare_kit_files},
    {"suggest_prompt",
     async,
     {{"title", text},
      {"category", optional_text},
      {"tags", text_list},
      {"preset", text},
      {"durationMs", optional_integer}},
     nullptr,
     [](Context& c, const Args& args) {
       // The page's camel-case argument names end here; the body builder writes the snake-case
       // names of the request.
       return ask_account(
           c, "intelligence/prompt",
           prompt_request_body(args.text("title"), args.optional_text("category"), args.text_list("tags"),
                               args.text("preset"), args.optional_integer("durationMs")));
     }},
    {"clip_suggestions",
     async,
     {record_arg<std::vector<json::Value>>("transcript"),
      {"durationMs", integer},
      record_arg<std::vector<json::Value>>("taken")},
     nullptr,
     [](Context& c, const Args& args) {
       // The transcript and the taken ranges are passed as raw values, so members this code does
       // not know survive.
       return ask_account(
           c, "intelligence/suggestions",
           suggestions_request_body(args.value("transcript"), args.integer("durationMs"), args.value("taken")));
     }},
    {"clip_key_words",
     async,
     {record_arg<std::vector<std::vector<std::string>>>("lines")},
     nullptr,
     [](Context& c, const Args& args) {
       return ask_account(c, "intelligence/key-words",
                          key_words_request_body(args.get<std::vector<std::vector<std::string>>>("lines")));
     }},
    {"account_preferences",
     async,
     {},
     nullptr,
     [](Context& c, const Args&) {
       return library::answer_store_route(c.app_data, {Method::get, "preferences", {}});
     }},
    {"save_account_preferences",
     async,
     {{"changes", record, object_problem}},
     nullptr,
     [](Context& c, const Args& args) {
       return library::answer_store_route(c.app_data, {Method::patch, "preferences", {}}, args.value("changes"));
     }},
    {"account_analytics",
     async,
     {{"days", integer32}},
     nullptr,
     [](Context& c, const Args& args) {
       return library::answer_store_route(
           c.app_data, {Method::get, "analytics", {{"days", std::to_string(args.integer32("days"))}}});
     }},
    {"quote_run",
     async,
     {{"sourceDurationMs", integer}, options},
     nullptr,
     [](Context& c, const Args& args) {
       // Missing options are quoted as the default job. For given ones, value() relies on the
       // argument's own check having already turned away what cannot be read as job options.
       const json::Value& given = args.value("options");
       const records::JobOptions chosen =
           given.is_null() ? records::default_job_options() : records::job_options_from_value(given).value();
       return ask_account(c, "credits/quote", quote_request_body(args.integer("sourceDurationMs"), chosen));
     }},
    {"clip_sharing",
     async,
     {{"project", text}},
     nullptr,
     [](Context&, const Args&) -> Answer { return Error{sharing_text}; }},
    {"share_clip",
     async,
     {{"project", text}, clip_rank, {"account", signed_integer}, {"aspectRatio", text}, {"caption", optional_text}},
     nullptr,
     [](Context&, const Args&) -> Answer { return Error{sharing_text}; }},
};

}  // namespace

// The span points into the table, which lives as long as the program, so callers may keep it.
std::span<const command::Command<CommandContext>> commands() { return table; }

}  // namespace quesk::templates
