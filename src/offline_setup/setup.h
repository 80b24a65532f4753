#pragma once
// Bringing this machine up to work: the installation of the four local models,
// the report of what the machine offers, and updates.

#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>

#include "command/command.h"
#include "core/event_sink.h"
#include "core/http_client.h"
#include "core/result.h"
#include "jobs/jobs.h"
#include "models/models.h"
#include "offline_updates/updates.h"

namespace quesk::offline_setup {

inline constexpr core::PageEvent<models::DownloadProgress> offline_download{"offline:download"};

std::span<const command::EventDeclaration> events();

// One installation at a time in the process; a second is refused, never queued.
struct InstallLock {
  std::mutex mutex;
};

struct SetupContext {
  jobs::JobContext& jobs;  // the work gate, the engine, the models folder, the events
  std::shared_ptr<InstallLock> install_lock = std::make_shared<InstallLock>();
  core::http::ClientOptions client{};  // the built-in roots unless a test hands in its own
  models::InstallOptions install{.free_space = models::available_space};
  offline_updates::UpdateSettings updates{};
};

// Registers as work, installs every model of the table in order with
// `offline:download` after each piece, then runs the engine's doctor.
Status install_models(SetupContext& context);
// The same, with the named model of the table removed first and downloaded anew.
Status install_model_again(SetupContext& context, std::string_view name);

}  // namespace quesk::offline_setup
