#pragma once
// Route paths of the document store: the collection named by the first
// segment and the item id by the second.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "library/store.h"

namespace quesk::library {

// The collections kept locally; their names come only from this list.
enum class Collection { templates, brand_kits, media, media_folders, media_folder, preferences };

std::string_view collection_name(Collection collection);

struct ParsedRoute {
  Collection collection;
  std::optional<std::string> item;  // the second segment, possibly empty
};

inline constexpr std::string_view unavailable_text = "This account service is unavailable in Offline Edition.";

// Segments after the second are ignored; a collection that is not local is
// refused with the unavailable sentence.
Result<ParsedRoute> parse_route(std::string_view path);

// The value of the first pair with this key, else empty.
std::string_view query_value(std::span<const QueryPair> query, std::string_view key);

}  // namespace quesk::library
