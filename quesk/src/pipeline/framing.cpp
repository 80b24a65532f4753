#include "pipeline/framing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "runtime/media.h"

namespace quesk::pipeline {
namespace {

constexpr double present_share = 0.3;         // of the shots a face is in, for it to count as someone in the clip
constexpr double background_width = 2.0 / 3;  // of a face on screen with it: smaller is someone in the background
constexpr double pane_share = 0.5;            // of the clip, for someone to be given a pane of their own
constexpr double widest_pane = 3.0;           // width over height: a wider pane shows a face as a sliver
constexpr double face_room = 3.0;             // a person's pane is this many face heights tall: head and shoulders
constexpr double closest_zoom = 4.0;          // a pane never magnifies the picture more than this
constexpr double face_above_middle = 0.15;    // of the crop's height, as portraits are framed
constexpr double smoothing_ms = 600;          // spread of the moving average over the sightings
constexpr double picture_edge = 0.02;         // of the picture: a face this near its edge may be leaving it
constexpr std::uint64_t key_every_ms = 500;
constexpr std::uint64_t most_keys = 100;            // per crop, so that long clips keep short expressions
constexpr std::uint64_t shortest_stretch_ms = 200;  // scene changes closer than this to a cut are the cut
constexpr std::size_t terms_per_group = 40;         // ffmpeg refuses sums of about a hundred terms

int even_floor(double v) { return std::max(2, static_cast<int>(v) / 2 * 2); }
int even_round(double v) { return std::max(2, static_cast<int>(std::lround(v / 2)) * 2); }

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// One person's face through one shot, inside the clip's kept pieces, in time order.
using Track = std::vector<SubjectPoint>;

struct Person {
  std::vector<SubjectPoint> points;        // inside the clip's kept pieces, in time order
  std::vector<Track> tracks;               // the same points, shot by shot
  double share = 0;                        // of the samples of the kept pieces
  double presence = 0;                     // of the samples of the shots they are seen in
  double x = 0.5, y = 0.5;                 // median centre
  double face_width = 0, face_height = 0;  // median, fractions of the picture
  std::uint64_t first_seen = 0;

