/*
 * Turns the stored trackings of a follow's targets into lists and boxes for a clip's document. The
 * trackings are read afresh through the reader in each public call that needs them, and reduced to
 * samples: a time, a rect where the target was seen, and a state. The review walks one target's
 * samples at a time; the other uses of several targets first line their rects up by moment, in
 * time order, so that they can be joined. Sample times count from the recording's start, while
 * marker times count from the span's start. Boxes are fractions of the picture, compared with a
 * window of the frame's shape.
 */
#include "clip/follow.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace quesk::clip {

namespace {

using json::Value;

// The rect is empty where the stored sample has none, which the code below reads as not seen,
// whatever the state says.
struct Sample {
  std::uint64_t at_ms = 0;
  std::optional<Box> rect;
  std::string state;
};

// Falls back when the value is no object, the member is absent or it is not a number, so callers
// need no checks of their own.
double number(const Value& object, const char* name, double fallback = 0) {
  if (!object.is_object()) return fallback;
  const auto found = object.find(name);
  return found != object.end() && found->is_number() ? found->get<double>() : fallback;
}

std::vector<Sample> samples_of(const Value& tracking) {
  std::vector<Sample> samples;
  const auto found = tracking.is_object() ? tracking.find("samples") : tracking.end();
  if (!tracking.is_object() || found == tracking.end() || !found->is_array()) return samples;
  for (const auto& item : *found) {
    if (!item.is_object()) continue;
    // Negative times are raised to 0 first, because converting a negative double to an unsigned
    // integer is undefined.
    Sample sample{static_cast<std::uint64_t>(std::max(0.0, number(item, "at_ms"))), std::nullopt,
                  item.value("state", "lost")};
    if (const auto rect = item.find("rect"); rect != item.end() && rect->is_object())
      sample.rect = Box{number(*rect, "x"), number(*rect, "y"), number(*rect, "width"), number(*rect, "height")};
    samples.push_back(std::move(sample));
  }
  return samples;
}

// The smallest box around both: x 0.1 with width 0.2 and x 0.6 with width 0.1 give x 0.1 with
// width 0.6.
Box united(const Box& a, const Box& b) {
  const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  return {left, top, std::max(a.x + a.width, b.x + b.width) - left, std::max(a.y + a.height, b.y + b.height) - top};
}

// Every target's rect at each moment of the trackings, by target order.
std::map<std::uint64_t, std::vector<std::optional<Box>>> rects_by_moment(const Value& targets,
                                                                         const TrackingReader& tracking) {
  // Ordered by time, which the callers rely on when they walk it. A row has one place per target;
  // a target without a sample at that moment leaves its place empty.
  std::map<std::uint64_t, std::vector<std::optional<Box>>> moments;
  if (!targets.is_array() || !tracking) return moments;
  for (std::size_t t = 0; t < targets.size(); ++t) {
    const auto stored = tracking(targets[t].value("track", ""));
    if (!stored) continue;
    for (const auto& sample : samples_of(*stored)) {
      auto& row = moments[sample.at_ms];
      row.resize(targets.size());
      row[t] = sample.rect;
    }
  }
  for (auto& [at, row] : moments) row.resize(targets.size());
  return moments;
}

// The area to keep in view at one moment, by the follow's grouping; none when nothing is seen.
std::optional<Box> kept_area(const std::vector<std::optional<Box>>& rects, std::optional<std::size_t> priority,
                             const Box& window) {
  std::optional<Box> area;
  // The priority target's rect comes first, so the others are tested against it. When it is not
  // seen, the first seen rect in target order takes its place.
  if (priority && *priority < rects.size()) area = rects[*priority];
  for (const auto& rect : rects) {
    if (!rect) continue;
    if (!area) {
      // Only the width decides here. With a window 0.316 wide and the priority at 0.40 to 0.50, a
      // rect at 0.55 to 0.65 joins (0.25 wide), and one at 0.80 to 0.90 is left out (0.50).
      // Without a priority the area may outgrow the window.
      area = rect;
    } else if (!priority || united(*area, *rect).width <= window.width) {
      area = united(*area, *rect);
    }
  }
  return area;
}

Box padded(const Box& box, double padding) {
  // Half of the padding goes on either side, cut at the picture's edge: x 0.02, width 0.4 and
  // padding 0.2 give 0 to 0.46, not -0.02 to 0.46.
  const double dx = box.width * padding / 2, dy = box.height * padding / 2;
  const double left = std::max(0.0, box.x - dx), top = std::max(0.0, box.y - dy);
  return {left, top, std::min(1.0, box.x + box.width + dx) - left, std::min(1.0, box.y + box.height + dy) - top};
}

Value box_value(std::uint64_t at_ms, const Box& box) {
  const auto r = [](double v) { return std::round(v * 1e4) / 1e4; };
  return {{"source_ms", at_ms}, {"x", r(box.x)}, {"y", r(box.y)}, {"width", r(box.width)}, {"height", r(box.height)}};
}

bool moved(const Box& a, const Box& b) {
  // A fraction of the picture, about 4 pixels across a width of 1920. Smaller changes count as
  // standing still.
  constexpr double step = 0.002;
  return std::abs(a.x - b.x) > step || std::abs(a.y - b.y) > step || std::abs(a.width - b.width) > step ||
         std::abs(a.height - b.height) > step;
}

}  // namespace

