/*
 * Builds the entry for one overlay from its spec object. overlay_section reads the nested kind and
 * placement objects and leaves look, framing and motion to helpers that accept null, so an overlay
 * with missing parts still gives an entry with the same keys. Some absent parts become null, while
 * others get fixed defaults.
 */
#include "editor/sections.h"

#include <cstdio>
#include <string>

namespace quesk::editor {

namespace {

// A colour without an integer alpha is not transparent: an empty optional never equals 0.
bool fully_transparent(const Value& colour) { return whole_number(member(&colour, "a")) == 0u; }

Value look_background(const Value* background) {
  if (!background || !background->is_object() || fully_transparent(*background)) return nullptr;
  std::string text = colour_to_hex(background).value_or("#000000");
  // Alpha is added only below 255, so {r: 0, g: 0, b: 0, a: 128} gives "#00000080" and an opaque
  // colour gets no suffix. The limit also makes the two digits and the terminator fit the buffer.
  if (const auto alpha = whole_number(member(background, "a")); alpha && *alpha < 255) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(*alpha));
    text += digits;
  }
  return text;
}

// Tells two cases apart: null when no outline object is given, "none" when one is given with alpha
// 0. Any other alpha is left out of the text.
Value look_outline(const Value* outline) {
  if (!outline || !outline->is_object()) return nullptr;
  if (fully_transparent(*outline)) return "none";
  return colour_to_hex(outline).value_or("#000000");
}

Value text_look(const Value* look) {
  const Value empty = Value::object();
  // Binds to an existing object instead of copying, so empty must live as long as from.
  const Value& from = look && look->is_object() ? *look : empty;
  const auto align = text_at(from, "/align");
  Value out = Value::object();
  // An absent or unknown alignment becomes center; the optional is dereferenced only after a
  // match.
  out["align"] = align == "left" || align == "right" ? *align : std::string("center");
  out["background"] = look_background(member(&from, "background"));
  out["bold"] = boolean_at(from, "/bold").value_or(false);
  out["outline"] = look_outline(member(&from, "outline"));
  out["shadow"] = boolean_at(from, "/shadow").value_or(false);
  out["tracking"] = number_or(from, "/tracking", 0.0);
  out["typeface"] = text_at(from, "/typeface").value_or("inter");
  out["uppercase"] = boolean_at(from, "/uppercase").value_or(false);
  return out;
}

Value overlay_framing(const Value* framing) {
  const auto kind = framing ? text_at(*framing, "/kind") : std::nullopt;
  if (kind == "picture_in_picture") {
    Value speaker = Value::object();
    speaker["x"] = number_or(*framing, "/speaker/x", 0.04);
    speaker["y"] = number_or(*framing, "/speaker/y", 0.04);
    speaker["width"] = number_or(*framing, "/speaker/width", 0.36);
    speaker["height"] = number_or(*framing, "/speaker/height", 0.36);
    return {{"kind", "picture_in_picture"}, {"speaker", std::move(speaker)}};
  }
  if (kind == "split") return {{"kind", "split"}};
  return nullptr;
}

Value overlay_motion(const Value* motion) {
  const Value empty = Value::object();
  const Value& from = motion && motion->is_object() ? *motion : empty;
  Value out = Value::object();
  out["enter"] = text_at(from, "/enter").value_or("none");
  out["exit"] = text_at(from, "/exit").value_or("none");
  out["ms"] = whole_number(member(&from, "ms")).value_or(400);
  return out;
}

}  // namespace

Value overlay_section(std::uint64_t position, const Value& entry) {
  const Value* kind = member(&entry, "kind");
  const Value* placement = member(&entry, "placement");
  const auto kind_text = text_at(entry, "/kind/kind");
  const auto path = text_at(entry, "/kind/path");
  const auto colour = colour_to_hex(at(entry, "/kind/color"));

  Value out = Value::object();
  // The id comes from the position alone, so it changes when the overlay's position does.
  out["id"] = "overlay-" + std::to_string(position);
  out["kind"] = kind_text.value_or("image");
  out["path"] = path ? Value(*path) : Value(nullptr);
  out["url"] = path ? Value(asset_url(*path)) : Value(nullptr);
  // Copied whatever its JSON type, unlike the path, which must be text.
  out["text"] = copy_or_null(member(kind, "text"));
  out["size"] = number_or_null(entry, "/kind/size");
  out["color"] = colour ? Value(*colour) : Value(nullptr);
  out["fromMs"] = number_or(entry, "/kind/from_ms", 0.0);
  out["keepAudio"] = boolean_at(entry, "/kind/keep_audio").value_or(false);
  // Tests the text read from the spec, not the default: an entry without a kind is an image and
  // gets no look.
  out["look"] = kind_text == "text" ? text_look(member(kind, "look")) : Value(nullptr);
  out["range"] = copy_start_end(member(&entry, "range"));
  out["placement"] = text_at(entry, "/placement/kind").value_or("fill");
  out["area"] = copy_or_null(member(placement, "rect"));
  out["corner"] = copy_or_null(member(placement, "corner"));
  out["scale"] = number_or_null(entry, "/placement/scale");
  out["opacity"] = number_or(entry, "/opacity", 1.0);
  out["motion"] = overlay_motion(member(&entry, "motion"));
  out["crop"] = {{"x", number_or(entry, "/crop/x", 0.5)},
                 {"y", number_or(entry, "/crop/y", 0.5)},
                 {"zoom", number_or(entry, "/crop/zoom", 1.0)}};
  out["framing"] = overlay_framing(member(&entry, "framing"));
  return out;
}

}  // namespace quesk::editor
