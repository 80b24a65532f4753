#include "pipeline/render_spec.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <future>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <tuple>

#include "core/files.h"
#include "pipeline/drawing.h"
#include "pipeline/framing.h"
#include "pipeline/render.h"
#include "pipeline/spec_values.h"
#include "runtime/encoding.h"
#include "runtime/failure.h"
#include "runtime/media.h"
#include "runtime/partial_files.h"
#include "runtime/report.h"

namespace quesk::pipeline {
namespace {

using json::Value;
using runtime::fail;

constexpr int sample_rate = 48000;
constexpr std::uint64_t nearest_seek_ms = 1000;

// The output's frame rate, kept as a fraction so that 30000/1001 stays exact
// through every filter and the file's own time base.
struct OutputRate {
  std::int64_t numerator = 30;
  std::int64_t denominator = 1;
  double value() const { return static_cast<double>(numerator) / static_cast<double>(denominator); }
  std::string text() const { return std::to_string(numerator) + "/" + std::to_string(denominator); }
};

// A rate given as a number: the NTSC rates it is nearest to, else to a thousandth.
OutputRate rate_of(double value) {
  for (const std::int64_t ntsc : {24000, 30000, 60000})
    if (std::abs(value - static_cast<double>(ntsc) / 1001) < 0.005) return {ntsc, 1001};
  const std::int64_t thousandths = std::max<std::int64_t>(1, std::llround(value * 1000));
  const std::int64_t common = std::gcd(thousandths, std::int64_t{1000});
  return {thousandths / common, 1000 / common};
}

// The rate the media layer gives a clip of the recording; an unknown one is taken as 30.
OutputRate recording_rate(const runtime::MediaFacts& facts) {
  const auto& rate = facts.output_frame_rate;
  if (rate.numerator > 0 && rate.denominator > 0) return {rate.numerator, rate.denominator};
  return {};
}

Span range_of(const Value& value) { return {ms_or(value, "start", 0), ms_or(value, "end", 0)}; }

std::string text_or(const Value& object, std::string_view name, const std::string& fallback) {
  const Value* value = find(object, name);
  return value && value->is_string() ? value->get<std::string>() : fallback;
}

std::string number(double value) { return json::format_float(std::round(value * 1e6) / 1e6); }
std::string seconds(std::uint64_t ms) { return runtime::seconds_text(ms); }
int even(double value) { return std::max(2, static_cast<int>(std::lround(value / 2)) * 2); }

// A file the document names, as ffmpeg should read it.
struct Input {
  std::filesystem::path path;
  runtime::MediaFacts facts;
};

// Builds the filter graph and the inputs of one ffmpeg run.
class Graph {
 public:
  // `threads` 0: as many as there are cores.
  Graph(const runtime::Environment& env, unsigned threads) : env_(env), threads_(threads) {}

  // The end of a picture's scale filter: its rows scaled on the run's threads,
  // the same pixels as on ffmpeg's one filter thread, which every filter of the
  // graph shares with the decoding and the encoder's input.
  std::string scaling() const { return ":threads=" + std::to_string(threads_); }

  // Adds an input read from `from_ms` for `length_ms` (0: to its end); answers its index.
  // An earlier document's read of the same stretch is decoded once for both;
  // within one document every read is its own, since a piece played twice
  // would hold the second's frames back until the first is done.
  // A read that starts near the file's start is not sought but read from the
  // start, `lead_ms` of it to be cut by the chains over it: a seek there saves
  // little, and ffmpeg seeks a little before the point asked for, which near
  // the start of some files (an AVI whose first picture is not at 0) fails and
  // loses their first half second of sound.
  int input(const std::filesystem::path& path, std::uint64_t from_ms, std::uint64_t length_ms, bool loop = false) {
    const Read read{path, from_ms, length_ms, loop};
    if (const auto earlier = reads_.find(read); earlier != reads_.end() && !document_reads_.contains(earlier->second)) {
      document_reads_.insert(earlier->second);
      return earlier->second;
    }
    const std::uint64_t lead = from_ms < nearest_seek_ms ? from_ms : 0;
    if (loop) args_.insert(args_.end(), {"-stream_loop", "-1"});
    if (from_ms > lead) args_.insert(args_.end(), {"-ss", seconds(from_ms)});
    if (length_ms > 0) args_.insert(args_.end(), {"-t", seconds(lead + length_ms)});
    args_.insert(args_.end(), {"-i", runtime::media_url(path)});
    reads_.emplace(read, inputs_);
    document_reads_.insert(inputs_);
    leads_.push_back(lead);
    return inputs_++;
  }

  // The first filters over a stream of `input` ("v" or "a"): its read cut to
  // where it was asked to start and `length_ms` long (0: to its end), timed from 0.
  std::string cut(int input, std::string_view stream, std::uint64_t length_ms = 0) const {
    const std::string prefix = stream == "a" ? "a" : "";
    const std::uint64_t lead = leads_.at(static_cast<std::size_t>(input));
    std::string bounds;
    if (lead > 0) bounds = "start=" + seconds(lead);
    if (length_ms > 0) bounds += (bounds.empty() ? "" : ":") + ("duration=" + seconds(length_ms));
    return (bounds.empty() ? "" : prefix + "trim=" + bounds + ",") + prefix + "setpts=PTS-STARTPTS";
  }

  // The inputs added from here on belong to the next document.
  void next_document() { document_reads_.clear(); }

  // Facts already known of `path`, so that it is not probed again.
  void know(const std::filesystem::path& path, const runtime::MediaFacts& facts) { facts_.emplace(path, facts); }

  const runtime::MediaFacts& facts(const std::filesystem::path& path) {
    auto found = facts_.find(path);
    if (found == facts_.end()) found = facts_.emplace(path, runtime::probe_media(env_, path)).first;
    return found->second;
  }

  std::string label(std::string_view kind) { return std::string(kind) + std::to_string(labels_++); }

  // One chain from `from` to a new label, answered.
  std::string chain(const std::string& from, const std::string& filters, std::string_view kind) {
    const std::string to = label(kind);
    add("[" + from + "]" + filters + "[" + to + "]");
    return to;
  }
  void add(const std::string& part) { graph_ += (graph_.empty() ? "" : ";") + part; }

  const std::vector<std::string>& args() const { return args_; }
  const std::string& text() const { return graph_; }

