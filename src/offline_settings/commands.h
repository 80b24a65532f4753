#pragma once
// The commands of the storage settings, the downloader settings and sync.

#include <filesystem>
#include <functional>
#include <span>

#include "command/command.h"
#include "offline_settings/offline_settings.h"

namespace quesk::offline_settings {

struct CommandContext {
  std::filesystem::path app_data;
  std::filesystem::path projects;      // the projects folder held since start-up
  std::function<bool()> work_pending;  // a job runs or at least one waits
  // The session's host read afresh and the last sync pass.
  std::function<SyncSettings()> sync_settings;
};

std::span<const command::Command<CommandContext>> commands();

}  // namespace quesk::offline_settings
