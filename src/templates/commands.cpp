#include "templates/commands.h"

#include "records/job_options.h"

namespace quesk::templates {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;

const ArgSpec options{"options", optional_record, records::job_options_problem, page_type<records::JobOptions>};

const std::vector<Command<NoContext>> table = {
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
     {{"project", text}, clip_rank, {"account", signed_integer}, {"aspectRatio", text}, {"caption", optional_text}}},
};

}  // namespace

std::span<const command::Command<command::NoContext>> commands() { return table; }

}  // namespace quesk::templates