 private:
  const runtime::Environment& env_;
  unsigned threads_;
  std::vector<std::string> args_;
  std::map<std::filesystem::path, runtime::MediaFacts> facts_;
  using Read = std::tuple<std::filesystem::path, std::uint64_t, std::uint64_t, bool>;
  std::map<Read, int> reads_;
  std::set<int> document_reads_;
  std::vector<std::uint64_t> leads_;  // of each input
  std::string graph_;
  int inputs_ = 0;
  int labels_ = 0;
};

// ---- the picture ---------------------------------------------------------------

// A crop centre at a recording time, in the recording's pixels.
struct Centre {
  std::uint64_t source_ms = 0;
  double x = 0, y = 0;
};

// Where the centres put a crop of `w` x `h` through the stretch `piece`, on the
// stretch's own time: gliding between centres, jumping where two share a time.
CropPath crop_through(const std::vector<Centre>& centres, int w, int h, FrameSize source, Span piece) {
  const auto place = [&](std::uint64_t at_ms, double x, double y) {
    const int left = std::clamp(static_cast<int>(std::lround(x - w / 2.0)), 0, std::max(0, source.width - w));
    const int top = std::clamp(static_cast<int>(std::lround(y - h / 2.0)), 0, std::max(0, source.height - h));
    return CropKey{at_ms - piece.start, at_ms, left, top, false};
  };
  const auto at = [&](std::uint64_t ms) {
    if (centres.empty()) return place(ms, source.width / 2.0, source.height / 2.0);
    std::size_t after = 0;
    while (after < centres.size() && centres[after].source_ms <= ms) ++after;
    if (after == 0) return place(ms, centres.front().x, centres.front().y);
    const Centre& a = centres[after - 1];
    if (after == centres.size()) return place(ms, a.x, a.y);
    const Centre& b = centres[after];
    const double share = static_cast<double>(ms - a.source_ms) / static_cast<double>(b.source_ms - a.source_ms);
    return place(ms, a.x + (b.x - a.x) * share, a.y + (b.y - a.y) * share);
  };
  CropPath path{w, h, {at(piece.start)}};
  for (const auto& c : centres)
    if (c.source_ms > piece.start && c.source_ms < piece.end) path.keys.push_back(place(c.source_ms, c.x, c.y));
  return path;
}

// The largest crop of the cell's shape inside the recording, made smaller by `zoom`.
std::pair<int, int> crop_size(FrameSize source, FrameSize cell, double zoom) {
  const double shape = static_cast<double>(cell.width) / cell.height;
  double h = source.height;
  double w = h * shape;
  if (w > source.width) {
    w = source.width;
    h = w / shape;
  }
  zoom = std::max(1.0, zoom);
  return {std::min(source.width / 2 * 2, even(w / zoom)), std::min(source.height / 2 * 2, even(h / zoom))};
}

std::string size_text(FrameSize size) { return std::to_string(size.width) + ":" + std::to_string(size.height); }

std::string crop_filter(const Graph& g, const CropPath& crop, FrameSize cell) {
  return "crop=w=" + std::to_string(crop.width) + ":h=" + std::to_string(crop.height) + ":x='" + crop.expression(true) +
         "':y='" + crop.expression(false) + "',scale=" + size_text(cell) + ":flags=lanczos" + g.scaling() + ",setsar=1";
}

std::string letterbox(const Graph& g, FrameSize out) {
  return "scale=" + size_text(out) + ":force_original_aspect_ratio=decrease:force_divisible_by=2" + g.scaling() +
         ",pad=" + size_text(out) +
         ":(ow-iw)/2:(oh-ih)/2:color=black,setsar=1";
}

// The picture over a blurred, enlarged copy of itself; blurred small and scaled
// up, the same look for a fraction of the work.
void blurred_background(Graph& g, const std::string& from, const std::string& to, FrameSize out) {
  const std::string small =
      std::to_string(std::max(2, out.width / 8 / 2 * 2)) + ":" + std::to_string(std::max(2, out.height / 8 / 2 * 2));
  const std::string bg = g.label("bg"), fg = g.label("fg"), bgb = g.label("bgb"), fgs = g.label("fgs");
  g.add("[" + from + "]split[" + bg + "][" + fg + "]");
  g.add("[" + bg + "]scale=" + small + ":force_original_aspect_ratio=increase,crop=" + small +
        ",boxblur=4:2,scale=" + size_text(out) + g.scaling() + "[" + bgb + "]");
  g.add("[" + fg + "]scale=" + size_text(out) + ":force_original_aspect_ratio=decrease:force_divisible_by=2" +
        g.scaling() + "[" + fgs + "]");
  g.add("[" + bgb + "][" + fgs + "]overlay=(W-w)/2:(H-h)/2,setsar=1[" + to + "]");
}

struct PictureContext {
  const Value& spec;
  FrameSize source;  // of the segment's input
  FrameSize out;
  bool recording = true;
  std::uint64_t clip_ms = 0;  // where the segment starts in the clip
};

// A cell of the frame, {x, y, width, height} in fractions, in even pixels.
struct Cell {
  int x = 0, y = 0;
  FrameSize size;
};
Cell cell_of(const Value& cell, FrameSize out) {
  return {static_cast<int>(std::lround(number_or(cell, "x", 0) * out.width)) / 2 * 2,
          static_cast<int>(std::lround(number_or(cell, "y", 0) * out.height)) / 2 * 2,
          {even(number_or(cell, "width", 1) * out.width), even(number_or(cell, "height", 1) * out.height)}};
}

std::vector<Centre> keyframe_centres(const Value& keys, FrameSize source, std::uint64_t span_start) {
  std::vector<Centre> centres;
  for (const auto& key : keys.is_array() ? keys : Value::array()) {
    const Value& crop = get(key, "crop");
    centres.push_back({span_start + ms_or(key, "time", 0),
                       (number_or(crop, "x", 0) + number_or(crop, "width", 1) / 2) * source.width,
                       (number_or(crop, "y", 0) + number_or(crop, "height", 1) / 2) * source.height});
  }
  std::stable_sort(centres.begin(), centres.end(),
                   [](const Centre& a, const Centre& b) { return a.source_ms < b.source_ms; });
  return centres;
}

// How much of the recording's height the first keyframe's crop takes, as a zoom.
double keyframe_zoom(const Value& keys, FrameSize source, FrameSize cell) {
  if (!keys.is_array() || keys.empty()) return 1;
  const double height = number_or(get(keys[0], "crop"), "height", 1) * source.height;
  const auto [w, h] = crop_size(source, cell, 1);
  return height > 0 ? h / height : 1;
}

// What a cut's own box shows in a cell, held still through `piece`: the widest
// window of the box's shape made smaller by its zoom and kept inside the
// recording, then as much of its middle as has the cell's shape, as the pane
// covers its cell.
CropPath box_crop(const Value& box, FrameSize source, FrameSize cell, Span piece) {
  const double cell_shape = static_cast<double>(cell.width) / cell.height;
  const double shape = std::clamp(number_or(box, "shape", cell_shape), 0.2, 5.0);
  const double zoom = std::clamp(std::round(number_or(box, "zoom", 1) * 100) / 100, 1.0, 4.0);
  const double width = std::min<double>(source.width, source.height * shape) / zoom;
  const double height = width / shape;
  const double x = std::clamp(number_or(box, "x", 0.5) * source.width, width / 2, source.width - width / 2);
  const double y = std::clamp(number_or(box, "y", 0.5) * source.height, height / 2, source.height - height / 2);
  const double shown = std::min(width, height * cell_shape);
  const int w = std::min(source.width / 2 * 2, even(shown));
  const int h = std::min(source.height / 2 * 2, even(shown / cell_shape));
  return crop_through({{piece.start, x, y}}, w, h, source, piece);
}

// A box's centre in the recording's pixels, from a follow or framing box.
std::optional<Centre> box_centre(const Value& box, FrameSize source) {
  const Value& rect = find(box, "rect") ? get(box, "rect") : box;
  if (!rect.is_object()) return std::nullopt;
  const double x = number_or(rect, "x", 0.5), y = number_or(rect, "y", 0.5);
  const bool corner = rect.contains("width");
  return Centre{ms_or(box, "source_ms", ms_or(box, "at_ms", 0)),
                (x + (corner ? number_or(rect, "width", 0) / 2 : 0)) * source.width,
                (y + (corner ? number_or(rect, "height", 0) / 2 : 0)) * source.height};
}

// The tracking marker over one recording piece, drawn on the recording's own
// picture so that it moves with whatever framing follows: a square around each
// followed subject, {time from the span's start, centre x, y and width as
// fractions of the picture}, held until the path's next point; size 0 hides it.
std::string marker_filters(const Value& spec, Span piece, FrameSize picture) {
  const std::uint64_t span_start = ms_or(get(get(spec, "source"), "span"), "start", 0);
  const Value& paths = get(get(get(spec, "frame"), "marker"), "paths");
  const int thickness = std::max(2, picture.height / 300);
  std::string filters;
  for (const auto& path : paths.is_array() ? paths : Value::array()) {
    if (!path.is_array()) continue;
    for (std::size_t i = 0; i < path.size(); ++i) {
      const Value& point = path[i];
      const std::uint64_t from = span_start + ms_or(point, "time", 0);
      const std::uint64_t to = i + 1 < path.size() ? span_start + ms_or(path[i + 1], "time", 0) : piece.end;
      const double side = number_or(point, "size", 0) * picture.width;
      if (side < 1 || to <= std::max(from, piece.start) || from >= piece.end) continue;
      const double start = static_cast<double>(std::max(from, piece.start) - piece.start) / 1000.0;
      const double end = static_cast<double>(std::min(to, piece.end) - piece.start) / 1000.0;
      filters += ",drawbox=x=" + std::to_string(std::lround(number_or(point, "x", 0) * picture.width - side / 2)) +
                 ":y=" + std::to_string(std::lround(number_or(point, "y", 0) * picture.height - side / 2)) +
                 ":w=" + std::to_string(std::lround(side)) + ":h=" + std::to_string(std::lround(side)) +
                 ":color=0xFFD60A:t=" + std::to_string(thickness) + ":enable='between(t," + number(start) + "," +
                 number(end) + ")'";
    }
  }
  return filters;
}

// Crops, each drawn into its cell, stacked into the frame; what no cell covers is black.
void stacked_cells(Graph& g, const PictureContext& c, const std::vector<std::pair<Cell, std::string>>& cells,
                   const std::string& from, const std::string& to) {
  if (cells.size() == 1) {
    const auto& [cell, crop] = cells.front();
    g.add("[" + from + "]" + crop + ",pad=" + size_text(c.out) + ":" + std::to_string(cell.x) + ":" +
          std::to_string(cell.y) + ":color=black,setsar=1[" + to + "]");
    return;
  }
  std::string split = "[" + from + "]split=" + std::to_string(cells.size());
  std::string drawn, places;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::string in = g.label("pane"), out = g.label("cell");
    split += "[" + in + "]";
    g.add("[" + in + "]" + cells[i].second + "[" + out + "]");
    drawn += "[" + out + "]";
    places += (i == 0 ? "" : "|") + std::to_string(cells[i].first.x) + "_" + std::to_string(cells[i].first.y);
  }
  g.add(split);
  g.add(drawn + "xstack=inputs=" + std::to_string(cells.size()) + ":layout=" + places +
        ":fill=black,scale=" + size_text(c.out) + ",setsar=1[" + to + "]");
}

// The recording keeps the top cell, drawn by `top_crop`; the video below
// covers the strip beneath it, muted, looping from where it was asked to start.
void over_video_below(Graph& g, const PictureContext& c, Span piece, const Cell& top, const std::string& top_crop,
                      const std::string& from, const std::string& to) {
  const Value& filler = get(get(c.spec, "frame"), "filler");
  const std::filesystem::path below = text_or(filler, "path", "");
  const int above = top.y + top.size.height;
  const FrameSize strip{c.out.width, c.out.height - above};
  const std::string high = g.chain(from,
                                   top_crop + ",pad=" + std::to_string(c.out.width) + ":" + std::to_string(above) +
                                       ":" + std::to_string(top.x) + ":" + std::to_string(top.y) + ":color=black",
                                   "high");
  const auto& facts = g.facts(below);
  const std::uint64_t loop = facts.still_image ? 0 : facts.duration_ms.value_or(0);
  const int input =
      g.input(below, loop > 0 ? (ms_or(filler, "from_ms", 0) + c.clip_ms) % loop : 0, piece.length(), true);
  const std::string low = g.chain(std::to_string(input) + ":v",
                                  g.cut(input, "v") + ",scale=" + size_text(strip) +
                                      ":force_original_aspect_ratio=increase,crop=" + size_text(strip) + ",setsar=1",
                                  "low");
  g.add("[" + high + "][" + low + "]vstack,setsar=1[" + to + "]");
}

// A window framed by hand, gliding between its keyframes and punching in from each one's time.
void hand_framed_picture(Graph& g, const PictureContext& c, const Value& manual, Span piece, const std::string& from,
                         const std::string& to) {
  std::vector<Centre> centres;
  std::vector<std::pair<std::uint64_t, double>> punches;  // each keyframe's punch, from its time on
  const Value& keys = get(manual, "keyframes");
  for (const auto& key : keys.is_array() ? keys : Value::array()) {
    const Value& centre = get(key, "center");
    centres.push_back({ms_or(key, "source_ms", 0), number_or(centre, "x", 0.5) * c.source.width,
                       number_or(centre, "y", 0.5) * c.source.height});
    punches.emplace_back(ms_or(key, "source_ms", 0), number_or(key, "punch", 1));
  }
  std::stable_sort(centres.begin(), centres.end(),
                   [](const Centre& a, const Centre& b) { return a.source_ms < b.source_ms; });
  std::stable_sort(punches.begin(), punches.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // A punch-in is a cut to a closer window, so the piece is drawn in stretches
  // of one punch each; before the first keyframe its punch holds, as its place does.
  std::vector<std::pair<Span, double>> stretches{{piece, punches.empty() ? 1.0 : punches.front().second}};
  for (const auto& [at, punch] : punches) {
    auto& last = stretches.back();
    if (at <= last.first.start) {
      last.second = punch;
    } else if (at < piece.end && punch != last.second) {
      last.first.end = at;
      stretches.push_back({{at, piece.end}, punch});
    }
  }
  const double zoom = number_or(manual, "zoom", 1);
  const auto drawn = [&](const std::pair<Span, double>& stretch) {
    const auto [w, h] = crop_size(c.source, c.out, zoom * stretch.second);
    return crop_filter(g, crop_through(centres, w, h, c.source, stretch.first), c.out);
  };
  if (stretches.size() == 1) return g.add("[" + from + "]" + drawn(stretches.front()) + "[" + to + "]");
  std::string split = "[" + from + "]split=" + std::to_string(stretches.size()), joined;
  for (const auto& stretch : stretches) {
    const std::string part = g.label("punch"), cropped = g.label("punched");
    split += "[" + part + "]";
    g.add("[" + part + "]trim=start=" + seconds(stretch.first.start - piece.start) + ":end=" +
          seconds(stretch.first.end - piece.start) + ",setpts=PTS-STARTPTS," + drawn(stretch) + "[" + cropped + "]");
    joined += "[" + cropped + "]";
  }
  g.add(split);
  g.add(joined + "concat=n=" + std::to_string(stretches.size()) + ":v=1:a=0[" + to + "]");
}

// The picture of one segment, from `from` to `to`, at the output size.
void segment_picture(Graph& g, const PictureContext& c, const Value& segment, Span piece, const std::string& from,
                     const std::string& to) {
  const Value& frame = get(c.spec, "frame");
  const Value& reframe = get(frame, "reframe");
  const Value& framing = get(segment, "framing");
  const std::string kind = text_or(framing, "kind", "auto");
  // A piece framed with a layout of its own names it; the others take the clip's.
  const std::string layout = kind == "layout" ? text_or(framing, "layout", "") : text_or(reframe, "layout", "");
  const std::uint64_t span_start = ms_or(get(get(c.spec, "source"), "span"), "start", 0);
  const bool automatic = kind == "auto" || kind == "layout";
  const auto single = [&](const CropPath& crop) {
    g.add("[" + from + "]" + crop_filter(g, crop, c.out) + "[" + to + "]");
  };
  const auto centred = [&](double x, double y, double zoom) {
    const auto [w, h] = crop_size(c.source, c.out, zoom);
    single(crop_through({{piece.start, x * c.source.width, y * c.source.height}}, w, h, c.source, piece));
  };

  // Framing by hand is the user's own window over the clip's automatic pieces, whatever the layout.
  const Value* manual = find(frame, "manual");
  const bool by_hand = c.recording && kind == "auto" && manual && manual->is_object();
  if (kind == "fit" || (!by_hand && c.recording && automatic && layout == "letterbox")) {
    g.add("[" + from + "]" + letterbox(g, c.out) + "[" + to + "]");
    return;
  }
  if (by_hand) return hand_framed_picture(g, c, *manual, piece, from, to);
  if (c.recording && automatic && layout == "blurred_background") return blurred_background(g, from, to, c.out);
  if (!c.recording || kind == "fill") return centred(number_or(framing, "x", 0.5), number_or(framing, "y", 0.5), 1);
  if (kind == "follow") {
    std::vector<Centre> centres;
    const Value& boxes = get(framing, "boxes");
    for (const auto& box : boxes.is_array() ? boxes : Value::array())
      if (auto centre = box_centre(box, c.source)) centres.push_back(*centre);
    std::stable_sort(centres.begin(), centres.end(),
                     [](const Centre& a, const Centre& b) { return a.source_ms < b.source_ms; });
    const auto [w, h] = crop_size(c.source, c.out, 1);
    return single(crop_through(centres, w, h, c.source, piece));
  }
  static const Value top_half{{"x", 0}, {"y", 0}, {"width", 1}, {"height", 0.5}};
  // Whether a video below the recording covers the strip under `top`.
  const auto video_below = [&](const Cell& top) {
    return !text_or(get(frame, "filler"), "path", "").empty() && automatic &&
           c.out.height - top.y - top.size.height >= 2 && (layout == "split_screen" || layout == "action_over_frame");
  };
  // A cut's own boxes, each held still in its cell; over a video below, only the first.
  if (const Value& boxes = get(framing, "boxes"); kind == "layout" && boxes.is_array() && !boxes.empty()) {
    const Cell top = cell_of(top_half, c.out);
    if (video_below(top))
      return over_video_below(g, c, piece, top, crop_filter(g, box_crop(boxes[0], c.source, top.size, piece), top.size),
                              from, to);
    const auto cells = layout_cells(layout, boxes.size(), number_or(reframe, "frame_strip", 0), c.out);
    std::vector<std::pair<Cell, std::string>> drawn;
    for (std::size_t i = 0; i < std::min(boxes.size(), cells.size()); ++i) {
      const Cell cell{cells[i].x, cells[i].y, {cells[i].width, cells[i].height}};
      drawn.emplace_back(cell, crop_filter(g, box_crop(boxes[i], c.source, cell.size, piece), cell.size));
    }
    return stacked_cells(g, c, drawn, from, to);
  }
  const Value& panes = get(reframe, "panes");
  const bool paned = panes.is_array() && panes.size() > 1;
  // The crop that follows `keys` into a cell of the frame.
  const auto cell_crop = [&](const Value& keys, FrameSize size) {
    const auto [w, h] = crop_size(c.source, size, keyframe_zoom(keys, c.source, size));
    return crop_filter(g, crop_through(keyframe_centres(keys, c.source, span_start), w, h, c.source, piece), size);
  };
  const Cell top = cell_of(paned ? get(panes[0], "cell") : top_half, c.out);
  if (video_below(top))
    return over_video_below(g, c, piece, top,
                            cell_crop(paned ? get(panes[0], "keyframes") : get(reframe, "keyframes"), top.size), from,
                            to);
  if (paned) {
    std::vector<std::pair<Cell, std::string>> drawn;
    for (const auto& pane : panes) {
      const Cell cell = cell_of(get(pane, "cell"), c.out);
      drawn.emplace_back(cell, cell_crop(get(pane, "keyframes"), cell.size));
    }
    return stacked_cells(g, c, drawn, from, to);
  }
  const Value& keys = get(reframe, "keyframes");
  if (!keys.is_array() || keys.empty()) return centred(number_or(framing, "x", 0.5), number_or(framing, "y", 0.5), 1);
  g.add("[" + from + "]" + cell_crop(keys, c.out) + "[" + to + "]");
}

// The grade as a colour matrix and channel offsets; nothing when neutral.
std::string colour_filter(const Value& colour) {
  double exposure = number_or(colour, "exposure", 0), contrast = number_or(colour, "contrast", 1),
         saturation = number_or(colour, "saturation", 1), warmth = number_or(colour, "warmth", 0), lift = 0;
  const std::string look = text_or(colour, "look", "");
  if (exposure == 0 && contrast == 1 && saturation == 1 && warmth == 0 && look.empty()) return "";
  if (look == "warm") warmth += 0.35;
  if (look == "cool") warmth -= 0.35;
  if (look == "mono") saturation = 0;
  if (look == "vivid") saturation *= 1.35, contrast *= 1.1;
  if (look == "film") contrast *= 0.9, saturation *= 0.85, warmth += 0.1, lift = 0.04;
  const double gain = std::pow(2.0, std::clamp(exposure, -2.0, 2.0));
  const double o = (1 - lift) * contrast * gain;
  const auto s = [&](double v) { return (1 - lift) * (contrast * v + 0.5 * (1 - contrast)) + lift; };
  const double offsets[3] = {s(0.08 * warmth), s(0), s(-0.08 * warmth)};
  const double luma[3] = {0.2126, 0.7152, 0.0722};
  const char* names = "rgb";
  std::string mixer = "colorchannelmixer=";
  std::string lut = "lutrgb=";
  for (int r = 0; r < 3; ++r) {
    double offset = 0;
    for (int k = 0; k < 3; ++k) {
      const double m = (1 - saturation) * luma[k] + (r == k ? saturation : 0);
      mixer += std::string(1, names[r]) + names[k] + "=" + number(m * o) + ":";
      offset += m * offsets[k];
    }
    lut += std::string(1, names[r]) + "=clipval+" + number(offset * 255) + (r < 2 ? ":" : "");
  }
  mixer.pop_back();
  return "format=gbrp," + mixer + "," + lut;
}

// ---- sound -----------------------------------------------------------------------

// atempo takes 0.5 to 2 at a time.
std::string tempo_filter(double speed) {
  std::string out;
  while (speed > 2.0) out += "atempo=2,", speed /= 2;
  while (speed < 0.5) out += "atempo=0.5,", speed /= 0.5;
  return out + "atempo=" + number(speed);
}

std::string fades(std::uint64_t length_ms, std::uint64_t in_ms, std::uint64_t out_ms) {
  std::string out;
  if (in_ms > 0) out += ",afade=t=in:d=" + seconds(std::min(in_ms, length_ms));
  if (out_ms > 0 && length_ms > 0) {
    const auto d = std::min(out_ms, length_ms);
    out += ",afade=t=out:st=" + seconds(length_ms - d) + ":d=" + seconds(d);
  }
  return out;
}

// Gain in dB from a channel of the mix; none when it is muted.
std::optional<double> channel_gain(const Value& spec, std::string_view channel) {
  const Value& mix = get(get(get(spec, "audio"), "mix"), channel);
  if (is_set(mix, "muted")) return std::nullopt;
  return number_or(mix, "gain_db", 0);
}

std::string silence(std::uint64_t length_ms) {
  return "anullsrc=r=" + std::to_string(sample_rate) + ":cl=stereo,atrim=duration=" + seconds(length_ms);
}

// Common form for mixing: one rate, stereo, then exactly `length_ms` long and
// timed by its samples on the output's clock, which padding with no sound
// from the file at all (a stretch whose sound the file lacks) also needs.
std::string exact_sound(std::uint64_t length_ms) {
  return "aresample=" + std::to_string(sample_rate) +
         ",aformat=sample_fmts=fltp:channel_layouts=stereo,apad,atrim=" + "duration=" + seconds(length_ms) +
         ",asetpts=N/SR/TB";
}

// A volume that follows an envelope of (ms, dB) points, on the layer's own time.
std::string envelope_filter(const Value& envelope, std::uint64_t start_ms) {
  std::vector<std::pair<double, double>> points;
  for (const auto& p : envelope.is_array() ? envelope : Value::array())
    points.push_back({static_cast<double>(ms_or(p, "at_ms", 0) > start_ms ? ms_or(p, "at_ms", 0) - start_ms : 0) / 1000,
                      number_or(p, "gain_db", 0)});
  if (points.empty()) return "";
  std::sort(points.begin(), points.end());
  std::string db = number(points.back().second);
  for (std::size_t i = points.size(); i-- > 0;) {
    const auto [t, v] = points[i];
    if (i + 1 < points.size()) {
      const auto [t2, v2] = points[i + 1];
      const std::string line =
          t2 > t ? number(v) + "+(" + number(v2 - v) + ")*(t-" + number(t) + ")/" + number(t2 - t) : number(v2);
      db = "if(lt(t," + number(t2) + ")," + line + "," + db + ")";
    }
  }
  db = "if(lt(t," + number(points.front().first) + ")," + number(points.front().second) + "," + db + ")";
  return ",volume=volume='pow(10,(" + db + ")/20)':eval=frame";
}

// ---- overlays -----------------------------------------------------------------

struct Placed {
  int left = 0, top = 0;  // of its box
  FrameSize size;
  // A corner picture is shown whole inside its square box, against the corner's sides.
  bool contained = false;
  bool right = false, bottom = false;

  // Where the overlay filter puts a picture of the box's size or smaller.
  std::string x() const {
    return right && contained ? std::to_string(left + size.width) + "-overlay_w" : std::to_string(left);
  }
  std::string y() const {
    return bottom && contained ? std::to_string(top + size.height) + "-overlay_h" : std::to_string(top);
  }
};

// The frame's safe zones as the document keeps them, fractions of its sides.
struct SafeZones {
  double top, bottom, left, right;
};
SafeZones safe_zones(const Value& spec) {
  const Value& zones = get(get(get(spec, "frame"), "reframe"), "safe_zones");
  return {number_or(zones, "top", 0.08), number_or(zones, "bottom", 0.18), number_or(zones, "left", 0.05),
          number_or(zones, "right", 0.12)};
}

// Where an overlay sits, by the rule the editor's stage places it with: a
// corner one is a square of its scale of the frame's width inside the safe
// zones, the margin from their edges; a boxed one fills its area.
Placed placement(const Value& overlay, FrameSize out, const SafeZones& safe) {
  const Value& p = get(overlay, "placement");
  const std::string kind = text_or(p, "kind", "fill");
  if (kind == "corner") {
    const std::string corner = text_or(p, "corner", "top_right");
    const int side = even(number_or(p, "scale", drawing().corner_scale) * out.width);
    const double margin = drawing().corner_margin * out.width;
    const bool right = corner.ends_with("right"), bottom = corner.starts_with("bottom");
    return {static_cast<int>(
                std::lround(right ? out.width * (1 - safe.right) - margin - side : out.width * safe.left + margin)),
            static_cast<int>(
                std::lround(bottom ? out.height * (1 - safe.bottom) - margin - side : out.height * safe.top + margin)),
            {side, side},
            true,
            right,
            bottom};
  }
  if (const Value* rect = find(p, "rect"); rect && rect->is_object())
    return {static_cast<int>(std::lround(number_or(*rect, "x", 0) * out.width)),
            static_cast<int>(std::lround(number_or(*rect, "y", 0) * out.height)),
            {even(number_or(*rect, "width", 1) * out.width), even(number_or(*rect, "height", 1) * out.height)}};
  return {0, 0, out};
}

// The watermark is the first corner image that covers the whole clip.
std::optional<std::size_t> watermark_index(const Value& overlays, std::uint64_t playing) {
  for (std::size_t i = 0; i < overlays.size(); ++i) {
    const Value& o = overlays[i];
    const Span r = range_of(get(o, "range"));
    if (text_or(get(o, "kind"), "kind", "") == "image" && text_or(get(o, "placement"), "kind", "") == "corner" &&
        r.start == 0 && r.end >= playing)
      return i;
  }
  return std::nullopt;
}

// How an overlay arrives and leaves, on the clip's time: its alpha fades and
// its place shifts by a slide's distance through the motion's length, which
// is at most half of the time it shows.
struct OverlayMotion {
  std::string alpha = "1";  // an expression of t
  std::string dx = "0", dy = "0";
  std::string fades;  // the same alpha as fade filters, for a picture's own frames
};

OverlayMotion motion_of(const Value& motion, Span shown, FrameSize out) {
  OverlayMotion m;
  const std::uint64_t length = std::min(ms_or(motion, "ms", 400), shown.length() / 2);
  const std::string enter = text_or(motion, "enter", "none"), exit = text_or(motion, "exit", "none");
  if (length == 0) return m;
  const std::string entered = "clip((t-" + seconds(shown.start) + ")/" + seconds(length) + ",0,1)";
  const std::string leaving = "clip((t-" + seconds(shown.end - length) + ")/" + seconds(length) + ",0,1)";
  const std::string across = std::to_string(std::lround(0.08 * out.width));
  const std::string down = std::to_string(std::lround(0.08 * out.height));
  if (enter != "none") {
    m.alpha += "*" + entered;
    m.fades += ",fade=t=in:st=" + seconds(shown.start) + ":d=" + seconds(length) + ":alpha=1";
  }
  if (exit != "none") {
    m.alpha += "*(1-" + leaving + ")";
    m.fades += ",fade=t=out:st=" + seconds(shown.end - length) + ":d=" + seconds(length) + ":alpha=1";
  }
  if (enter == "slide_left") m.dx += "+" + across + "*(1-" + entered + ")";
  if (enter == "slide_up") m.dy += "+" + down + "*(1-" + entered + ")";
  if (exit == "slide_left") m.dx += "-" + across + "*" + leaving;
  if (exit == "slide_up") m.dy += "-" + down + "*" + leaving;
  return m;
}

// The part of an overlay's picture its crop {x, y, zoom} keeps, sized to its
// place: the largest window of the place's shape, made smaller by the zoom and
// centred on (x, y) as far as the picture allows. The default crop is the
// whole picture, centred.
std::string cropped_picture(const Value& crop, const Placed& at) {
  const std::string zoom = number(std::clamp(number_or(crop, "zoom", 1), 1.0, 4.0));
  std::string w = "iw/" + zoom, h = "ih/" + zoom,
              scale = "scale=" + size_text(at.size) + ":force_original_aspect_ratio=decrease:force_divisible_by=2";
  if (!at.contained) {
    const std::string shape = number(static_cast<double>(at.size.width) / at.size.height);
    w = "min(iw,ih*" + shape + ")/" + zoom;
    h = "min(iw/" + shape + ",ih)/" + zoom;
    scale = "scale=" + size_text(at.size);
  }
  return "crop=w='" + w + "':h='" + h + "':x='clip(" + number(number_or(crop, "x", 0.5)) +
         "*iw-ow/2,0,iw-ow)':y='clip(" + number(number_or(crop, "y", 0.5)) + "*ih-oh/2,0,ih-oh)'," + scale;
}

// Where a b-roll's framing puts the speaker's own picture over it: a window
// for picture-in-picture, the bottom half for a split; none otherwise.
std::optional<Cell> speaker_cell(const Value& framing, FrameSize out) {
  static const Value window{{"x", 0.04}, {"y", 0.04}, {"width", 0.36}, {"height", 0.36}};
  static const Value bottom_half{{"x", 0}, {"y", 0.5}, {"width", 1}, {"height", 0.5}};
  const std::string kind = text_or(framing, "kind", "");
  if (kind == "split") return cell_of(bottom_half, out);
  if (kind != "picture_in_picture") return std::nullopt;
  const Value* speaker = find(framing, "speaker");
  return cell_of(speaker && speaker->is_object() ? *speaker : window, out);
}

// A layer's colour: "#rrggbb", or a record {r, g, b, a} whose parts are held to 0-255.
std::optional<Rgba> layer_colour(const Value& colour) {
  if (colour.is_string()) return parse_colour(colour.get<std::string>());
  if (!colour.is_object()) return std::nullopt;
  const auto part = [&](const char* name, double otherwise) {
    return static_cast<int>(std::clamp(number_or(colour, name, otherwise), 0.0, 255.0));
  };
  return Rgba{part("r", 0), part("g", 0), part("b", 0), part("a", 255)};
}

// ---- captions ------------------------------------------------------------------

// A look colour member: "none" turns the element off; a colour sets it; anything else leaves the style's.
std::optional<Rgba> look_colour(const Value& look, std::string_view name) {
  const Value* value = find(look, name);
  if (!value || !value->is_string()) return std::nullopt;
  if (value->get<std::string>() == "none") return Rgba{0, 0, 0, 0};
  return parse_colour(value->get<std::string>());
}

// The clip's style with its look laid over it, as the editor's stage lays it.
CaptionStyle caption_style(const Value& captions) {
  const Value& style = get(get(captions, "track"), "style");
  const auto* found = find_caption_style(text_or(style, "name", "bold_social"));
  if (!found) found = find_caption_style("bold_social");
  const Value& look = get(captions, "look");
  Brand brand;
  const auto colour = [&](const char* name) -> std::optional<std::string> {
    const Value* v = find(look, name);
    return v && v->is_string() ? std::optional(v->get<std::string>()) : std::nullopt;
  };
  brand.text = colour("text_color");
  brand.highlight = colour("highlight_color");
  brand.outline = colour("outline_color");
  brand.uppercase = is_set(look, "uppercase");
  CaptionStyle chosen = apply_brand(*found, brand);
  // Capitals turned off in the editor turn off a style's own.
  if (const Value* upper = find(look, "uppercase"); upper && upper->is_boolean()) chosen.uppercase = upper->get<bool>();
  chosen.font_size = found->font_size * std::clamp(number_or(look, "scale", 1.0), 0.5, 2.0);
  chosen.typeface = text_or(look, "typeface", "inter");
  chosen.tracking = std::clamp(number_or(look, "tracking", 0), -0.05, 0.3);
  if (const Value* weight = find(look, "font_weight"); weight && weight->is_string())
    chosen.black_weight = weight->get<std::string>() == "black";
  const auto bounded = [&](const char* name, double fallback, double low, double high) {
    const Value* value = find(look, name);
    return value && value->is_number() ? std::clamp(value->get<double>(), low, high) : fallback;
  };
  chosen.outline_width = bounded("outline_width", chosen.outline_width, 0, 0.3);
  chosen.shadow_offset = bounded("shadow_offset", chosen.shadow_offset, 0, 0.15);
  chosen.highlight_scale = bounded("highlight_scale", chosen.highlight_scale, 1, 1.3);
  if (const auto none = look_colour(look, "outline_color"); none && none->a == 0) chosen.outline = *none;
  if (const auto shadow = look_colour(look, "shadow_color")) chosen.shadow = *shadow;
  const auto background = look_colour(look, "background_color");
  if (background) chosen.background = *background;
  if (const auto box = look_colour(look, "highlight_box")) chosen.highlight_box = *box;
  if (const auto upcoming = look_colour(look, "upcoming_color"))
    chosen.upcoming = upcoming->a == 0 ? std::nullopt : upcoming;
  // An element the look turns on that the style leaves off gets the editor's sizes.
  const auto shadow = look_colour(look, "shadow_color");
  if (shadow && shadow->a > 0 && !find(look, "shadow_offset") && chosen.shadow_offset == 0) chosen.shadow_offset = 0.04;
  const auto outline = look_colour(look, "outline_color");
  if (outline && outline->a > 0 && !find(look, "outline_width") && chosen.outline_width == 0)
    chosen.outline_width = 0.12;
  if ((find(look, "outline_color") || find(look, "outline_width")) && chosen.outline_width == 0)
    chosen.outline = Rgba{0, 0, 0, 0};
  if (background && background->a > 0 && chosen.background_padding == 0) chosen.background_padding = 0.35;
  const Value& anywhere = get(get(style, "placement"), "anywhere");
  if (const Value* fraction = find(anywhere, "fraction"); fraction && fraction->is_number())
    chosen.placement = std::clamp(fraction->get<double>(), 0.0, 1.0);
  return chosen;
}

// A helper file beside the output, gone when the render ends; a partial name, like the output's.
class SideFile {
 public:
  SideFile(const std::filesystem::path& out, std::string_view ending, std::string_view bytes)
      : guard_(std::filesystem::path(out.string() + std::string(ending) + ".partial")) {
    if (auto written = core::write_file_atomically(guard_.path(), bytes); !written)
      fail("A file the render needs could not be written: " + written.error());
  }
  const std::filesystem::path& path() const { return guard_.path(); }

 private:
  runtime::PartialFile guard_;
};

// The subtitles filter over an ASS file, with the program's typefaces.
std::string subtitles_filter(const std::filesystem::path& ass, const std::filesystem::path& fonts) {
  std::error_code error;
  return "subtitles=filename=" + filter_path(ass) +
         (std::filesystem::is_directory(fonts, error) ? ":fontsdir=" + filter_path(fonts) : std::string());
}

// A small document in the captions' typeface, to hear which font libass takes for it.
std::string typeface_sample(const CaptionStyle& style) {
  return ass_document(style, {{0, 1000, {{"Aa", 0, 1000, 0, 1000, {}}}}}, 64, 64, std::nullopt);
}

// The clips of a run share their look: each typeface sample is heard once per process.
bool first_to_hear(const std::string& sample) {
  static std::mutex mutex;
  static std::set<std::string> heard;
  const std::lock_guard lock(mutex);
  return heard.insert(sample).second;
}

// libass lets fontconfig pick a stand-in when the typeface is not among the
// program's fonts, or may take another of them than the face asked for, and
// the clip then looks unlike the editor's preview; it names its choice only at
// the info level, so one frame is drawn to hear it.
void report_stand_in_typeface(const runtime::Environment& env, std::string_view family, const std::string& sample_text,
                              const std::filesystem::path& out) {
  const SideFile sample(out, ".typeface.ass", sample_text);
  const auto run = runtime::run_tool(
      {env.ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "info", "-f", "lavfi", "-i", "color=s=64x64:d=0.1", "-vf",
       subtitles_filter(sample.path(), env.fonts_dir), "-frames:v", "1", "-f", "null", "-"},
      {}, runtime::beside_niceness);
  // "fontselect: (Inter Black, 900, 0) -> Inter-Black, 0, Inter-Black": asked, then taken, its index and PostScript
  // name.
  constexpr std::string_view heard = "fontselect: (", chose = ") -> ";
  for (std::size_t at = run.error_output.find(heard); at != std::string::npos;
       at = run.error_output.find(heard, at + 1)) {
    const auto asked_end = run.error_output.find(',', at);
    const auto face = run.error_output.find(chose, at);
    const auto end = run.error_output.find_first_of(",\n", face);
    const auto line_end = run.error_output.find('\n', face);
    if (asked_end == std::string::npos || face == std::string::npos || end == std::string::npos) break;
    const std::string asked = run.error_output.substr(at + heard.size(), asked_end - at - heard.size());
    // The program's fonts are read into memory and named without a path.
    const std::string used = run.error_output.substr(face + chose.size(), end - face - chose.size());
    const std::string line = run.error_output.substr(face, line_end - face);
    const auto named = line.rfind(", ");
    const std::string postscript = named == std::string::npos ? "" : line.substr(named + 2);
    if (used.starts_with('/'))
      runtime::Report::warn("render", "the captions' typeface is not among the program's fonts, so another stands in",
                            {{"typeface", std::string(family)}, {"font", used}});
    else if (const auto* wanted = face_named(asked); wanted && !postscript.empty() && wanted->postscript != postscript)
      runtime::Report::warn("render", "libass took another of the program's faces than the editor draws captions in",
                            {{"typeface", std::string(family)}, {"asked", asked}, {"font", postscript}});
  }
}

// A segment's media: a path, or an index into the clip's media list.
std::filesystem::path media_file(const Value& media, const Value& list) {
  if (media.is_string()) return media.get<std::string>();
  if (media.is_number_unsigned() && media.get<std::size_t>() < list.size() &&
      list[media.get<std::size_t>()].is_string())
    return list[media.get<std::size_t>()].get<std::string>();
  return {};
}

struct PlayedPiece {
  Span source, output;
  double speed = 1;
  std::filesystem::path file;   // empty: the recording
  Value value;                  // the segment as the document holds it
  std::uint64_t played_ms = 1;  // its source at its speed

  // How long it plays, at least a millisecond.
  void time_played() {
    played_ms = std::max<std::uint64_t>(
        1, static_cast<std::uint64_t>(std::llround(static_cast<double>(source.length()) / speed)));
  }
};

// How a piece meets the ones before it: crossed over `overlap_ms` of sound and
// `overlap_frames` of picture, or cut to where those are 0. The pictures lie on
// one grid of frames, each piece from the frame nearest its start on the joined
// clip to the one nearest its end, so that rounding never adds up however many
// and however short the pieces are.
struct Join {
  std::uint64_t overlap_ms = 0;
  std::int64_t overlap_frames = 0;
  std::int64_t frames = 1;  // of picture the piece brings, at least one
};

std::vector<Join> joins_of(const std::vector<PlayedPiece>& pieces, const OutputRate& rate) {
  const auto frame_at = [&rate](std::uint64_t ms) {
    return static_cast<std::int64_t>(std::llround(static_cast<double>(ms) * rate.value() / 1000.0));
  };
  std::vector<Join> joins;
  std::uint64_t joined = 0;
  std::int64_t joined_frames = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    Join join;
    const std::uint64_t length = pieces[i].played_ms;
    const auto lay = [&] {
      const std::uint64_t start = joined - join.overlap_ms;
      join.frames = std::max<std::int64_t>(1, frame_at(start + length) - frame_at(start));
      return start;
    };
    if (i > 0 && get(pieces[i].value, "transition").is_object()) {
      const Span before = pieces[i - 1].output, now = pieces[i].output;
      join.overlap_ms = std::min({before.end > now.start ? before.end - now.start : 0, joined, length});
    }
    std::uint64_t start = lay();
    join.overlap_frames = std::min({frame_at(joined) - frame_at(start), join.frames, joined_frames});
    if (join.overlap_frames <= 0) {  // too short to show as a crossing: a cut
      join = {};
      start = lay();
    }
    joined = start + length;
    joined_frames += join.frames - join.overlap_frames;
    joins.push_back(join);
  }
  return joins;
}

// What the documents drawn in one ffmpeg run leave beside its graph.
struct SharedRun {
  std::vector<SideFile> side_files;  // read by the graph
  std::vector<std::future<void>> typeface_checks;
  std::vector<std::string> outputs;  // each file's maps, options and name
  std::uint64_t longest_ms = 0;
};

}  // namespace

