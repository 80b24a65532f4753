/*
 * Turns the first segment of a path into a known collection and the second into an item id, and
 * gives a collection's name back for use in SQL. One table serves both directions, so the two
 * cannot disagree.
 */
#include "library/route.h"

#include <array>
#include <utility>

namespace quesk::library {
namespace {

// A new Collection value needs a row here; without one its name is empty and no path reaches it.
constexpr std::array<std::pair<Collection, std::string_view>, 6> collection_names = {{
    {Collection::templates, "templates"},
    {Collection::brand_kits, "brand-kits"},
    {Collection::media, "media"},
    {Collection::media_folders, "media-folders"},
    {Collection::media_folder, "media-folder"},
    {Collection::preferences, "preferences"},
}};

}  // namespace

std::string_view collection_name(Collection collection) {
  for (const auto& [known, name] : collection_names) {
    if (known == collection) return name;
  }
  return {};
}

Result<ParsedRoute> parse_route(std::string_view path) {
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (const auto& [collection, name] : collection_names) {
    if (name != first) continue;
    ParsedRoute route{collection, std::nullopt};
    if (slash != std::string_view::npos) {
      const std::string_view rest = path.substr(slash + 1);
      // "media" leaves the item unset, "media/" makes it empty, and "media/a/b" gives "a".
      route.item = std::string(rest.substr(0, rest.find('/')));
    }
    return route;
  }
  return Error{std::string(unavailable_text)};
}

std::string_view query_value(std::span<const QueryPair> query, std::string_view key) {
  for (const QueryPair& pair : query) {
    if (pair.key == key) return pair.value;
  }
  return {};
}

}  // namespace quesk::library
