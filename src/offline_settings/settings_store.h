#pragma once
// Storing the settings record, shared by the carry-over and the settings save.

#include <filesystem>

#include "core/result.h"
#include "offline_settings/offline_settings.h"

namespace quesk::offline_settings {

// Replaces the `processing` member of the preferences document in `local`
// under the application data folder, keeping its other members.
Status store_settings(const Settings& settings, const std::filesystem::path& app_data);

}  // namespace quesk::offline_settings