FrameSize output_size(const Value& spec, const RenderSettings& settings) {
  const Value& frame = get(spec, "frame");
  double w = std::max(2.0, number_or(frame, "width", 1080)), h = std::max(2.0, number_or(frame, "height", 1920));
  if (settings.short_side > 0) {
    const double by = settings.short_side / std::min(w, h);
    w *= by, h *= by;
  }
  if (settings.preview) w /= 2, h /= 2;
  return {even(w), even(h)};
}

std::filesystem::path recording_of(const json::Value& spec, const std::filesystem::path& job) {
  const std::string named = text_or(get(spec, "source"), "recording", "");
  std::error_code error;
  if (!named.empty() && std::filesystem::is_regular_file(named, error)) return named;
  const auto proxy = job / "proxy.mp4";
  if (std::filesystem::is_regular_file(proxy, error)) return proxy;
  fail("The clip's recording is gone, and there is no smaller copy of it to render from.");
}

std::vector<Phrase> shown_phrases(const json::Value& spec) {
  std::vector<Phrase> phrases;
  const Value& list = get(get(get(spec, "captions"), "track"), "phrases");
  for (const auto& phrase : list.is_array() ? list : Value::array()) {
    Phrase shown;
    for (const auto& word : get(phrase, "words").is_array() ? get(phrase, "words") : Value::array()) {
      if (is_set(word, "hidden")) continue;
      const Span at = range_of(get(word, "range"));
      const Span source = range_of(get(word, "source"));
      shown.words.push_back(
          {text_or(word, "text", ""), at.start, at.end, source.start, source.end, text_or(word, "color", "")});
    }
    if (shown.words.empty()) continue;
    // A phrase shows from its first shown word to its last.
    shown.start = shown.words.front().start;
    for (const auto& w : shown.words) shown.end = std::max(shown.end, w.end);
    phrases.push_back(std::move(shown));
  }
  return phrases;
}

