#pragma once
// The commands of project records on disk: the library's lists, recovery
// points and the corrections vocabulary.

#include <filesystem>
#include <span>

#include "command/command.h"
#include "core/event_sink.h"
#include "records/project.h"

namespace quesk::repository {

struct CommandContext {
  std::filesystem::path projects;  // the library root
  std::filesystem::path app_data;
  core::EventSink events;
};

std::span<const command::Command<CommandContext>> commands();

inline constexpr core::PageEvent<records::Project> project_changed{"project:changed"};
std::span<const command::EventDeclaration> events();

}  // namespace quesk::repository
