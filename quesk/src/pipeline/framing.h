#pragma once
// How a clip's picture is made from the recording: the layout, its panes, and
// crops that follow the people found in the picture through the clip.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "pipeline/options.h"
#include "pipeline/side_files.h"

namespace quesk::pipeline {

struct FrameSize {
  int width = 0, height = 0;
};

// A rectangle in pixels.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where a moving crop stands at one moment of the clip.
struct CropKey {
  std::uint64_t clip_ms = 0;
  std::uint64_t source_ms = 0;
  int x = 0, y = 0;   // top-left corner in the recording's pixels
  bool jump = false;  // a cut: the crop jumps here instead of gliding from the key before
};

// A crop of one size whose place changes through the clip.
struct CropPath {
  int width = 0, height = 0;
  std::vector<CropKey> keys;  // at least one, in clip order

  // An ffmpeg expression of the crop's left (or top) edge at the clip time `t`, in seconds.
  std::string expression(bool horizontal) const;
};

struct Pane {
  Box cell;  // in the output frame
  CropPath crop;
};

struct FramePlan {
  std::string layout;
  json::Value fallback;     // null, or {asked, reason}
  std::vector<Pane> panes;  // at least one, top to bottom; the first one's crop stands for the clip's
  double frame_strip = 0;   // share of the height that shows the whole frame below
  double coverage = 0;      // share of the clip in which the main person is seen
  bool fitted = false;      // the recording already has the clip's shape
};

struct FramingInputs {
  const Options& options;
  const Visual& visual;
  const MediaDescription& media;
  FrameSize source;
};

FramePlan plan_frame(const FramingInputs& in, const Moment& moment, FrameSize output);

// Where a layout's `count` panes sit in the frame, in even pixels: a grid of 4
// is 2 x 2, action over the frame keeps `frame_strip` of the height below, the
// rest are rows.
std::vector<Box> layout_cells(std::string_view layout, std::size_t count, double frame_strip, FrameSize frame);

}  // namespace quesk::pipeline