std::vector<Phrase> phrases_inside(std::vector<Phrase> phrases, std::uint64_t start_ms, std::uint64_t end_ms) {
  std::vector<Phrase> kept;
  const auto move = [&](std::uint64_t ms) { return std::clamp(ms, start_ms, end_ms) - start_ms; };
  for (auto& phrase : phrases) {
    std::erase_if(phrase.words, [&](const ClipWord& w) { return w.end <= start_ms || w.start >= end_ms; });
    if (phrase.words.empty()) continue;
    phrase.start = move(phrase.start);
    phrase.end = move(phrase.end);
    for (auto& w : phrase.words) w.start = move(w.start), w.end = move(w.end);
    kept.push_back(std::move(phrase));
  }
  return kept;
}

namespace {

// Adds one document's picture and sound to `g`, and its files to `run`.
void draw(Graph& g, const runtime::Environment& env, const RenderJob& job, const std::filesystem::path& recording,
          SharedRun& run) {
  const Value& spec = job.spec;
  const RenderSettings& settings = job.settings;
  const std::filesystem::path& out = job.out;
  g.next_document();
  const FrameSize size = output_size(spec, settings);
  const Value& source = get(spec, "source");
  const Value& media_list = get(source, "media");
  const auto& recording_facts = g.facts(recording);
  const OutputRate rate = settings.frame_rate > 0 ? rate_of(settings.frame_rate) : recording_rate(recording_facts);

  std::vector<PlayedPiece> segments;
  const Value& listed = get(get(source, "edit"), "segments");
  for (const auto& s : listed.is_array() ? listed : Value::array()) {
    PlayedPiece segment{range_of(get(s, "source")), range_of(get(s, "output")), number_or(s, "speed", 1), {}, s};
    segment.speed = std::clamp(segment.speed, 0.25, 4.0);
    if (const Value* m = find(s, "media")) {
      segment.file = media_file(*m, media_list);
      if (segment.file.empty()) fail("A piece of the clip names media the clip does not have.");
    }
    if (segment.source.length() == 0) continue;
    segment.time_played();
    segments.push_back(std::move(segment));
  }
  if (segments.empty()) fail("The clip has nothing to play, so it cannot be rendered.");
  std::uint64_t playing = 0;
  for (const auto& s : segments) playing = std::max(playing, s.output.end);

  // Each piece: its own input, framed, graded, at its speed, at the output's rate,
  // its picture exactly its frames long, held on its last frame where the file
  // ends sooner, its sound exactly its length.
  const std::vector<Join> joins = joins_of(segments, rate);
  std::vector<std::string> pictures, sounds;
  const auto speech_gain = number_or(get(spec, "audio"), "speech_gain_db", 0);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const PlayedPiece& s = segments[i];
    const auto& file = s.file.empty() ? recording : s.file;
    const auto& facts = g.facts(file);
    if (!facts.has_video) fail("The file " + runtime::in_quotes(file.string()) + " in the clip has no picture.");
    const int input = g.input(file, s.source.start, s.source.length(), facts.still_image);
    const std::uint64_t length = s.played_ms;
    const std::string framed = g.label("framed");
    const FrameSize input_size{static_cast<int>(std::max<std::uint32_t>(2, facts.width)),
                               static_cast<int>(std::max<std::uint32_t>(2, facts.height))};
    const auto shown = runtime::shown_picture_filter(facts);
    const std::string trimmed =
        g.chain(std::to_string(input) + ":v",
                g.cut(input, "v", s.source.length()) + (shown.empty() ? "" : "," + shown) +
                    (s.file.empty() ? marker_filters(spec, s.source, input_size) : std::string()),
                "v");
    segment_picture(g, {spec, input_size, size, s.file.empty(), s.output.start}, s.value, s.source, trimmed, framed);
    std::string picture = colour_filter(get(s.value, "colour"));
    picture += std::string(picture.empty() ? "" : ",") + "setpts=(PTS-STARTPTS)/" + number(s.speed) +
               ",fps=" + rate.text() +
               ",format=yuv420p,tpad=stop_mode=clone:stop=-1,trim=end_frame=" + std::to_string(joins[i].frames) +
               ",settb=AVTB,setpts=N/(" + rate.text() + "*TB)";
    pictures.push_back(g.chain(framed, picture, "p"));

    const Value& audio = get(s.value, "audio");
    const std::string kind = text_or(audio, "kind", "linked");
    const std::string fit = exact_sound(length);
    if (kind == "linked" && facts.has_audio) {
      sounds.push_back(g.chain(runtime::speech_stream(facts, input),
                               g.cut(input, "a", s.source.length()) + "," + tempo_filter(s.speed) + ",volume=" + number(speech_gain) + "dB," + fit,
                               "a"));
    } else if (const auto from = media_file(get(audio, "media"), media_list);
               kind == "detached" && !from.empty() && g.facts(from).has_audio) {
      const Span r = range_of(get(audio, "source"));
      const int sound_input = g.input(from, r.start, r.length());
      sounds.push_back(g.chain(
          std::to_string(sound_input) + ":a",
          g.cut(sound_input, "a") + ",volume=" + number(number_or(audio, "gain_db", 0)) + "dB" +
              fades(std::min(r.length(), length), ms_or(audio, "fade_in_ms", 0), ms_or(audio, "fade_out_ms", 0)) + "," +
              fit,
          "a"));
    } else {
      const std::string to = g.label("a");
      g.add(silence(length) + "[" + to + "]");
      sounds.push_back(to);
    }
  }