  void measure() {
    std::vector<double> xs, ys, widths, heights;
    for (const auto& p : points) {
      xs.push_back(p.bounds.centre_x());
      ys.push_back(p.bounds.centre_y());
      widths.push_back(p.bounds.width);
      heights.push_back(p.bounds.height);
    }
    x = median(xs);
    y = median(ys);
    face_width = median(widths);
    face_height = median(heights);
    first_seen = points.front().time;
  }
  Bounds box() const { return {x - face_width / 2, y - face_height / 2, face_width, face_height}; }
  // A face much smaller than another beside it is someone behind them, not them.
  bool same_place(const Person& other) const {
    return (alike_in_size(face_width, other.face_width) &&
            std::abs(x - other.x) < std::max(face_width, other.face_width) &&
            std::abs(y - other.y) < std::max(face_height, other.face_height)) ||
           one_around_the_other(box(), other.box());
  }
};

// A stretch of the recording the crop may glide through: between cuts and scene changes.
struct Stretch {
  Span source;
  std::uint64_t clip_start = 0;
  std::uint64_t clip_of(std::uint64_t source_ms) const { return clip_start + (source_ms - source.start); }
  bool holds(std::uint64_t source_ms) const { return source_ms >= source.start && source_ms < source.end; }
};

// The people seen in what the clip keeps, the most present first. Subjects at
// one place are one person: a face lost and found again, or a whole head found
// around a face.
std::vector<Person> people_in(const Visual& visual, const Moment& moment, const std::vector<Stretch>& stretches) {
  std::vector<Person> found;
  for (const auto& subject : visual.subjects) {
    Person person;
    for (const auto& point : subject.points)
      if (std::any_of(moment.keep.begin(), moment.keep.end(),
                      [&](const Span& s) { return point.time >= s.start && point.time < s.end; }))
        person.points.push_back(point);
    if (person.points.empty()) continue;
    person.tracks.push_back(person.points);
    person.measure();
    found.push_back(std::move(person));
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Person& a, const Person& b) { return a.points.size() > b.points.size(); });
  std::vector<Person> people;
  for (auto& person : found) {
    const auto same = std::find_if(people.begin(), people.end(), [&](const Person& p) { return p.same_place(person); });
    if (same == people.end()) {
      people.push_back(std::move(person));
      continue;
    }
    same->tracks.push_back(person.points);
    auto& points = same->points;
    for (const auto& point : person.points)
      if (std::none_of(points.begin(), points.end(), [&](const SubjectPoint& p) { return p.time == point.time; }))
        points.push_back(point);
    std::sort(points.begin(), points.end(),
              [](const SubjectPoint& a, const SubjectPoint& b) { return a.time < b.time; });
    same->measure();
  }
  std::uint64_t kept = 0;
  for (const auto& piece : moment.keep) kept += piece.length();
  const double samples = std::max(1.0, static_cast<double>(kept) / std::max<std::uint64_t>(1, visual.sample_every_ms));
  const double every = static_cast<double>(std::max<std::uint64_t>(1, visual.sample_every_ms));
  for (auto& person : people) {
    person.share = std::min(1.0, static_cast<double>(person.points.size()) / samples);
    // A face detected now and then (turned, tilted) is still in the shots it is seen in.
    double shot_samples = 0;
    for (const auto& stretch : stretches)
      if (std::any_of(person.points.begin(), person.points.end(), [&](const auto& p) { return stretch.holds(p.time); }))
        shot_samples += static_cast<double>(stretch.source.length()) / every;
    person.presence = std::min(1.0, static_cast<double>(person.points.size()) / std::max(1.0, shot_samples));
  }
  std::stable_sort(people.begin(), people.end(), [](const Person& a, const Person& b) { return a.share > b.share; });
  return people;
}

std::vector<Stretch> stretches_of(const Moment& moment, const std::vector<std::uint64_t>& scene_changes) {
  std::vector<Stretch> out;
  std::uint64_t clip_at = 0;
  for (const auto& piece : moment.keep) {
    std::uint64_t from = piece.start;
    for (const auto change : scene_changes) {
      if (change < from + shortest_stretch_ms || change + shortest_stretch_ms > piece.end) continue;
      out.push_back({{from, change}, clip_at + (from - piece.start)});
      from = change;
    }
    out.push_back({{from, piece.end}, clip_at + (from - piece.start)});
    clip_at += piece.length();
  }
  return out;
}

// Keeps the keys a straight glide between neighbours would miss by more than `tolerance` pixels.
void simplify(std::vector<CropKey>& keys, int tolerance) {
  if (keys.size() < 3) return;
  std::vector<bool> kept(keys.size(), false);
  kept.front() = kept.back() = true;
  std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, keys.size() - 1}};
  while (!ranges.empty()) {
    const auto [first, last] = ranges.back();
    ranges.pop_back();
    const double span = static_cast<double>(keys[last].clip_ms - keys[first].clip_ms);
    std::size_t worst = first;
    double worst_miss = tolerance;
    for (std::size_t i = first + 1; i < last; ++i) {
      const double f = span > 0 ? static_cast<double>(keys[i].clip_ms - keys[first].clip_ms) / span : 0;
      const double miss = std::max(std::abs(keys[i].x - (keys[first].x + f * (keys[last].x - keys[first].x))),
                                   std::abs(keys[i].y - (keys[first].y + f * (keys[last].y - keys[first].y))));
      if (miss > worst_miss) {
        worst = i;
        worst_miss = miss;
      }
    }
    if (worst == first) continue;
    kept[worst] = true;
    ranges.push_back({first, worst});
    ranges.push_back({worst, last});
  }
  std::size_t at = 0;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (kept[i]) keys[at++] = keys[i];
  keys.resize(at);
}

class Framer {
 public:
  Framer(const FramingInputs& in, const Moment& moment, FrameSize output)
      : in_(in),
        moment_(moment),
        output_(output),
        stretches_(stretches_of(moment, in.media.scene_changes_ms)),
        everyone_(people_in(in.visual, moment, stretches_)) {
    for (const auto& person : everyone_)
      if (person.presence >= present_share && !in_background(person)) people_.push_back(&person);
    // Panes show people side by side: only those on screen together get one each.
    for (const auto& stretch : stretches_) {
      const auto together = std::count_if(people_.begin(), people_.end(), [&](const Person* p) {
        return p->share >= pane_share && seen_in(*p, stretch) > 0;
      });
      pane_people_ = std::max(pane_people_, static_cast<std::size_t>(together));
    }
  }

