#pragma once
// What a follow makes of its stored trackings: the stretches to review, the
// stretches where the subjects were too far apart for one frame, and the
// boxes each recording segment's framing keeps in view.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/json.h"

namespace quesk::clip {

// Fractions of the recording's picture.
struct Box {
  double x = 0, y = 0, width = 0, height = 0;
  double centre_x() const { return x + width / 2; }
  double centre_y() const { return y + height / 2; }
};

// Reads the stored tracking of a key; none when it is not there.
using TrackingReader = std::function<std::optional<json::Value>(const std::string& key)>;

// The shape of what one frame shows of the picture: the window's width and
// height as fractions of the picture, for a frame of `frame_aspect` (width
// over height) cut from a picture of `picture_aspect`.
Box window_shape(double frame_aspect, double picture_aspect);

// The window shape of the spec's frame.
Box frame_window(const json::Value& spec, double picture_aspect);

// Where the trackings were unsure or lost, and every camera cut they cross:
// [{target, start_ms, end_ms, reason}].
json::Value follow_review(const json::Value& targets, const TrackingReader& tracking);

// Where two or more targets did not fit one window: [{start_ms, end_ms}].
json::Value follow_apart(const json::Value& follow, const TrackingReader& tracking, const Box& window);

// Gives each recording segment inside the follow's range the framing
// {kind "follow", boxes [{source_ms, x, y, width, height}]}: the area to keep
// in view, one box per tracked moment where it moves. Without a follow, a
// segment framed so goes back to automatic framing. A renderer centres the
// frame's window (window_shape) on each box as far as the picture allows.
// A follow that shows its marker gets one marker path per target:
// {time (from the span's start), x, y, size}.
void frame_segments_on_follow(json::Value& spec, const TrackingReader& tracking, double picture_aspect);

}  // namespace quesk::clip
