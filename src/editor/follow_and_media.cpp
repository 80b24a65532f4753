/*
 * Builds two parts of the clip document: the follow section and the entry for one media file.
 * follow_section needs a targets array and hands its lists to map_objects, which runs the small
 * entry functions over their object elements. media_entry joins a path from the spec with the
 * project's record for it, if there is one, and with a check that the file exists; what the record
 * can't supply becomes a default or null.
 */
#include "editor/sections.h"

#include "records/value_helpers.h"

namespace quesk::editor {

namespace {

Value anchor_entry(const Value& anchor) {
  Value area = Value::object();
  for (const char* side : {"x", "y", "width", "height"})
    area[side] = number_or(anchor, std::string("/rect/") + side, 0.0);
  return {{"sourceMs", ms_at(anchor, "/source_ms")},
          {"area", std::move(area)},
          {"corrected", boolean_at(anchor, "/corrected").value_or(false)}};
}

Value target_entry(const Value& target) {
  const auto label = text_at(target, "/label");
  return {{"id", text_at(target, "/id").value_or("")},
          {"label", label ? Value(*label) : Value(nullptr)},
          {"kind", text_at(target, "/kind").value_or("object")},
          {"anchors", map_objects(member(&target, "anchors"), anchor_entry)},
          {"track", text_at(target, "/track").value_or("")}};
}

// The range comes from start_ms and end_ms on the item itself, beside target and reason, so the
// whole item is passed.
Value review_entry(const Value& item) {
  return {{"target", text_at(item, "/target").value_or("")},
          {"range", read_ms_range(&item)},
          {"reason", text_at(item, "/reason").value_or("lost")}};
}

// Adapts read_ms_range, which takes a pointer, to the signature map_objects calls.
Value apart_entry(const Value& item) { return read_ms_range(&item); }

template <class T>
Value optional_value(const std::optional<T>& value) {
  return value ? Value(*value) : Value(nullptr);
}

}  // namespace

Value follow_section(const Value* follow) {
  const Value* targets = member(follow, "targets");
  // Passing this test also proves that follow is a non-null object, which the dereferences below
  // rely on.
  if (!targets || !targets->is_array()) return nullptr;
  const auto priority = text_at(*follow, "/priority");
  Value out = Value::object();
  out["targets"] = map_objects(targets, target_entry);
  out["range"] = read_ms_range(member(follow, "range"));
  out["style"] = text_at(*follow, "/style").value_or("tight");
  out["padding"] = number_or(*follow, "/padding", 0.0);
  out["group"] = text_at(*follow, "/group").value_or("together");
  out["priority"] = optional_value(priority);
  out["showMarker"] = boolean_at(*follow, "/show_marker").value_or(false);
  out["automatic"] = text_at(*follow, "/automatic").value_or("blurred_background");
  out["review"] = map_objects(member(follow, "review"), review_entry);
  out["apart"] = map_objects(member(follow, "apart"), apart_entry);
  return out;
}

std::optional<Value> media_entry(const records::Project& project, const Value& item) {
  if (!item.is_string()) return std::nullopt;
  const std::string& path = item.get_ref<const std::string&>();
  const records::ProjectMedia* record = nullptr;
  // The first record with this path wins; without one, record stays null and each use below has to
  // allow for that.
  for (const auto& media : project.media)
    if (media.path == path) {
      record = &media;
      break;
    }
  const bool ready = names_regular_file(path);
  // Proxy and thumbnail URLs are made from the recorded paths without a look at the disk.
  const auto url_of = [](const std::optional<std::string>& file) {
    return file ? Value(asset_url(*file)) : Value(nullptr);
  };
  // Takes a pointer to a ProjectMedia field that holds an optional. Null in the output thus means
  // either no record or no value in it.
  const auto r = [&](auto member) { return record ? optional_value(record->*member) : Value(nullptr); };

  Value out = Value::object();
  out["id"] = record ? record->id.to_string() : file_name_text(path);
  out["kind"] = record ? record->kind : std::string("video");
  out["name"] = record ? record->name : file_name_text(path);
  // state and failure come from the one check above, so they agree; url is set either way.
  out["state"] = ready ? "ready" : "missing";
  out["failure"] = ready ? Value(nullptr) : Value("This file is not where the project last saw it.");
  out["sourceUrl"] = r(&records::ProjectMedia::source_url);
  out["path"] = path;
  out["url"] = asset_url(path);
  out["proxyUrl"] = record ? url_of(record->proxy_path) : Value(nullptr);
  out["thumbnailsUrl"] = record ? url_of(record->thumbnails_path) : Value(nullptr);
  out["thumbnailColumns"] = r(&records::ProjectMedia::thumbnail_columns);
  out["thumbnailRows"] = r(&records::ProjectMedia::thumbnail_rows);
  out["durationMs"] = r(&records::ProjectMedia::duration_ms);
  out["width"] = r(&records::ProjectMedia::width);
  out["height"] = r(&records::ProjectMedia::height);
  out["frameRate"] = r(&records::ProjectMedia::frame_rate);
  out["videoCodec"] = r(&records::ProjectMedia::video_codec);
  out["audioCodec"] = r(&records::ProjectMedia::audio_codec);
  out["audioChannels"] = r(&records::ProjectMedia::audio_channels);
  out["audioSampleRate"] = r(&records::ProjectMedia::audio_sample_rate);
  out["sizeBytes"] = r(&records::ProjectMedia::size_bytes);
  // A file without a record is taken to have sound; with one, the presence of an audio codec
  // decides.
  out["hasAudio"] = record ? record->audio_codec.has_value() : true;
  out["peaks"] = record ? records::numbers_to_json_array(record->peaks) : Value::array();
  out["beatsMs"] = record ? records::integers_to_json_array(record->beats_ms) : Value::array();
  return out;
}

}  // namespace quesk::editor