  FramePlan plan() const {
    FramePlan plan;
    if (in_.options.layout) {
      const std::string& asked = *in_.options.layout;
      plan.layout = asked;
      if (const auto reason = obstacle(asked)) {
        const bool crops_instead = asked == "screenshare" || asked == "gameplay" || asked == "action_over_frame";
        plan.layout = crops_instead ? "action_crop" : automatic(false);
        plan.fallback = {{"asked", asked}, {"reason", *reason}};
      }
    } else {
      plan.layout = automatic(true);
      if (plan.layout.empty()) {
        const std::string wished = preferences(true).front();
        plan.layout = automatic(false);
        plan.fallback = {{"asked", wished}, {"reason", *obstacle(wished)}};
      }
    }
    lay_out(plan);
    return plan;
  }

 private:
  // The automatic layouts in the order they are preferred for this clip; only
  // the allowed ones when `restricted`.
  std::vector<std::string> preferences(bool restricted) const {
    std::vector<std::string> order{"grid", "split_screen", "active_speaker", "blurred_background", "action_crop"};
    // Presets that score the picture crop into the action before showing it whole.
    if (in_.options.scores_the_picture()) std::swap(order[3], order[4]);
    const auto& allowed = in_.options.allowed_layouts;
    if (restricted && !allowed.empty())
      std::erase_if(
          order, [&](const std::string& l) { return std::find(allowed.begin(), allowed.end(), l) == allowed.end(); });
    return order;
  }

  // The first layout that can be drawn, or "" when none of the allowed ones can.
  std::string automatic(bool restricted) const {
    for (const auto& layout : preferences(restricted))
      if (!obstacle(layout)) return layout;
    return "";
  }

  std::size_t pane_count(std::string_view layout) const {
    if (layout == "grid") return std::min<std::size_t>(4, pane_people_);
    if (layout == "split_screen" || layout == "screenshare" || layout == "gameplay" || layout == "action_over_frame")
      return 2;
    return 1;
  }

  std::vector<Box> cells(std::string_view layout) const {
    // The whole recording below, at the full width, so nothing of it is cut.
    const int strip = even_round(static_cast<double>(output_.width) * in_.source.height / in_.source.width);
    return layout_cells(layout, pane_count(layout), static_cast<double>(strip) / output_.height, output_);
  }

  // Why `layout` cannot be drawn for this clip, or nothing when it can.
  std::optional<std::string> obstacle(std::string_view layout) const {
    if ((layout == "active_speaker" || layout == "screenshare" || layout == "gameplay") && people_.empty())
      return "no_face_found";
    if (layout == "split_screen" && pane_people_ < 2) return "fewer_than_two_people";
    if (layout == "grid" && pane_people_ < 3) return "fewer_than_three_people";
    for (const auto& cell : cells(layout))
      if (cell.height < 2 || static_cast<double>(cell.width) / cell.height > widest_pane) return "frame_too_square";
    return std::nullopt;
  }

