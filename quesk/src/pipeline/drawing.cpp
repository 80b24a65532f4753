/*
 * Parses the drawing description built into the program into one Drawing and answers lookups over
 * its typefaces. The first use of drawing() does the parsing; typeface_of and face_named search
 * that same object, so what they return points into it and is never the caller's to free.
 */
#include "pipeline/drawing.h"

#include <cstdlib>

#include "core/json.h"
#include "drawing_description.h"
#include "pipeline/spec_values.h"

namespace quesk::pipeline {

const Drawing& drawing() {
  // Initialised once, even when several threads make the first call together; later calls only
  // return it.
  static const Drawing read = [] {
    auto parsed = json::parse_value(drawing_description);
    // The build checks the file; a broken one is a fault of the program, not of the user's input.
    if (!parsed) std::abort();
    const json::Value& all = *parsed;
    Drawing d;
    for (const auto& t : get(all, "typefaces")) {
      Typeface typeface{
          get(t, "id").get<std::string>(), get(t, "stem").get<std::string>(), {}, number_or(t, "cell", 1)};
      for (const auto& f : get(t, "faces"))
        typeface.faces.push_back({static_cast<int>(number_or(f, "weight", 700)), get(f, "name").get<std::string>(),
                                  get(f, "postscript").get<std::string>()});
      d.typefaces.push_back(std::move(typeface));
    }
    const json::Value& captions = get(all, "captions");
    // The value already in `d` is passed as the fallback, which keeps these defaults in the struct
    // alone.
    d.wrap_width = number_or(captions, "wrapWidth", d.wrap_width);
    d.spoken_box_padding = number_or(captions, "spokenBoxPadding", d.spoken_box_padding);
    for (const auto& name : get(captions, "revealing")) d.revealing.push_back(name.get<std::string>());
    const json::Value& corners = get(all, "corners");
    d.corner_scale = number_or(corners, "scale", d.corner_scale);
    d.corner_margin = number_or(corners, "margin", d.corner_margin);
    return d;
  }();
  return read;
}

const Typeface& typeface_of(std::string_view id) {
  for (const auto& typeface : drawing().typefaces)
    if (typeface.id == id) return typeface;
  // Needs at least one typeface in the description, since front() of an empty vector is undefined.
  return drawing().typefaces.front();
}

const TypefaceFace& face_for(const Typeface& typeface, int weight) {
  const TypefaceFace* best = &typeface.faces.front();
  // With faces of 700 and 900, a weight of 800 is 100 from both, so 900 wins in whichever order
  // they are listed.
  for (const auto& face : typeface.faces)
    if (std::abs(face.weight - weight) < std::abs(best->weight - weight) ||
        (std::abs(face.weight - weight) == std::abs(best->weight - weight) && face.weight > best->weight))
      best = &face;
  return *best;
}

const TypefaceFace* face_named(std::string_view name) {
  for (const auto& typeface : drawing().typefaces)
    for (const auto& face : typeface.faces)
      if (face.name == name) return &face;
  return nullptr;
}

}  // namespace quesk::pipeline
