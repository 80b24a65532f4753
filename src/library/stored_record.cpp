/*
 * Turns stored body text into JSON values and gives brand kits their full set of members. Parsing
 * refuses text that is not an object, then normalises kits, so readers can rely on the members
 * being there. The normaliser changes the kit in place and gives the same result when run again,
 * so it serves both reading and writing.
 */
#include "library/stored_record.h"

#include <cstdint>
#include <string>
#include <utility>

#include "core/unicode.h"

namespace quesk::library {

Result<json::Value> parse_stored_body(Collection collection, std::string_view body) {
  auto value = json::parse_value(body);
  if (!value) return Error{value.error()};
  if (!value->is_object()) return Error{std::string(invalid_record_text)};
  if (collection == Collection::brand_kits) normalize_brand_kit(*value);
  return value;
}

Result<std::vector<json::Value>> parse_stored_bodies(Collection collection, const std::vector<std::string>& bodies) {
  std::vector<json::Value> documents;
  documents.reserve(bodies.size());
  for (const std::string& body : bodies) {
    auto document = parse_stored_body(collection, body);
    // One bad body fails the whole list, and the documents read before it are dropped.
    if (!document) return Error{document.error()};
    documents.push_back(std::move(*document));
  }
  return documents;
}

void normalize_brand_kit(json::Value& kit) {
  static const std::pair<const char*, json::Value> defaults[] = {
      {"is_default", false},
      {"highlight", nullptr},
      {"text", nullptr},
      {"outline", nullptr},
      {"uppercase", nullptr},
      {"scale", nullptr},
      {"caption_style", nullptr},
      {"logo_url", nullptr},
      {"logo_uuid", nullptr},
      {"logo_name", nullptr},
      {"logo_corner", "top_right"},
      {"logo_scale", 0.12},
      {"logo_opacity", 1.0},
      {"music_uuid", nullptr},
      {"music_name", nullptr},
      {"music_gain", -18.0},
      {"ducking", true},
      {"hook_card", false},
      {"hook_seconds", 2.0},
      {"projects_count", std::uint64_t{0}},
  };
  for (const auto& [name, value] : defaults) {
    // Only a missing member gets its default. One that is present keeps its value, even null: a
    // stored music_gain of null does not become -18.
    if (!kit.contains(name)) kit[name] = value;
  }
  for (const char* name : {"highlight", "text", "outline", "caption_style"}) {
    json::Value& member = kit[name];
    if (!member.is_string()) continue;
    // The trimmed view points into the member's own text, so a new string is built from it before
    // the member is assigned.
    const std::string_view trimmed = core::trim_white_space(member.get_ref<const std::string&>());
    member = trimmed.empty() ? json::Value(nullptr) : json::Value(std::string(trimmed));
  }
  // Worked out anew each time, so a stored has_music never outlives its music_uuid. The defaults
  // above have made sure that music_uuid exists.
  kit["has_music"] = kit["music_uuid"].is_string();
}

}  // namespace quesk::library