  void lay_out(FramePlan& plan) const {
    const auto& layout = plan.layout;
    const auto boxes = cells(layout);
    const Person* main = people_.empty() ? nullptr : people_.front();
    const auto follow_main = [&](const Box& cell, bool close) {
      return main ? follow(*main, cell, close) : still(cell);
    };
    if (layout == "split_screen" || layout == "grid") {
      std::vector<const Person*> chosen(people_.begin(), people_.begin() + static_cast<std::ptrdiff_t>(boxes.size()));
      // Panes read left to right, as people sit; a pinned first speaker leads.
      std::stable_sort(chosen.begin(), chosen.end(), [](const Person* a, const Person* b) { return a->x < b->x; });
      if (in_.options.pin_first_speaker) {
        const auto first = std::min_element(chosen.begin(), chosen.end(), [](const Person* a, const Person* b) {
          return a->first_seen < b->first_seen;
        });
        std::rotate(chosen.begin(), first, first + 1);
      }
      for (std::size_t i = 0; i < boxes.size(); ++i)
        plan.panes.push_back({boxes[i], follow(*chosen[i], boxes[i], true, chosen)});
    } else if (layout == "screenshare") {
      plan.panes = {{boxes[0], still(boxes[0])}, {boxes[1], follow(*main, boxes[1], true)}};
    } else if (layout == "gameplay") {
      plan.panes = {{boxes[0], follow(*main, boxes[0], true)}, {boxes[1], still(boxes[1])}};
    } else if (layout == "action_over_frame") {
      plan.panes = {{boxes[0], follow_main(boxes[0], false)}, {boxes[1], whole()}};
      plan.frame_strip = static_cast<double>(boxes[1].height) / output_.height;
    } else if (layout == "blurred_background" || layout == "letterbox") {
      plan.panes = {{boxes[0], whole()}};
    } else {
      plan.panes = {{boxes[0], follow_main(boxes[0], false)}};
    }
    plan.coverage = main ? main->share : 0.0;
    const double source_shape = static_cast<double>(in_.source.width) / in_.source.height;
    const double output_shape = static_cast<double>(output_.width) / output_.height;
    plan.fitted = std::abs(source_shape - output_shape) / output_shape < 0.02;
  }

  // The size of a crop of the cell's shape: the whole height, or close around a face.
  std::pair<int, int> crop_size(const Box& cell, double face_height) const {
    const double shape = static_cast<double>(cell.width) / cell.height;
    const double sw = in_.source.width;
    const double sh = in_.source.height;
    double h = face_height > 0 ? std::clamp(face_height * sh * face_room, sh / closest_zoom, sh) : sh;
    double w = h * shape;
    if (w > sw) {
      w = sw;
      h = w / shape;
    }
    return {std::min(even_floor(w), even_floor(sw)), std::min(even_floor(h), even_floor(sh))};
  }

  CropKey key_at(std::uint64_t clip_ms, std::uint64_t source_ms, double cx, double cy, int w, int h) const {
    const int x = std::clamp(static_cast<int>(std::lround(cx - w / 2.0)), 0, in_.source.width - w) / 2 * 2;
    const int y = std::clamp(static_cast<int>(std::lround(cy - h / 2.0)), 0, in_.source.height - h) / 2 * 2;
    return {clip_ms, source_ms, x, y, false};
  }

  // A crop centred on the picture that stays where it is.
  CropPath still(const Box& cell) const {
    const auto [w, h] = crop_size(cell, 0);
    return {w, h, {key_at(0, moment_.keep.front().start, in_.source.width / 2.0, in_.source.height / 2.0, w, h)}};
  }

  CropPath whole() const {
    return {
        even_floor(in_.source.width), even_floor(in_.source.height), {{0, moment_.keep.front().start, 0, 0, false}}};
  }

  // Much smaller than a face on screen with it: a passer-by or someone
  // out of focus behind the person the shot is about.
  bool in_background(const Person& person) const {
    return std::any_of(everyone_.begin(), everyone_.end(), [&](const Person& other) {
      return other.presence >= present_share && person.face_width < background_width * other.face_width &&
             std::any_of(stretches_.begin(), stretches_.end(),
                         [&](const Stretch& s) { return seen_in(person, s) > 0 && seen_in(other, s) > 0; });
    });
  }

  std::size_t seen_in(const Person& person, const Stretch& stretch) const {
    return static_cast<std::size_t>(std::count_if(person.points.begin(), person.points.end(),
                                                  [&](const SubjectPoint& p) { return stretch.holds(p.time); }));
  }

  // Whom a crop meant for `own` holds through `stretch`: `own` while on screen;
  // after a cut to a shot without them, whoever that shot shows most, unless
  // another pane has that person as its own.
  const Person& on_screen(const Person& own, const Stretch& stretch, std::span<const Person* const> panes) const {
    if (seen_in(own, stretch) > 0) return own;
    const Person* best = &own;
    std::size_t most = 0;
    for (const auto& person : everyone_) {
      if (std::find(panes.begin(), panes.end(), &person) != panes.end()) continue;
      if (const auto seen = seen_in(person, stretch); seen > most) {
        best = &person;
        most = seen;
      }
    }
    return *best;
  }

