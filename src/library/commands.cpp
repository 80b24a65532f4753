#include "library/commands.h"

namespace quesk::library {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;

const std::vector<Command<NoContext>> table = {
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
};

}  // namespace

std::span<const command::Command<command::NoContext>> commands() { return table; }

}  // namespace quesk::library
