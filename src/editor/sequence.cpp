/*
 * Reshapes one segment of a spec document into a JSON entry with its source and timeline times,
 * audio, framing, transition, speed and colour. sequence_section reads the segment and leaves
 * audio and framing to helpers that reduce each `kind` to a fixed set of forms. Only a layout
 * framing looks beyond the segment, into the spec's `/frame/shots`, for a shot with the same
 * source range, layout and crop points. Nothing is kept between calls.
 */
#include "editor/sections.h"

#include <string>

namespace quesk::editor {

namespace {

// The defaults make boxes comparable: {"x": 0.2} becomes x 0.2, y 0.5, zoom 1.0 and equals a box
// that writes those values out.
Value crop_point(const Value& box) {
  Value point = Value::object();
  point["x"] = number_or(box, "/x", 0.5);
  point["y"] = number_or(box, "/y", 0.5);
  point["zoom"] = number_or(box, "/zoom", 1.0);
  // An absent shape stays absent, so a point with a shape never equals one without in
  // find_layout_shot.
  if (const auto shape = number_at(box, "/shape")) point["shape"] = *shape;
  return point;
}

Value audio_form(const Value* audio) {
  const Value* kind = member(audio, "kind");
  Value out = Value::object();
  if (kind && kind->is_string() && *kind == "detached") {
    const Value source = copy_start_end(member(audio, "source"));
    const Value* gain = member(audio, "gain_db");
    const Value* fade_in = member(audio, "fade_in_ms");
    const Value* fade_out = member(audio, "fade_out_ms");
    out["kind"] = "detached";
    out["media"] = copy_or_null(member(audio, "media"));
    out["sourceStartMs"] = source["start"];
    out["sourceEndMs"] = source["end"];
    out["gainDb"] = gain ? *gain : Value(0.0);
    out["fadeInMs"] = fade_in ? *fade_in : Value(0);
    out["fadeOutMs"] = fade_out ? *fade_out : Value(0);
  } else if (kind && kind->is_string() && *kind == "muted") {
    out["kind"] = "muted";
  } else {
    // A missing or unknown kind also ends here.
    out["kind"] = "linked";
  }
  return out;
}

Value framing_form(const Value& spec, const Value& segment) {
  const Value* framing = member(&segment, "framing");
  const auto kind = framing ? text_at(*framing, "/kind") : std::nullopt;
  Value out = Value::object();
  if (kind == "fill") {
    out["kind"] = "fill";
    out["x"] = number_or(*framing, "/x", 0.5);
    out["y"] = number_or(*framing, "/y", 0.5);
  } else if (kind == "fit") {
    out["kind"] = "fit";
  } else if (kind == "layout") {
    // The fallback name is used for the shot search as well as for the entry.
    const std::string layout = text_at(*framing, "/layout").value_or("active_speaker");
    const Value source = copy_start_end(member(&segment, "source"));
    const std::vector<Value> points = copy_crop_points(member(framing, "boxes"));
    out["kind"] = "layout";
    out["layout"] = layout;
    // Stays null unless a matching shot has a `reframe` object, so a layout entry always has this
    // key, unlike `boxes`.
    out["frame"] = nullptr;
    if (const Value* shots = at(spec, "/frame/shots"); shots && shots->is_array()) {
      const Value* shot = find_layout_shot(*shots, source, layout, points);
      if (const Value* reframe = member(shot, "reframe"); reframe && reframe->is_object())
        out["frame"] = crop_and_layout_section(reframe);
    }
    if (!points.empty()) out["boxes"] = points;
  } else {
    out["kind"] = "auto";
  }
  return out;
}

}  // namespace

// Null or a non-array gives an empty list, so a segment without boxes can match a shot without
// boxes.
std::vector<Value> copy_crop_points(const Value* boxes) {
  std::vector<Value> points;
  if (!boxes || !boxes->is_array()) return points;
  for (const auto& box : *boxes) points.push_back(crop_point(box));
  return points;
}

// The first shot that agrees on all three wins; the points must agree in number and order too. The
// result points into `shots` and must not outlive it.
const Value* find_layout_shot(const Value& shots, const Value& source_range, const std::string& layout,
                              const std::vector<Value>& points) {
  if (!shots.is_array()) return nullptr;
  for (const auto& shot : shots) {
    if (copy_start_end(member(&shot, "source")) != source_range) continue;
    // A shot without an `asked` text never matches.
    if (text_at(shot, "/asked") != layout) continue;
    if (copy_crop_points(member(&shot, "boxes")) != points) continue;
    return &shot;
  }
  return nullptr;
}

Value sequence_section(const Value& spec, std::uint64_t index, const Value& segment) {
  const Value source = copy_start_end(member(&segment, "source"));
  const Value output = copy_start_end(member(&segment, "output"));
  const Value* transition = member(&segment, "transition");
  Value entry = Value::object();
  entry["id"] = "clip-" + std::to_string(index);
  entry["media"] = copy_or_null(member(&segment, "media"));
  entry["sourceStartMs"] = source["start"];
  entry["sourceEndMs"] = source["end"];
  entry["timelineStartMs"] = output["start"];
  entry["timelineEndMs"] = output["end"];
  entry["audio"] = audio_form(member(&segment, "audio"));
  entry["framing"] = framing_form(spec, segment);
  entry["transition"] = copy_or_null(transition);
  entry["speed"] = number_or(segment, "/speed", 1.0);
  entry["colour"] = read_colour_grade(segment);
  return entry;
}

}  // namespace quesk::editor
