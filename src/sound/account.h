#pragma once
// Stock sounds from the account service: the search, and the fetch of one
// sound into a project as prepared media named after its title and credit.
// This edition has no account, so no command calls them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/uuid.h"
#include "footage/stock.h"
#include "jobs/jobs.h"
#include "offline_settings/offline_settings.h"
#include "records/project_media.h"
#include "records/stock.h"

namespace quesk::sound {

inline constexpr std::uint64_t sound_size_limit = 52'428'800;
inline constexpr const char* user_agent = "quesk-desktop/1.0.1";

inline footage::Road sound_road() { return {.size_limit = sound_size_limit}; }

Result<std::vector<records::Sound>> search_sounds(const offline_settings::Credentials& credentials,
                                                  const std::string& query, const std::string& kind,
                                                  const footage::Road& road = sound_road());

// ogg, wav, m4a, flac or mp3, by the last path segment of the address.
std::string sound_extension(std::string_view download);

// "<title> — <credit>", each trimmed.
std::string sound_media_name(const records::Sound& sound);

// Names a fetched sound in its project and answers the media record so named.
Result<records::ProjectMedia> update_project_for_sound(const std::filesystem::path& library_root,
                                                       const core::Uuid& project_id, records::ProjectMedia media,
                                                       std::string name);

// Downloads the sound into `folder`, prepares it as media of the project and names it.
Result<records::ProjectMedia> fetch_sound_into(jobs::JobContext& context, const core::Uuid& project_id,
                                               const records::Sound& sound, const std::filesystem::path& folder,
                                               const footage::Road& road = sound_road());

}  // namespace quesk::sound
