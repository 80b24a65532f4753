#include <algorithm>
#include <future>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/log.h"
#include "core/paths.h"
#include "engine/doctor.h"
#include "offline_setup/setup.h"

namespace quesk::offline_setup {

namespace {

constexpr command::EventDeclaration declared[] = {command::page_event(offline_download)};

// A model file moved aside while it is installed again, and put back should
// the new copy not come: a copy that verifies beats none at all.
class SetAside {
 public:
  explicit SetAside(std::filesystem::path installed)
      : installed_(std::move(installed)), aside_(installed_.string() + ".before-reinstall") {}

  Status move_aside() {
    std::error_code error;
    std::filesystem::rename(installed_, aside_, error);
    if (error == std::errc::no_such_file_or_directory) return {};
    if (error) {
      return Error{"The installed copy of " + installed_.filename().string() +
                   " could not be moved aside: " + core::display_os_error(error) + "."};
    }
    moved_ = true;
    return {};
  }

  // What an installation cut off before it ended (the program killed during
  // the download) left aside: the old copy goes back unless a new one landed.
  void settle_left_over() {
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(aside_, error))) return;
    moved_ = true;
    settle(std::filesystem::exists(std::filesystem::symlink_status(installed_, error)));
  }

  // Puts the old copy back unless `installed` says the new one is in place.
  void settle(bool installed) {
    if (!moved_) return;
    std::error_code error;
    if (installed) {
      std::filesystem::remove(aside_, error);
    } else {
      std::filesystem::rename(aside_, installed_, error);
    }
    if (error) {
      core::log_warn("quesk_desktop::offline_setup", "a model set aside could not be settled",
                     {{"path", aside_.string()}, {"error", error.message()}});
    }
  }

 private:
  std::filesystem::path installed_;
  std::filesystem::path aside_;
  bool moved_ = false;
};

// Every model of the table not yet in place.
Status install_table(SetupContext& context, const models::ModelTable& table) {
  auto client = core::http::Client::create(context.client);
  if (!client) return Error{client.error()};
  const auto progress = [&context](const models::DownloadProgress& p) {
    core::emit(context.jobs.emit, offline_download, p);
  };
  for (const auto& model : table) {
    if (auto installed =
            models::install_model(*client, context.jobs.paths.engine.tools.models_dir, model, progress, context.install);
        !installed) {
      return installed;
    }
  }
  return {};
}

// The whole installation; `again` names a model whose file is set aside
// first, so that it is downloaded anew.
Status install(SetupContext& context, std::optional<std::string_view> again) {
  auto registration = context.jobs.gate->refuse_while_updating();
  if (!registration) return Error{registration.error()};
  const std::unique_lock installing(context.install_lock->mutex, std::try_to_lock);
  if (!installing.owns_lock()) return Error{"Model installation is already running."};

  const auto& table = models::model_table();
  if (!table) return Error{table.error()};
  const auto& models_dir = context.jobs.paths.engine.tools.models_dir;
  for (const auto& model : *table) SetAside(models_dir / model.name).settle_left_over();
  std::optional<SetAside> set_aside;
  if (again) {
    // Only a name of the table: it becomes a path inside the models folder.
    const auto named = std::find_if(table->begin(), table->end(), [&](const auto& m) { return m.name == *again; });
    if (named == table->end()) return Error{"There is no model called \u201c" + std::string(*again) + "\u201d to install."};
    set_aside.emplace(models_dir / named->name);
    if (auto moved = set_aside->move_aside(); !moved) return moved;
  }
  // The doctor's answer does not depend on the models, so it runs beside the
  // downloads; their failure still comes first, and no way out leaves it running.
  auto doctor = std::async(std::launch::async,
                           [&engine = context.jobs.paths.engine] { return engine::run_engine_doctor(engine); });
  auto installed = install_table(context, *table);
  if (set_aside) set_aside->settle(static_cast<bool>(installed));
  if (!installed) return installed;
  if (auto report = doctor.get(); !report) return Error{report.error()};
  return {};
}

}  // namespace

std::span<const command::EventDeclaration> events() { return declared; }

Status install_models(SetupContext& context) { return install(context, std::nullopt); }

Status install_model_again(SetupContext& context, std::string_view name) { return install(context, name); }

}  // namespace quesk::offline_setup