  // The pieces joined, crossing where a piece has a transition into it. Every
  // piece is timed in microseconds, as concat times what it joins, since xfade
  // asks the same time base of both its sides.
  const auto frames_text = [&rate](double frames) { return number(frames / rate.value()); };
  std::string picture = pictures[0], speech = sounds[0];
  std::uint64_t joined = segments[0].played_ms;
  std::int64_t joined_frames = joins[0].frames;
  for (std::size_t i = 1; i < segments.size(); ++i) {
    const Join& join = joins[i];
    const std::uint64_t length = segments[i].played_ms;
    if (join.overlap_frames > 0) {
      std::string kind = text_or(get(segments[i].value, "transition"), "kind", "crossfade");
      static const std::map<std::string, std::string, std::less<>> names = {
          {"crossfade", "fade"},       {"dip_to_black", "fadeblack"}, {"wipe_left", "wipeleft"},
          {"wipe_right", "wiperight"}, {"slide_left", "slideleft"},   {"slide_right", "slideright"},
          {"slide_up", "slideup"},     {"circle_open", "circleopen"}, {"zoom_in", "zoomin"},
          {"pixelize", "pixelize"}};
      const auto name = names.find(kind);
      const std::string v = g.label("x"), a = g.label("xa");
      // Half a frame early, so that rounding cannot leave its first frame outside it.
      const double offset = static_cast<double>(joined_frames - join.overlap_frames) - 0.5;
      g.add("[" + picture + "][" + pictures[i] + "]xfade=transition=" + (name == names.end() ? "fade" : name->second) +
            ":duration=" + frames_text(static_cast<double>(join.overlap_frames)) + ":offset=" + frames_text(offset) +
            "[" + v + "]");
      g.add("[" + speech + "][" + sounds[i] + "]acrossfade=d=" + seconds(join.overlap_ms) + "[" + a + "]");
      picture = v, speech = a;
    } else {
      const std::string v = g.label("j"), a = g.label("ja");
      g.add("[" + picture + "][" + speech + "][" + pictures[i] + "][" + sounds[i] + "]concat=n=2:v=1:a=1[" + v + "][" +
            a + "]");
      // concat guesses a piece's length from its frames' spacing, which a
      // piece of one frame does not have: the frames are counted instead.
      picture = g.chain(v, "setpts=N/(" + rate.text() + "*TB)", "jv");
      speech = a;
    }
    joined += length - join.overlap_ms;
    joined_frames += join.frames - join.overlap_frames;
  }
  const Span range{settings.range_start_ms,
                   settings.range_end_ms > settings.range_start_ms ? std::min(settings.range_end_ms, joined) : joined};
  if (range.length() == 0) fail("The part of the clip asked for is empty.");

