#pragma once
// How captions, logos and pictures are drawn over a frame: the description the
// editor's stage draws from too, carried inside the engine.

#include <string>
#include <vector>

namespace quesk::pipeline {

// One weight of a typeface, as libass finds it among the program's fonts.
struct TypefaceFace {
  int weight = 700;
  std::string name;        // the family name the face's files give themselves
  std::string postscript;  // and their PostScript name, which libass names the face it took by
};

struct Typeface {
  std::string id, stem;  // the files are "<stem>-<subset>-<weight>-normal.woff2"
  std::vector<TypefaceFace> faces;
  double cell = 1;  // a line's height in em: libass sizes a font by it, and the stage spaces lines by it
};

struct Drawing {
  std::vector<Typeface> typefaces;     // the first is the default
  double wrap_width = 0.92;            // the caption text's widest line, a fraction of the frame width
  double spoken_box_padding = 0.12;    // the box behind the spoken word reaches this far beside it, in em
  std::vector<std::string> revealing;  // styles whose words appear as they are spoken
  double corner_scale = 0.12;          // a corner picture's width when it has none, a fraction of the frame width
  double corner_margin = 0.04;         // a corner picture's distance from the safe edges, a fraction of the frame width
};

const Drawing& drawing();

// The typeface `id`; an unknown id means the first.
const Typeface& typeface_of(std::string_view id);

// The face of `typeface` drawn for a weight of 700 or 900: the nearest it has, the heavier of two as near.
const TypefaceFace& face_for(const Typeface& typeface, int weight);

// The face of any typeface that names itself `name`; none for a name of no face of ours.
const TypefaceFace* face_named(std::string_view name);

}  // namespace quesk::pipeline