  // The sightings the crop holds to through `stretch`, of `tracks`: the track
  // the shot is about (the largest face for the longest time, a carried
  // sighting counting half), from its start to its end; after it, only a face
  // not much smaller than it takes the crop, unless its person left the
  // picture, and again the one the rest of the shot is about. A smaller face
  // behind the main person so never takes the crop while they are in the shot.
  static std::vector<SubjectPoint> held_track(const std::vector<const Track*>& tracks, const Stretch& stretch) {
    std::vector<SubjectPoint> out;
    std::uint64_t from = stretch.source.start;
    double held_width = 0;
    bool held_left = true;
    while (true) {
      const Track* best = nullptr;
      double most = 0;
      for (const auto* track : tracks) {
        double weight = 0;
        std::vector<double> widths;
        for (const auto& p : *track)
          if (p.time >= from && stretch.holds(p.time)) {
            weight += p.bounds.width * p.bounds.height * (p.carried ? 0.5 : 1.0);
            widths.push_back(p.bounds.width);
          }
        if (widths.empty() || (!held_left && median(widths) < background_width * held_width)) continue;
        if (weight > most) {
          best = track;
          most = weight;
        }
      }
      if (!best) return out;
      std::vector<double> widths;
      for (const auto& p : *best)
        if (p.time >= from && stretch.holds(p.time)) {
          out.push_back(p);
          widths.push_back(p.bounds.width);
        }
      held_width = median(widths);
      const auto& last = out.back().bounds;
      held_left = last.x < picture_edge || last.y < picture_edge || last.x + last.width > 1 - picture_edge ||
                  last.y + last.height > 1 - picture_edge;
      from = out.back().time + 1;
    }
  }

  // Adds the tracks of `person` seen in `stretch` to `out`.
  static void add_tracks_in(const Person& person, const Stretch& stretch, std::vector<const Track*>& out) {
    for (const auto& track : person.tracks)
      if (std::any_of(track.begin(), track.end(), [&](const SubjectPoint& p) { return stretch.holds(p.time); }))
        out.push_back(&track);
  }

  // A crop sized for `person` that follows, shot by shot, the person each
  // shot is about, or with `panes` (the people the other panes follow)
  // `person` while on screen: a moving average of where they were seen that
  // keeps their face inside, gliding inside a stretch and jumping at cuts.
  CropPath follow(const Person& person, const Box& cell, bool close, std::span<const Person* const> panes = {}) const {
    const auto [w, h] = crop_size(cell, close ? person.face_height : 0);
    const double sw = in_.source.width;
    const double sh = in_.source.height;
    const auto centre_of = [&](const SubjectPoint& p) {
      return std::pair{p.bounds.centre_x() * sw, p.bounds.centre_y() * sh + face_above_middle * h};
    };
    std::vector<double> xs, ys;
    for (const auto& p : person.points) {
      xs.push_back(centre_of(p).first);
      ys.push_back(centre_of(p).second);
    }
    std::pair<double, double> held{median(xs), median(ys)};
    std::uint64_t kept = 0;
    for (const auto& piece : moment_.keep) kept += piece.length();
    const std::uint64_t step = std::max(key_every_ms, kept / most_keys);
    const int tolerance = std::max(2, static_cast<int>(std::lround(w * 0.015)));

    CropPath path{w, h, {}};
    for (const auto& stretch : stretches_) {
      // One crop follows whom each shot is about; a pane, its own person while they are on screen.
      std::vector<const Track*> candidates;
      if (panes.empty())
        for (const auto& someone : everyone_) add_tracks_in(someone, stretch, candidates);
      else
        add_tracks_in(on_screen(person, stretch, panes), stretch, candidates);
      const auto sightings = held_track(candidates, stretch);
      std::vector<CropKey> keys;
      for (std::uint64_t at = stretch.source.start;; at = std::min(at + step, stretch.source.end)) {
        double total = 0, x = 0, y = 0;
        const SubjectPoint* nearest = nullptr;
        for (const auto& p : sightings) {
          const double apart = static_cast<double>(p.time) - static_cast<double>(at);
          if (!nearest || std::abs(apart) < std::abs(static_cast<double>(nearest->time) - static_cast<double>(at)))
            nearest = &p;
          if (std::abs(apart) > 3 * smoothing_ms) continue;
          const double weight = std::exp(-0.5 * (apart / smoothing_ms) * (apart / smoothing_ms));
          total += weight;
          x += weight * centre_of(p).first;
          y += weight * centre_of(p).second;
        }
        if (total > 0) {
          held = {x / total, y / total};
        } else if (nearest) {
          held = centre_of(*nearest);
        }
        // The face nearest in time stays whole inside the crop wherever it fits.
        if (nearest && std::abs(static_cast<double>(nearest->time) - static_cast<double>(at)) <= step) {
          const auto& b = nearest->bounds;
          if (b.width * sw <= w)
            held.first = std::clamp(held.first, (b.x + b.width) * sw - w / 2.0, b.x * sw + w / 2.0);
          if (b.height * sh <= h)
            held.second = std::clamp(held.second, (b.y + b.height) * sh - h / 2.0, b.y * sh + h / 2.0);
        }
        keys.push_back(key_at(stretch.clip_of(at), at, held.first, held.second, w, h));
        if (at == stretch.source.end) break;
      }
      simplify(keys, tolerance);
      keys.front().jump = !path.keys.empty();
      path.keys.insert(path.keys.end(), keys.begin(), keys.end());
    }
    return path;
  }