  // What lies over the picture: the video below, overlays, captions.
  const Value& overlays = get(spec, "overlays");
  const Value overlay_list = overlays.is_array() ? overlays : Value::array();
  const auto watermark = watermark_index(overlay_list, joined);
  const SafeZones safe = safe_zones(spec);
  auto& side_files = run.side_files;
  std::vector<std::string> overlay_sounds;
  for (std::size_t i = 0; i < overlay_list.size(); ++i) {
    if (!settings.watermark && watermark == i) continue;
    const Value& o = overlay_list[i];
    const Value& k = get(o, "kind");
    const std::string kind = text_or(k, "kind", "image");
    const Span r = range_of(get(o, "range"));
    const Span shown{r.start, r.end > r.start ? r.end : joined};
    const std::string enable = ":enable='between(t," + seconds(shown.start) + "," + seconds(shown.end) + ")'";
    const Placed at = placement(o, size, safe);
    const double opacity = std::clamp(number_or(o, "opacity", 1), 0.0, 1.0);
    const OverlayMotion motion = motion_of(get(o, "motion"), shown, size);
    if (kind == "text") {
      const Value& look = get(k, "look");
      TextLine line;
      line.text = text_or(k, "text", "");
      const double font = number_or(k, "size", 0.06);
      line.font_px = font < 1 ? font * size.height : font;
      line.typeface = text_or(look, "typeface", "");
      line.bold = is_set(look, "bold");
      line.uppercase = is_set(look, "uppercase");
      line.tracking = number_or(look, "tracking", 0);
      // A line in a corner stays centred in it.
      line.align = at.contained ? "center" : text_or(look, "align", "center");
      line.left = at.left, line.top = at.top, line.width = at.size.width, line.height = at.size.height;
      line.fill = layer_colour(get(k, "color")).value_or(Rgba{255, 255, 255, 255});
      if (const Value* back = find(look, "background")) line.background = layer_colour(*back);
      // Without a colour of the look's own, black around light text and white around dark.
      const bool light = (0.2126 * line.fill.r + 0.7152 * line.fill.g + 0.0722 * line.fill.b) / 255 >= 0.5;
      const Value* edge = find(look, "outline");
      line.outline = edge ? layer_colour(*edge) : light ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255};
      line.shadow = is_set(look, "shadow");
      line.opacity = opacity;
      line.start_ms = shown.start, line.end_ms = shown.end;
      const Value& moves = get(o, "motion");
      line.enter = text_or(moves, "enter", "none"), line.exit = text_or(moves, "exit", "none");
      line.motion_ms = ms_or(moves, "ms", 400);
      line.slide_x = std::round(0.08 * size.width), line.slide_y = std::round(0.08 * size.height);
      const std::string document = text_line_document(line, size.width, size.height);
      if (document.empty()) continue;
      side_files.emplace_back(out, ".text-" + std::to_string(i) + ".ass", document);
      picture = g.chain(picture, subtitles_filter(side_files.back().path(), env.fonts_dir), "t");
      continue;
    }
    const std::filesystem::path file = text_or(k, "path", "");
    if (file.empty()) continue;
    const auto& facts = g.facts(file);
    const bool moving = kind == "video" && !facts.still_image;
    // A still that fades needs frames of its own for the fade to change.
    const bool timed = moving || !motion.fades.empty();
    const int input = moving  ? g.input(file, ms_or(k, "from_ms", 0), shown.length())
                      : timed ? g.input(file, 0, shown.length(), true)
                              : g.input(file, 0, 0);
    std::string look = timed ? g.cut(input, "v") + ",setpts=PTS+" + seconds(shown.start) + "/TB," : "";
    look += cropped_picture(get(o, "crop"), at) + ",format=rgba,colorchannelmixer=aa=" + number(opacity) + motion.fades;
    const std::string layer = g.chain(std::to_string(input) + ":v", look, "o");
    const auto speaker = speaker_cell(get(o, "framing"), size);
    std::string under = picture, speaker_picture;
    if (speaker) {
      under = g.label("under"), speaker_picture = g.label("speaker");
      g.add("[" + picture + "]split[" + under + "][" + speaker_picture + "]");
    }
    picture = g.label("ov");
    g.add("[" + under + "][" + layer + "]overlay=x='" + at.x() + "+" + motion.dx + "':y='" + at.y() + "+" + motion.dy +
          "'" + enable + "[" + picture + "]");
    if (speaker) {
      const std::string window = g.chain(speaker_picture,
                                         "scale=" + size_text(speaker->size) +
                                             ":force_original_aspect_ratio=increase,crop=" + size_text(speaker->size),
                                         "window");
      const std::string over = g.label("ov");
      g.add("[" + picture + "][" + window + "]overlay=" + std::to_string(speaker->x) + ":" +
            std::to_string(speaker->y) + enable + "[" + over + "]");
      picture = over;
    }
    if (moving && facts.has_audio && is_set(k, "keep_audio"))
      overlay_sounds.push_back(g.chain(std::to_string(input) + ":a",
                                       g.cut(input, "a") + ",adelay=" + std::to_string(shown.start) + ":all=1," + exact_sound(joined),
                                       "os"));
  }

  const Value& captions = get(spec, "captions");
  const bool burned = settings.captions && is_set(captions, "enabled");
  std::vector<Phrase> phrases = burned ? shown_phrases(spec) : std::vector<Phrase>{};
  std::optional<HookCard> hook;
  if (const Value* h = find(spec, "hook"); h && h->is_object() && !text_or(*h, "text", "").empty())
    hook = HookCard{text_or(*h, "text", ""), number_or(*h, "seconds", 0)};
  if (!phrases.empty() || hook) {
    const CaptionStyle style = caption_style(captions);
    side_files.emplace_back(out, ".ass", ass_document(style, phrases, size.width, size.height, hook));
    picture = g.chain(picture, subtitles_filter(side_files.back().path(), env.fonts_dir), "c");
    // Heard beside the render, so that it costs no time of its own.
    if (auto sample = typeface_sample(style); first_to_hear(sample))
      run.typeface_checks.push_back(std::async(std::launch::async, [&env, family = style.typeface, sample, out] {
        report_stand_in_typeface(env, family, sample, out);
      }));
  }

  // Sound: speech through its clean-up and the mix, music ducked under it, the layers.
  const Value& audio = get(spec, "audio");
  std::string filters;
  const Value& cleanup = get(audio, "cleanup");
  const auto on = [&](const char* name) { return is_set(cleanup, name); };
  if (on("denoise")) filters += "afftdn=nf=-25,";
  if (on("enhance")) filters += "highpass=f=80,equalizer=f=3000:t=q:w=1:g=3,";
  if (on("compress")) filters += "acompressor=threshold=0.1:ratio=3:attack=20:release=250,";
  if (on("normalize")) filters += "loudnorm=I=-16:TP=-1.5:LRA=11,";
  const auto speech_level = channel_gain(spec, "speech");
  filters += "volume=" + (speech_level ? number(*speech_level) + "dB" : std::string("0")) + "," + exact_sound(joined);
  speech = g.chain(speech, filters, "sp");
  std::vector<std::string> mixed{speech};
  if (const Value* music = find(audio, "music"); music && music->is_object()) {
    const auto level = channel_gain(spec, "music");
    const std::filesystem::path file = text_or(*music, "path", "");
    if (level && !file.empty()) {
      const int input = g.input(file, 0, 0, true);
      std::string tune =
          g.chain(std::to_string(input) + ":a",
                  "volume=" + number(number_or(*music, "gain_db", -18) + *level) + "dB," + exact_sound(joined) +
                      fades(joined, ms_or(*music, "fade_in_ms", 0), ms_or(*music, "fade_out_ms", 0)),
                  "mu");
      if (is_set(get(*music, "ducking"), "enabled")) {
        const std::string key = g.label("key"), kept = g.label("sp"), ducked = g.label("md");
        g.add("[" + speech + "]asplit=2[" + kept + "][" + key + "]");
        g.add("[" + tune + "][" + key + "]sidechaincompress=threshold=0.03:ratio=8:attack=20:release=400[" + ducked +
              "]");
        mixed[0] = kept;
        tune = ducked;
      }
      mixed.push_back(tune);
    }
  }
  const Value& layers = get(audio, "layers");
  for (const auto& layer : layers.is_array() ? layers : Value::array()) {
    const std::filesystem::path file = text_or(layer, "path", "");
    const std::string kind = text_or(layer, "kind", "voiceover");
    const auto level = channel_gain(spec, kind == "music"                         ? "music"
                                          : kind == "effect" || kind == "effects" ? "effects"
                                                                                  : "voiceover");
    if (file.empty() || is_set(layer, "muted") || !level) continue;
    if (!g.facts(file).has_audio) continue;
    const Span r = range_of(get(layer, "range"));
    const Span at{r.start, r.end > r.start ? std::min(r.end, joined) : joined};
    if (at.length() == 0) continue;
    const int input = g.input(file, ms_or(layer, "from_ms", 0), at.length());
    mixed.push_back(
        g.chain(std::to_string(input) + ":a",
                g.cut(input, "a") + ",aresample=48000,volume=" + number(number_or(layer, "gain_db", 0) + *level) +
                    "dB" + envelope_filter(get(layer, "envelope"), 0) +
                    fades(at.length(), ms_or(layer, "fade_in_ms", 0), ms_or(layer, "fade_out_ms", 0)) +
                    ",adelay=" + std::to_string(at.start) + ":all=1," + exact_sound(joined),
                "l"));
  }
  mixed.insert(mixed.end(), overlay_sounds.begin(), overlay_sounds.end());
  std::string sound = mixed[0];
  if (mixed.size() > 1) {
    std::string all;
    for (const auto& m : mixed) all += "[" + m + "]";
    sound = g.label("mix");
    g.add(all + "amix=inputs=" + std::to_string(mixed.size()) + ":duration=first:normalize=0[" + sound + "]");
  }

  const std::string cut = "trim=start=" + seconds(range.start) + ":end=" + seconds(range.end);
  const bool cover = !settings.cover.empty();
  const std::string shown = g.label("vout"), still = g.label("cover");
  const std::string shown_and_still = g.label("vcover");
  g.add("[" + picture + "]" + cut + ",setpts=PTS-STARTPTS,scale=" + size_text(size) + ",setsar=1,format=yuv420p" +
        (cover ? ",split=2[" + shown + "][" + shown_and_still + "]" : "[" + shown + "]"));
  // The cover is the first picture at its moment; the branch ends there, so it holds no frames back.
  if (cover)
    g.add("[" + shown_and_still + "]trim=start=" + seconds(settings.cover_at_ms) + ",trim=end_frame=1[" + still + "]");
  std::string sound_map = "[" + g.label("aout") + "]";
  if (settings.audio_from.empty()) {
    g.add("[" + sound + "]a" + cut + ",asetpts=PTS-STARTPTS" + sound_map);
  } else {
    // The pieces' sound still feeds their joins, so it ends in a sink.
    g.add("[" + sound + "]anullsink");
    sound_map = std::to_string(g.input(settings.audio_from, 0, 0)) + ":a:0";
  }

  auto& outputs = run.outputs;
  outputs.insert(outputs.end(), {"-map", "[" + shown + "]", "-map", sound_map, "-fps_mode", "cfr", "-r", rate.text()});
  // The subtitles ride along as a track of their own, beside whatever the picture shows.
  if (!settings.subtitles.empty()) {
    const int input = g.input(settings.subtitles, 0, 0);
    outputs.insert(outputs.end(), {"-map", std::to_string(input) + ":s", "-c:s", settings.subtitle_codec});
  }
  const auto encoding = settings.encoding.empty() ? runtime::clip_encoding(settings.preview) : settings.encoding;
  outputs.insert(outputs.end(), encoding.begin(), encoding.end());
  outputs.insert(outputs.end(), {"-f", settings.container, runtime::media_url(out)});
  if (cover)
    outputs.insert(outputs.end(), {"-map", "[" + still + "]", "-frames:v", "1", "-q:v", "3", "-f", "mjpeg",
                                   runtime::media_url(settings.cover)});
  run.longest_ms = std::max(run.longest_ms, range.length());
}

}  // namespace