Box frame_window(const json::Value& spec, double picture_aspect) {
  const Value frame = spec.value("frame", Value::object());
  // A document without a frame size counts as 9 by 16. The height is at least 1, so the division
  // never meets zero.
  return window_shape(number(frame, "width", 9) / std::max(1.0, number(frame, "height", 16)), picture_aspect);
}

Box window_shape(double frame_aspect, double picture_aspect) {
  // Written as negations so that NaN is caught too; such a shape gives the whole picture.
  if (!(frame_aspect > 0) || !(picture_aspect > 0)) return {0, 0, 1, 1};
  // A narrower frame keeps the full height: 9:16 from a 16:9 picture is 0.5625 / 1.7778, about
  // 0.316 of the width. A wider one keeps the full width instead.
  if (frame_aspect <= picture_aspect) return {0, 0, frame_aspect / picture_aspect, 1};
  return {0, 0, 1, picture_aspect / frame_aspect};
}

json::Value follow_review(const json::Value& targets, const TrackingReader& tracking) {
  Value review = Value::array();
  if (!targets.is_array() || !tracking) return review;
  for (const auto& target : targets) {
    const auto stored = tracking(target.value("track", ""));
    if (!stored) continue;
    const auto samples = samples_of(*stored);
    std::vector<Value> found;
    const auto entry = [&](std::uint64_t start, std::uint64_t end, const std::string& reason) {
      return Value{{"target", target.value("id", "")}, {"start_ms", start}, {"end_ms", end}, {"reason", reason}};
    };
    std::optional<std::size_t> open;
    // Runs one step past the last sample, so that a stretch still open there is closed too; the
    // bounds test on the next line keeps that step from reading a sample.
    for (std::size_t i = 0; i <= samples.size(); ++i) {
      const bool doubtful = i < samples.size() && (samples[i].state == "unsure" || samples[i].state == "lost");
      // A change between unsure and lost also ends a stretch, and the new one opens in the same
      // step. Unsure at 100 and 200, lost at 300 and tracked at 400 give 100 to 200 unsure and 300
      // to 300 lost.
      if (open && (!doubtful || samples[i].state != samples[*open].state)) {
        found.push_back(entry(samples[*open].at_ms, samples[i - 1].at_ms, samples[*open].state));
        open.reset();
      }
      if (doubtful && !open) open = i;
    }
    // The tracker does not know a new shot from a moving subject: every cut is worth a look.
    const Value cuts = stored->is_object() ? stored->value("cuts", Value::array()) : Value::array();
    for (const auto& cut : cuts.is_array() ? cuts : Value::array())
      if (cut.is_number_unsigned() && !samples.empty() && cut.get<std::uint64_t>() >= samples.front().at_ms &&
          cut.get<std::uint64_t>() <= samples.back().at_ms)
        found.push_back(entry(cut.get<std::uint64_t>(), cut.get<std::uint64_t>(), "camera_cut"));
    // Sorted within one target only; the review stays grouped by target. Being stable, it leaves a
    // doubtful stretch before a cut that starts at the same time.
    std::stable_sort(found.begin(), found.end(), [](const Value& a, const Value& b) {
      return a["start_ms"].get<std::uint64_t>() < b["start_ms"].get<std::uint64_t>();
    });
    for (auto& item : found) review.push_back(std::move(item));
  }
  return review;
}

json::Value follow_apart(const json::Value& follow, const TrackingReader& tracking, const Box& window) {
  Value apart = Value::array();
  const Value targets = follow.value("targets", Value::array());
  if (!targets.is_array() || targets.size() < 2) return apart;
  Value open = nullptr;
  std::uint64_t last = 0;
  for (const auto& [at, rects] : rects_by_moment(targets, tracking)) {
    std::optional<Box> all;
    int seen = 0;
    for (const auto& rect : rects)
      if (rect) {
        all = all ? united(*all, *rect) : *rect;
        ++seen;
      }
    // One subject larger than the window is not apart from anything, so at least two must be seen;
    // that also means the joined box exists.
    const bool too_wide = seen > 1 && (all->width > window.width || all->height > window.height);
    if (too_wide && open.is_null()) open = {{"start_ms", at}};
    if (!too_wide && !open.is_null()) {
      // The last moment that was still too wide, since this is set only at the end of each step.
      open["end_ms"] = last;
      apart.push_back(open);
      open = nullptr;
    }
    last = at;
  }
  if (!open.is_null()) {
    open["end_ms"] = last;
    apart.push_back(open);
  }
  return apart;
}

