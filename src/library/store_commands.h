#pragma once
// How the commands of the library, templates and brand kits reach the
// document store: opened afresh for each call, with a route's refusal put
// behind the account sentence's prefix, as the page shows every store failure.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command/command.h"
#include "core/json.h"
#include "core/result.h"
#include "library/store.h"

namespace quesk::library {

inline constexpr std::string_view refused_prefix = "the site refused this project: ";

// "the site refused this project: " and the store's sentence.
Error store_refusal(std::string_view sentence);

// The store in the folder `local` of the application data folder. Its
// failure is answered as it is, without the prefix.
Result<DocumentStore> open_repository(const std::filesystem::path& app_data);

// Adds the pair to a route's query only when its text is not empty.
void add_pair(std::vector<QueryPair>& query, std::string key, const std::optional<std::string>& value);

// The file of a library entry, as the entry names it. The store's failures
// and the entry's are answered as they are, without the prefix.
Result<std::filesystem::path> open_account_media(const std::filesystem::path& app_data, std::string_view asset);

// One route call for a command: the store opened for it, the route's value
// as the answer, its refusal behind the prefix.
command::Answer answer_store_route(const std::filesystem::path& app_data, const RouteRequest& request,
                                   const json::Value& body = json::Value::object(),
                                   std::span<const LocalFile> files = {});

// The same for the user's own things kept on this machine (brand kits),
// whose refusal is answered as it is: it never came from the account's site.
command::Answer answer_local_route(const std::filesystem::path& app_data, const RouteRequest& request,
                                   const json::Value& body = json::Value::object(),
                                   std::span<const LocalFile> files = {});

}  // namespace quesk::library
