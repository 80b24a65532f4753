#include <algorithm>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/paths.h"
#include "engine/doctor.h"
#include "offline_setup/setup.h"

namespace quesk::offline_setup {

namespace {

constexpr command::EventDeclaration declared[] = {command::page_event(offline_download)};

// The whole installation; `again` names a model whose file is removed first,
// so that it is downloaded anew.
Status install(SetupContext& context, std::optional<std::string_view> again) {
  auto registration = context.jobs.gate->refuse_while_updating();
  if (!registration) return Error{registration.error()};
  const std::unique_lock installing(context.install_lock->mutex, std::try_to_lock);
  if (!installing.owns_lock()) return Error{"Model installation is already running."};

  const auto& table = models::model_table();
  if (!table) return Error{table.error()};
  const auto& models_dir = context.jobs.paths.engine.tools.models_dir;
  if (again) {
    // Only a name of the table: it becomes a path inside the models folder.
    const auto named = std::find_if(table->begin(), table->end(), [&](const auto& m) { return m.name == *again; });
    if (named == table->end()) return Error{"There is no model called \u201c" + std::string(*again) + "\u201d to install."};
    std::error_code error;
    std::filesystem::remove(models_dir / named->name, error);
    if (error) {
      return Error{"The installed copy of " + named->name + " could not be removed: " + core::display_os_error(error) +
                   "."};
    }
  }
  auto client = core::http::Client::create(context.client);
  if (!client) return Error{client.error()};

  const auto& engine = context.jobs.paths.engine;
  const auto progress = [&context](const models::DownloadProgress& p) {
    core::emit(context.jobs.emit, offline_download, p);
  };
  for (const auto& model : *table) {
    if (auto installed = models::install_model(*client, models_dir, model, progress, context.install);
        !installed) {
      return installed;
    }
  }
  auto doctor = engine::run_engine_doctor(engine);
  if (!doctor) return Error{doctor.error()};
  return {};
}

}  // namespace

std::span<const command::EventDeclaration> events() { return declared; }

Status install_models(SetupContext& context) { return install(context, std::nullopt); }

Status install_model_again(SetupContext& context, std::string_view name) { return install(context, name); }

}  // namespace quesk::offline_setup