// One marker path per target: its centre, in the span's time, where it moves or is lost or found.
Value marker_paths(const Value& targets, const TrackingReader& tracking, std::uint64_t span_start,
                   std::uint64_t span_end) {
  Value paths = Value::array();
  for (const auto& target : targets.is_array() ? targets : Value::array()) {
    Value points = Value::array();
    const auto stored = tracking ? tracking(target.value("track", "")) : std::nullopt;
    std::optional<Box> shown;
    bool any = false;
    for (const auto& sample : stored ? samples_of(*stored) : std::vector<Sample>{}) {
      if (sample.at_ms < span_start || sample.at_ms > span_end) continue;
      const bool seen = sample.rect.has_value();
      // The first sample in the span always gives a point. Later ones do so when the target is
      // lost or found, or has moved from the last point written, so slow drift still adds up to a
      // new point.
      if (any && seen == shown.has_value() && (!seen || !moved(*shown, *sample.rect))) continue;
      const Box box = sample.rect.value_or(Box{});
      points.push_back({{"time", sample.at_ms - span_start},
                        {"x", std::round(box.centre_x() * 1e4) / 1e4},
                        {"y", std::round(box.centre_y() * 1e4) / 1e4},
                        {"size", seen ? std::round(box.width * 1e4) / 1e4 : 0.0}});
      shown = sample.rect;
      any = true;
    }
    // A target without a tracking still gets its empty path, which keeps the paths in the order of
    // the targets.
    paths.push_back(std::move(points));
  }
  return paths;
}

void frame_segments_on_follow(json::Value& spec, const TrackingReader& tracking, double picture_aspect) {
  Value* segments = spec.contains("source") && spec["source"].contains("edit") &&
                            spec["source"]["edit"].contains("segments") && spec["source"]["edit"]["segments"].is_array()
                        ? &spec["source"]["edit"]["segments"]
                        : nullptr;
  if (!segments) return;
  const Value& follow = spec.value("follow", Value());
  std::vector<std::pair<std::uint64_t, Box>> path;
  if (follow.is_object()) {
    const Value targets = follow.value("targets", Value::array());
    std::optional<std::size_t> priority;
    // The named target counts only when the grouping is "priority". An id that matches no target
    // leaves the priority unset, and the rects are then all joined.
    const Value named = follow.value("priority", Value());
    if (follow.value("group", "together") == "priority" && named.is_string())
      for (std::size_t t = 0; t < targets.size(); ++t)
        if (targets[t].value("id", "") == named.get<std::string>()) priority = t;
    const Box window = frame_window(spec, picture_aspect);
    const double padding = std::max(0.0, number(follow, "padding"));
    // Moments when nobody is seen are left out, so the path has gaps there rather than empty
    // boxes.
    for (const auto& [at, rects] : rects_by_moment(targets, tracking))
      if (const auto area = kept_area(rects, priority, window)) path.emplace_back(at, padded(*area, padding));
    if (follow.value("show_marker", false) == true) {
      const Value span = spec["source"].value("span", Value::object());
      spec["frame"]["marker"] = {
          {"paths", marker_paths(targets, tracking, static_cast<std::uint64_t>(number(span, "start")),
                                 static_cast<std::uint64_t>(number(span, "end")))}};
    }
  }
  for (auto& segment : *segments) {
    if (!segment.is_object()) continue;
    const bool recording = !segment.contains("media") || segment["media"].is_null();
    const Value& source = segment.value("source", Value::object());
    const auto start = static_cast<std::uint64_t>(number(source, "start")),
               end = static_cast<std::uint64_t>(number(source, "end"));
    Value boxes = Value::array();
    const Box* kept = nullptr;
    // A segment that plays other media takes no boxes, because the path is in the recording's
    // time.
    for (std::size_t i = 0; recording && i < path.size(); ++i) {
      const auto& [at, box] = path[i];
      if (at < start || at > end) continue;
      // The last moment inside the segment gets a box even without movement. For a segment of 1000
      // to 5000 and moments at 1000, 3000 and 6000, that is 3000.
      const bool last_inside = i + 1 == path.size() || path[i + 1].first > end;
      if (!kept || moved(*kept, box) || last_inside) {
        boxes.push_back(box_value(at, box));
        kept = &box;
      }
    }
    if (!boxes.empty()) {
      segment["framing"] = {{"kind", "follow"}, {"boxes", boxes}};
    } else if (const Value framing = segment.value("framing", Value());
               framing.is_object() && framing.value("kind", "") == "follow") {
      segment["framing"] = {{"kind", "auto"}};
    }
  }
}

}  // namespace quesk::clip