void render_specs(const runtime::Environment& env, const std::filesystem::path& recording,
                  const runtime::MediaFacts& recording_facts, const std::vector<RenderJob>& jobs,
                  const std::function<void(double)>& on_fraction) {
  unsigned threads = 0;
  bool beside = true;
  for (const auto& job : jobs) {
    threads = std::max(threads, job.settings.threads);
    beside = beside && job.settings.beside;
  }
  Graph g(env, threads);
  g.know(recording, recording_facts);
  SharedRun run;
  for (const auto& job : jobs) draw(g, env, job, recording, run);
  auto argv = runtime::ffmpeg_command(env, threads);
  argv.insert(argv.end(), g.args().begin(), g.args().end());
  argv.insert(argv.end(),
              {"-filter_complex_threads", std::to_string(std::max(1u, threads)), "-filter_complex", g.text()});
  argv.insert(argv.end(), run.outputs.begin(), run.outputs.end());
  const std::string what =
      jobs.size() == 1 ? "render the clip" : "render the " + std::to_string(jobs.size()) + " clips";
  runtime::run_ffmpeg(argv, what, run.longest_ms, on_fraction, beside ? runtime::beside_niceness : 0);
  for (auto& check : run.typeface_checks) check.get();
}

void render_spec(const runtime::Environment& env, const json::Value& spec, const std::filesystem::path& recording,
                 const RenderSettings& settings, const std::filesystem::path& out,
                 const std::function<void(double)>& on_fraction) {
  render_specs(env, recording, runtime::probe_media(env, recording), {{spec, settings, out}}, on_fraction);
}

}  // namespace quesk::pipeline
