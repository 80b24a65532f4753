#pragma once
// Stock footage from the account service: the search and the fetch of one
// item into a folder. This edition has no account, so no command calls them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "footage/stock.h"
#include "offline_settings/offline_settings.h"
#include "records/stock.h"

namespace quesk::footage {

inline constexpr std::uint64_t footage_size_limit = 419'430'400;

inline Road footage_road() { return {.size_limit = footage_size_limit}; }

Result<std::vector<records::Footage>> search_footage(const offline_settings::Credentials& credentials,
                                                     const std::vector<std::string>& keywords,
                                                     std::optional<std::uint64_t> wanted_ms,
                                                     const Road& road = footage_road());

// The saved file's path; a file fetched before is answered without a request.
Result<std::filesystem::path> fetch_footage_into(const std::filesystem::path& folder, const records::Footage& footage,
                                                 const Road& road = footage_road());

}  // namespace quesk::footage
