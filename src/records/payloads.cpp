/*
 * Builds the JSON that passes between the native side and the front end: compact text for the
 * queue and the project lists, typed records read back from tracking asks, and single members put
 * into an object under construction. Member names and their order come from the `record()`
 * declarations in the headers, so a change there changes what is written here. Functions that can
 * fail return a `Status` or `Result`; the others return nothing or a plain value. Nothing is kept
 * between calls: output goes into the string, writer or object the caller hands in.
 */
#include "records/payloads.h"

#include <algorithm>

#include "core/unicode.h"
#include "records/value_helpers.h"

namespace quesk::records {

void serialize_queue_status(const QueueStatus& status, std::string& out) {
  // No path inside: the writer cannot fail.
  json::Writer writer(out, json::Style::compact);
  json::Codec<QueueStatus>::write(writer, status);
}

ProjectRow project_row(const Project& project) {
  ProjectRow row;
  row.id = project.id;
  row.name = project.name;
  row.created_at_ms = project.created_at_ms;
  row.preset = project.options.preset;
  row.source_site = project.source_site;
  row.source_url = project.source_url;
  row.clips_count = project.clips.size();
  row.job = project.job;
  // An empty poster path counts as no poster. The search then skips clips whose cover is absent or
  // empty, so covers of none, "" and "b.jpg" give "b.jpg"; with no usable cover the row's
  // `cover_path` stays unset.
  if (project.poster_path && !project.poster_path->empty()) {
    row.cover_path = project.poster_path;
  } else {
    const auto clip = std::find_if(project.clips.begin(), project.clips.end(),
                                   [](const Clip& c) { return c.cover_path && !c.cover_path->empty(); });
    if (clip != project.clips.end()) row.cover_path = clip->cover_path;
  }
  return row;
}

Status serialize_project_rows(const std::vector<ProjectRow>& rows, std::string& out) {
  return json::write_compact(rows, out);
}

// Writes a key and then its value, so the writer must be inside an open object.
void field_account(json::Writer& writer, const std::optional<Account>& account) {
  writer.key("account");
  json::Codec<std::optional<Account>>::write(writer, account);
}

// The anchors inside each target are strict records too, so a misspelt key in one anchor fails the
// whole read.
Result<std::vector<AskedTarget>> read_asked_targets(const json::Value& value) {
  return json::read_from_value<std::vector<AskedTarget>>(value);
}

Result<std::vector<AskedAnchor>> read_asked_anchors(const json::Value& value) {
  return json::read_from_value<std::vector<AskedAnchor>>(value);
}

bool media_folder_name_taken(std::span<const json::Value> folders, std::string_view id, std::string_view wanted) {
  const std::string wanted_lower = core::lowercase(wanted);
  for (const json::Value& folder : folders) {
    std::string_view name;
    if (folder.is_object()) {
      const auto own_id = folder.find("id");
      // The folder being renamed is passed over, so it may keep its name or change only its case.
      // An entry without a text `id` cannot be recognised this way and is still compared.
      if (own_id != folder.end() && own_id->is_string() && own_id->get_ref<const std::string&>() == id) continue;
      const auto folder_name = folder.find("name");
      if (folder_name != folder.end() && folder_name->is_string()) name = folder_name->get_ref<const std::string&>();
    }
    // An entry that is not an object reaches this line with an empty name, so it too clashes with
    // a wanted "".
    if (core::lowercase(name) == wanted_lower) return true;
  }
  return false;
}

// ---- member builders ---------------------------------------------------------------------

void value_map_field_string(json::Value& object, std::string_view name, std::string_view text) {
  object[std::string(name)] = string_to_json_value(text);
}

void value_map_field_opt_string(json::Value& object, std::string_view name, const std::optional<std::string>& text) {
  object[std::string(name)] = optional_string_to_json_value(text);
}

Status value_map_field_path(json::Value& object, std::string_view name, const std::filesystem::path& path) {
  auto value = path_to_json_value(path);
  // Must come before the subscript below, which would itself create the member as null and leave
  // it behind on failure.
  if (!value) return Error{value.error()};
  object[std::string(name)] = std::move(*value);
  return {};
}

void value_map_field_opt_u32(json::Value& object, std::string_view name, std::optional<std::uint32_t> value) {
  object[std::string(name)] = json::Codec<std::optional<std::uint32_t>>::to_value(value);
}

void value_map_field_opt_u64(json::Value& object, std::string_view name, std::optional<std::uint64_t> value) {
  object[std::string(name)] = json::Codec<std::optional<std::uint64_t>>::to_value(value);
}

void value_map_field_u64(json::Value& object, std::string_view name, std::uint64_t value) {
  object[std::string(name)] = value;
}

void value_map_field_frame_rate(json::Value& object, std::optional<double> frame_rate) {
  object["frame_rate"] = json::Codec<std::optional<double>>::to_value(frame_rate);
}

void value_map_field_peaks(json::Value& object, std::span<const double> peaks) {
  object["peaks"] = numbers_to_json_array(peaks);
}

void value_map_field_beats(json::Value& object, std::span<const std::uint64_t> beats_ms) {
  object["beats_ms"] = integers_to_json_array(beats_ms);
}

void value_map_field_custom_threads(json::Value& object, std::uint64_t threads) {
  value_map_field_u64(object, "custom_threads", threads);
}

}  // namespace quesk::records