  const FramingInputs& in_;
  const Moment& moment_;
  FrameSize output_;
  std::vector<Stretch> stretches_;
  std::vector<Person> everyone_;       // the most present first
  std::vector<const Person*> people_;  // those of them seen in enough of their shots, not in the background
  std::size_t pane_people_ = 0;
};

}  // namespace

std::string CropPath::expression(bool horizontal) const {
  const auto value = [&](const CropKey& k) { return horizontal ? k.x : k.y; };
  std::vector<std::string> terms;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const int change = value(keys[i]) - value(keys[i - 1]);
    if (change == 0) continue;
    const auto from = keys[i - 1].clip_ms;
    const auto to = keys[i].clip_ms;
    if (keys[i].jump || to <= from) {
      terms.push_back(std::to_string(change) + "*gte(t," + runtime::seconds_text(to) + ")");
    } else {
      terms.push_back(std::to_string(change) + "*clip((t-" + runtime::seconds_text(from) + ")/" +
                      runtime::seconds_text(to - from) + ",0,1)");
    }
  }
  std::string out = std::to_string(value(keys.front()));
  for (std::size_t group = 0; group < terms.size(); group += terms_per_group) {
    out += "+(";
    for (std::size_t i = group; i < std::min(terms.size(), group + terms_per_group); ++i)
      out += (i == group ? "" : "+") + terms[i];
    out += ")";
  }
  return out;
}

std::vector<Box> layout_cells(std::string_view layout, std::size_t count, double frame_strip, FrameSize frame) {
  static constexpr std::array<double, 2> halves{0.5, 0.5};
  static constexpr std::array<double, 2> band_over_game{0.3, 0.7};
  if (layout == "grid" && count == 4) {
    const int w = even_round(frame.width / 2.0);
    const int h = even_round(frame.height / 2.0);
    const int rw = frame.width - w;
    const int rh = frame.height - h;
    return {{0, 0, w, h}, {w, 0, rw, h}, {0, h, w, rh}, {w, h, rw, rh}};
  }
  // Rows of the full width, top to bottom, splitting the height by `weights`.
  const auto rows = [&](std::span<const double> weights) {
    std::vector<Box> out;
    int y = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
      const int h = i + 1 == weights.size() ? frame.height - y : even_round(frame.height * weights[i]);
      out.push_back({0, y, frame.width, h});
      y += h;
    }
    return out;
  };
  if (layout == "gameplay") return rows(band_over_game);
  if (layout == "screenshare") return rows(halves);
  if (layout == "action_over_frame" && frame_strip > 0) {
    const int strip = even_round(frame_strip * frame.height);
    return {{0, 0, frame.width, frame.height - strip}, {0, frame.height - strip, frame.width, strip}};
  }
  const std::size_t panes = std::max<std::size_t>(1, count);
  return rows(std::vector<double>(panes, 1.0 / static_cast<double>(panes)));
}

FramePlan plan_frame(const FramingInputs& in, const Moment& moment, FrameSize output) {
  return Framer(in, moment, output).plan();
}

}  // namespace quesk::pipeline
