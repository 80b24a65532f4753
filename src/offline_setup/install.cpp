#include "engine/doctor.h"
#include "offline_setup/setup.h"

namespace quesk::offline_setup {

namespace {

constexpr command::EventDeclaration declared[] = {command::page_event(offline_download)};

}  // namespace

std::span<const command::EventDeclaration> events() { return declared; }

Status install_models(SetupContext& context) {
  auto registration = context.jobs.gate->refuse_while_updating();
  if (!registration) return Error{registration.error()};
  const std::unique_lock installing(context.install_lock->mutex, std::try_to_lock);
  if (!installing.owns_lock()) return Error{"Model installation is already running."};

  const auto& table = models::model_table();
  if (!table) return Error{table.error()};
  auto client = core::http::Client::create(context.client);
  if (!client) return Error{client.error()};

  const auto& engine = context.jobs.paths.engine;
  const auto progress = [&context](const models::DownloadProgress& p) {
    core::emit(context.jobs.emit, offline_download, p);
  };
  for (const auto& model : *table) {
    if (auto installed = models::install_model(*client, engine.tools.models_dir, model, progress, context.install);
        !installed) {
      return installed;
    }
  }
  auto doctor = engine::run_engine_doctor(engine);
  if (!doctor) return Error{doctor.error()};
  return {};
}

}  // namespace quesk::offline_setup
