#pragma once
// What the recovery points share with the project store, not offered to other modules.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "core/uuid.h"
#include "records/project.h"
#include "repository/project_store.h"
#include "repository/project_store_error.h"

namespace quesk::repository::detail {

inline constexpr std::string_view log_target = "quesk_desktop::repository";

// The lock that serialises every writer of one project.
[[nodiscard]] std::unique_lock<std::mutex> lock_project(const core::Uuid& id);

// save_project_record for a caller that holds the project's lock.
ProjectStoreResult<void> save_locked(const std::filesystem::path& projects, const records::Project& project,
                                     SaveSync sync = SaveSync::synced);

// A file name's stem read as a time: decimal digits, optionally after one "+",
// that fit 64 bits.
std::optional<std::uint64_t> time_from_stem(std::string_view stem);

// The extension after the last "." of a file name; none for a name whose only
// "." is its first character.
std::optional<std::string_view> extension_of(std::string_view name);

std::filesystem::path backup_path(const std::filesystem::path& record);
std::filesystem::path checkpoints_folder(const std::filesystem::path& record);

}  // namespace quesk::repository::detail
