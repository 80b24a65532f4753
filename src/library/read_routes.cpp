// GET routes: pages of a collection with search, counts, filters, order and
// paging; one item; brand kit choices; media folders; the preferences.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/unicode.h"
#include "library/database.h"
#include "library/document.h"
#include "library/route.h"
#include "library/store.h"
#include "library/stored_record.h"

namespace quesk::library {
namespace {

constexpr std::uint64_t page_size = 24;
constexpr std::uint64_t recent_window_ms = 2'592'000'000;  // 30 days

json::Value caption_styles() {
  return {"spotlight", "bold_social", "clean",    "karaoke", "reveal",  "neon",  "boxed",
          "contrast",  "headline",    "subtitle", "warm",    "centred", "ticker"};
}

json::Value logo_corners() { return {"top_left", "top_right", "bottom_left", "bottom_right"}; }

// A document with its name lowercased once, for search and the name order.
struct Listed {
  json::Value document;
  // Left empty when neither a search nor the name order needs it.
  std::string lower_name;
};

// Accepts integers held as signed or unsigned. A missing member, a negative number, a fraction,
// 5.0 or a string gives nothing.
std::optional<std::uint64_t> non_negative_integer(const json::Value* value) {
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) return value->get<std::uint64_t>();
  return std::nullopt;
}

// Page numbers count from 1; an unreadable or zero cursor is the first page.
std::uint64_t page_number(std::string_view cursor) {
  // std::from_chars does not accept a plus sign, so one is dropped here: "+3" is page 3.
  if (cursor.starts_with('+')) cursor.remove_prefix(1);
  std::uint64_t page = 0;
  const auto [end, error] = std::from_chars(cursor.data(), cursor.data() + cursor.size(), page);
  // The end pointer must reach the end of the text, so "3x" is refused; a number too large for 64
  // bits sets the error. Both fall back to page 1.
  if (cursor.empty() || error != std::errc() || end != cursor.data() + cursor.size() || page == 0) return 1;
  return page;
}

// Stops at the largest value instead of wrapping, because a huge cursor that wrapped round would
// show an early page.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Testing b first keeps the division from dividing by zero.
std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                     : a * b;
}

// The entries that stay keep their relative order, so filters can run before the sorting or the
// reversal.
template <class Keep>
void keep_only(std::vector<Listed>& listed, Keep&& keep) {
  std::erase_if(listed, [&](const Listed& entry) { return !keep(entry.document); });
}

// Moves the documents out and leaves hollow entries behind, so counting and filtering must be
// finished by then. The caller keeps end within the size of the list.
json::Value take_documents(std::vector<Listed>& listed, std::size_t start, std::size_t end) {
  json::Value array = json::Value::array();
  for (std::size_t i = start; i < end; ++i) array.push_back(std::move(listed[i].document));
  return array;
}

// The id order is the base that later steps build on: narrow_media treats it as oldest first and
// reverses it for the default order.
Result<std::vector<std::string>> collection_bodies(sqlite::Connection& db, Collection collection) {
  auto statement =
      db.prepare("SELECT body FROM documents WHERE collection=?1 ORDER BY id", {collection_name(collection)});
  if (!statement) return Error{statement.error()};
  return statement->all_texts(0);
}

Result<json::Value> folder_list(sqlite::Connection& db) {
  auto folders = read_media_folders(db);
  if (!folders) return Error{folders.error()};
  return json::Value(std::move(*folders));
}

// Media only: the purpose, the counts of the library, its filters and order.
Status narrow_media(sqlite::Connection& db, std::span<const QueryPair> query, std::vector<Listed>& listed,
                    json::Value& counts, json::Value& folders) {
  // Comes before the counts, so they cover only what this purpose can use: with 10 items of which
  // 4 are videos, "all" becomes 4.
  if (query_value(query, "purpose") == "run") {
    keep_only(listed, [](const json::Value& document) { return text_member(document, "kind") == "video"; });
  }
  const std::uint64_t now = core::now_ms();
  // The values are unsigned, so a clock set less than 30 days after the epoch would wrap to a huge
  // limit without this guard.
  const std::uint64_t recent_from = now > recent_window_ms ? now - recent_window_ms : 0;
  const auto is_recent = [recent_from](const json::Value& document) {
    // An item without a readable time is never recent; one dated in the future is.
    const auto added = non_negative_integer(find_member(document, "added_at_ms"));
    return added && *added >= recent_from;
  };
  const auto is_favorite = [](const json::Value& document) { return is_true(document, "favorited"); };
  const auto count = [&](auto&& test) {
    return static_cast<std::uint64_t>(
        std::count_if(listed.begin(), listed.end(), [&](const Listed& entry) { return test(entry.document); }));
  };
  // Replaces the total that list_page counted before the category and purpose were applied. The
  // filter and folder below do not change these counts, so they stay the same whichever filter is
  // chosen.
  counts["all"] = static_cast<std::uint64_t>(listed.size());
  counts["recent"] = count(is_recent);
  counts["favorites"] = count(is_favorite);

  const std::string_view filter = query_value(query, "filter");
  // An unknown filter name matches neither test and leaves the list whole.
  if (filter == "recent") keep_only(listed, is_recent);
  if (filter == "favorites") keep_only(listed, is_favorite);
  // Items outside a folder have a null folder_id or none, so they match no folder name.
  if (const std::string_view folder = query_value(query, "folder"); !folder.empty()) {
    keep_only(listed, [folder](const json::Value& document) {
      const json::Value* folder_id = find_member(document, "folder_id");
      return folder_id && folder_id->is_string() && folder_id->get_ref<const std::string&>() == folder;
    });
  }

  const std::string_view sort = query_value(query, "sort");
  // The stable sort leaves items with equal names in id order. Names are compared as lowercased
  // bytes, not by the rules of a language.
  if (sort == "name") {
    std::stable_sort(listed.begin(), listed.end(),
                     [](const Listed& a, const Listed& b) { return a.lower_name < b.lower_name; });
  } else if (sort != "oldest") {
    // A missing or unknown sort lands here too, so newest first is the default.
    std::reverse(listed.begin(), listed.end());
  }

  auto listed_folders = folder_list(db);
  if (!listed_folders) return Error{listed_folders.error()};
  folders = std::move(*listed_folders);
  return {};
}

