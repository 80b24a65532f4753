#include "editing/commands.h"

namespace quesk::editing {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;

const std::vector<Command<NoContext>> table = {
    {"clip_spec", async, {project_id, clip_rank}},
    {"edit_clip", async, {project_id, clip_rank, {"change", json}}},
    {"apply_to_project_clips",
     async,
     {project_id, {"exceptRank", integer}, {"change", json}, {"dryRun", optional_boolean}}},
    {"render_clip", async, {project_id, clip_rank, {"preview", boolean}}},
    {"export_clips", async, {project_id, {"settings", record}, {"rank", optional_integer}}},
    {"save_subtitles", async, {{"suggestedName", text}, {"contents", text}}},
    {"translate_lines", async, {{"lines", text_list}, {"into", text}}},
};

}  // namespace

std::span<const command::Command<command::NoContext>> commands() { return table; }

}  // namespace quesk::editing
