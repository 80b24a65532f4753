/*
 * Turns the spec's audio settings into the document's audio object: sound layers, speech gain,
 * music, mix and cleanup switches. Absent settings get a default here, so the editor finds the
 * same keys whatever the spec holds. Beats, and the music's duration, are not in the spec; they
 * come from the project's media records, looked up by file path.
 */
#include "editor/sections.h"

#include <string>

#include "records/value_helpers.h"

namespace quesk::editor {

namespace {

// The first item with this exact path wins. The result points into `media`, so it must not outlive
// that vector or a change to it.
const records::ProjectMedia* media_match(const std::vector<records::ProjectMedia>& media, const std::string& path) {
  for (const auto& item : media)
    if (item.path == path) return &item;
  return nullptr;
}

Value beats_of(const records::ProjectMedia* match) {
  return match ? records::integers_to_json_array(match->beats_ms) : Value::array();
}

Value layer_entry(std::size_t index, const Value& layer, const std::vector<records::ProjectMedia>& media) {
  const std::string path = text_at(layer, "/path").value_or("");
  Value out = Value::object();
  // The id is the layer's position in the spec's list, so reordering or removing layers gives the
  // remaining ones other ids.
  out["id"] = "layer-" + std::to_string(index);
  out["kind"] = text_at(layer, "/kind").value_or("voiceover");
  out["path"] = path;
  out["url"] = asset_url(path);
  out["range"] = copy_start_end(member(&layer, "range"));
  out["fromMs"] = number_or(layer, "/from_ms", 0.0);
  out["gainDb"] = number_or(layer, "/gain_db", 0.0);
  out["fadeInMs"] = number_or(layer, "/fade_in_ms", 0.0);
  out["fadeOutMs"] = number_or(layer, "/fade_out_ms", 0.0);
  out["muted"] = boolean_at(layer, "/muted").value_or(false);
  out["envelope"] = map_objects(member(&layer, "envelope"), envelope_point_entry);
  out["beatsMs"] = beats_of(media_match(media, path));
  return out;
}

Value music_entry(const Value& music, const std::vector<records::ProjectMedia>& media) {
  const std::string path = text_at(music, "/path").value_or("");
  const records::ProjectMedia* match = media_match(media, path);
  Value out = Value::object();
  out["path"] = path;
  out["url"] = asset_url(path);
  // Music without a gain starts at -18 dB, where a layer starts at 0, and its ducking is on unless
  // the spec turns it off.
  out["gainDb"] = number_or(music, "/gain_db", -18.0);
  out["ducking"] = boolean_at(music, "/ducking/enabled").value_or(true);
  out["fadeInMs"] = number_or(music, "/fade_in_ms", 0.0);
  out["fadeOutMs"] = number_or(music, "/fade_out_ms", 0.0);
  out["beatsMs"] = beats_of(match);
  // Null stands both for music without a media record and for a record without a duration.
  out["durationMs"] = match && match->duration_ms ? Value(*match->duration_ms) : Value(nullptr);
  return out;
}

}  // namespace

Value audio_section(const Value& spec, const std::vector<records::ProjectMedia>& media) {
  Value layers = Value::array();
  if (const Value* list = at(spec, "/audio/layers"); list && list->is_array())
    for (std::size_t i = 0; i < list->size(); ++i) layers.push_back(layer_entry(i, (*list)[i], media));

  const Value* music = at(spec, "/audio/music");
  const Value* mix = at(spec, "/audio/mix");
  Value mix_entries = Value::object();
  for (const char* part : {"speech", "voiceover", "music", "effects"})
    mix_entries[part] = copy_gain_and_mute(mix, part);
  Value cleanup = Value::object();
  for (const char* name : {"denoise", "enhance", "compress", "normalize"})
    cleanup[name] = boolean_at(spec, std::string("/audio/cleanup/") + name).value_or(false);

  Value out = Value::object();
  out["layers"] = std::move(layers);
  out["speechGainDb"] = number_or(spec, "/audio/speech_gain_db", 0.0);
  // An absent or null music gives null, but an empty object still becomes an entry filled with
  // defaults.
  out["music"] = music && !music->is_null() ? music_entry(*music, media) : Value(nullptr);
  out["mix"] = std::move(mix_entries);
  out["cleanup"] = std::move(cleanup);
  return out;
}

}  // namespace quesk::editor