// The order of steps matters: the search narrows everything, the category tallies are taken next,
// then the category and media filters run, and paging comes last. Tallies thus follow the search
// but not the chosen category.
Result<json::Value> list_page(sqlite::Connection& db, Collection collection, bool choices,
                              std::span<const QueryPair> query) {
  auto bodies = collection_bodies(db, collection);
  if (!bodies) return Error{bodies.error()};
  auto documents = parse_stored_bodies(collection, *bodies);
  if (!documents) return Error{documents.error()};

  const std::string search = core::lowercase(query_value(query, "q"));
  const bool sort_by_name = collection == Collection::media && query_value(query, "sort") == "name";
  std::vector<Listed> listed;
  listed.reserve(documents->size());
  for (json::Value& document : *documents) {
    // Lowercasing is skipped when nobody needs it. The empty name still passes the next test,
    // since an empty search is found at position 0 of any text.
    std::string lower_name =
        search.empty() && !sort_by_name ? std::string() : core::lowercase(text_member(document, "name"));
    if (lower_name.find(search) == std::string::npos) continue;
    listed.push_back({std::move(document), std::move(lower_name)});
  }

  // Choices are the whole searched list, without counts or pages.
  if (choices) return one_member("kits", take_documents(listed, 0, listed.size()));

  json::Value counts = json::Value::object();
  counts["all"] = static_cast<std::uint64_t>(listed.size());
  for (const Listed& entry : listed) {
    const json::Value* category = find_member(entry.document, "category");
    // A new key starts as null, which non_negative_integer reads as nothing, so its tally begins
    // at 1. Documents with the categories "news", none and "news" give all 3, news 2 and custom 1.
    json::Value& tally = counts[category && category->is_string() ? category->get<std::string>() : "custom"];
    const auto before = non_negative_integer(&tally);
    tally = before ? *before + 1 : std::uint64_t{1};
  }

  if (const std::string_view category = query_value(query, "category"); !category.empty() && category != "all") {
    keep_only(listed, [category](const json::Value& document) {
      const json::Value* own = find_member(document, "category");
      return own && own->is_string() && own->get_ref<const std::string&>() == category;
    });
  }

  json::Value folders = json::Value::array();
  if (collection == Collection::media) {
    if (auto narrowed = narrow_media(db, query, listed, counts, folders); !narrowed) return Error{narrowed.error()};
  }

  const std::uint64_t page = page_number(query_value(query, "cursor"));
  // With 50 entries, page 2 covers 24 to 48 and names "3" as the next cursor; page 3 starts at 48,
  // and its end of 72 is past the total, so the cursor is null.
  const std::uint64_t start = saturating_multiply(page - 1, page_size);
  const std::uint64_t end = saturating_add(start, page_size);
  const std::uint64_t total = listed.size();
  json::Value next_cursor = end < total ? json::Value(std::to_string(page + 1)) : json::Value(nullptr);

  json::Value answer = json::Value::object();
  // Both bounds are clamped to the total: page 3 of 50 entries gives the last 2, and a page beyond
  // the end gives an empty array.
  answer["assets"] = take_documents(listed, std::min(start, total), std::min(end, total));
  answer["caption_styles"] = caption_styles();
  answer["corners"] = logo_corners();
  answer["counts"] = std::move(counts);
  answer["folders"] = std::move(folders);
  // Each inner pair starts with a string, so the JSON library builds an object from this list, not
  // an array of pairs.
  answer["limits"] = {{"logo_kb", std::uint64_t{4096}}, {"music_kb", std::uint64_t{40960}}};
  answer["next_cursor"] = std::move(next_cursor);
  return answer;
}

}  // namespace

Result<json::Value> repository_read(const DocumentStore& store, std::string_view path,
                                    const std::vector<QueryPair>& query) {
  auto route = parse_route(path);
  if (!route) return Error{route.error()};
  auto db = open_database(store.folder());
  if (!db) return Error{db.error()};

  if (route->collection == Collection::preferences) {
    // All preferences live in one document with the slug "settings", so an item in the path is
    // ignored. Until one is stored, the defaults are answered.
    auto document = get_document(*db, Collection::preferences, "settings");
    if (!document) return Error{document.error()};
    return *document ? std::move(**document) : default_preferences();
  }
  if (route->collection == Collection::media_folders) {
    auto folders = folder_list(*db);
    if (!folders) return folders;
    return one_member("folders", std::move(*folders));
  }
  // "choices" is a reserved word here: a document with that slug cannot be read through this
  // route. A path such as "templates/" has an empty item and is looked up as one, not listed.
  if (route->item && *route->item != "choices") {
    auto document = get_document(*db, route->collection, *route->item);
    if (!document) return Error{document.error()};
    if (!*document) return Error{"The local item was not found."};
    if (route->collection != Collection::templates) return one_member("kit", std::move(**document));
    json::Value answer = one_member("template", std::move(**document));
    answer["related"] = json::Value::array();
    return answer;
  }
  // An item that gets this far can only be "choices", so its presence alone selects that form.
  return list_page(*db, route->collection, route->item.has_value(), query);
}

}  // namespace quesk::library
