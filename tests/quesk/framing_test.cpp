// Layouts drawn, or refused with their reasons, and crops that follow the faces through the clip.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <future>
#include <optional>
#include <set>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "engine_support.h"
#include "pipeline_runs.h"

namespace quesk::engine_test {
namespace {

// Three faces side by side on backgrounds of different brightness; the one on the left comes in at 1.5 s.
const std::filesystem::path& panel() {
  static const auto file =
      shared_folder("panel",
                    [](const std::filesystem::path& folder) {
                      encode({"-f", "lavfi", "-i", "color=c=0x303030:s=960x360:r=25", "-loop", "1", "-i",
                              "file:/usr/share/doc/opencv-doc/examples/data/messi5.jpg", "-i",
                              "file:" + media().talk.string(), "-filter_complex",
                              "[0:v]drawbox=x=320:y=0:w=320:h=360:c=0x707070:t=fill,"
                              "drawbox=x=640:y=0:w=320:h=360:c=0xb0b0b0:t=fill[bg];"
                              "[1:v]crop=110:120:190:35,scale=280:-2,split=3[f1][f2][f3];[f2]hflip[g2];"
                              "[f3]eq=gamma=1.3[g3];[bg][f1]overlay=x='20+15*sin(t)':y=20:enable='gte(t,1.5)'[a];"
                              "[a][g2]overlay=x=340:y='20+10*sin(t)'[b];[b][g3]overlay=x=660:y=30:shortest=1[v]",
                              "-map", "[v]", "-map", "2:a", "-t", "8"},
                             folder / "panel.mp4");
                    }) /
      "panel.mp4";
  return file;
}

struct Area {
  double x, y, width, height;  // pixels
  bool holds(double px, double py) const { return px >= x && px <= x + width && py >= y && py <= y + height; }
};

struct Gray {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
};

Gray frame_at(const std::filesystem::path& file, const StreamFacts& facts, double seconds) {
  return {facts.width, facts.height, frame_pixels(file, seconds, facts.width, facts.height)};
}

// The mean brightness of an 8 x 8 grid over `area`: close for the same picture, whatever the scaling.
std::array<double, 64> grid_means(const Gray& frame, const Area& area) {
  std::array<double, 64> sums{};
  std::array<int, 64> counts{};
  for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height) && y < frame.height; ++y)
    for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width) && x < frame.width; ++x) {
      const int cell = std::min(7, static_cast<int>((y - area.y) * 8 / area.height)) * 8 +
                       std::min(7, static_cast<int>((x - area.x) * 8 / area.width));
      sums[cell] += frame.pixels[static_cast<std::size_t>(y) * frame.width + x];
      ++counts[cell];
    }
  for (std::size_t i = 0; i < sums.size(); ++i) sums[i] /= std::max(1, counts[i]);
  return sums;
}

double difference(const std::array<double, 64>& a, const std::array<double, 64>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return sum / static_cast<double>(a.size());
}

// A pane as the clip spec document tells it: where it sits and what of the recording it shows when.
struct PaneSpec {
  Area cell;  // fractions of the clip's frame
  json::Value keyframes;
};

std::vector<PaneSpec> panes_of(const json::Value& reframe) {
  const auto area = [](const json::Value& b) {
    return Area{b["x"].get<double>(), b["y"].get<double>(), b["width"].get<double>(), b["height"].get<double>()};
  };
  if (reframe["panes"].empty()) return {{{0, 0, 1, 1}, reframe["keyframes"]}};
  std::vector<PaneSpec> out;
  for (const auto& pane : reframe["panes"]) out.push_back({area(pane["cell"]), pane["keyframes"]});
  return out;
}

// The crop at `from_start_ms` (recording time counted from the span's start),
// gliding between keyframes, in the recording's pixels.
Area crop_at(const json::Value& keyframes, double from_start_ms, double source_w, double source_h) {
  std::size_t at = 0;
  while (at + 1 < keyframes.size() && keyframes[at + 1]["time"].get<double>() <= from_start_ms) ++at;
  const auto& a = keyframes[at]["crop"];
  const auto& b = keyframes[std::min(at + 1, keyframes.size() - 1)]["crop"];
  const double from = keyframes[at]["time"].get<double>();
  const double to = keyframes[std::min(at + 1, keyframes.size() - 1)]["time"].get<double>();
  const double f = to > from ? std::clamp((from_start_ms - from) / (to - from), 0.0, 1.0) : 0.0;
  const auto mix = [&](const char* m) { return a[m].get<double>() + f * (b[m].get<double>() - a[m].get<double>()); };
  return {mix("x") * source_w, mix("y") * source_h, mix("width") * source_w, mix("height") * source_h};
}

double source_ms_at(const json::Value& spec, double clip_ms) {
  for (const auto& segment : spec["source"]["edit"]["segments"])
    if (clip_ms >= segment["output"]["start"].get<double>() && clip_ms < segment["output"]["end"].get<double>())
      return segment["source"]["start"].get<double>() + clip_ms - segment["output"]["start"].get<double>();
  throw std::runtime_error("no segment plays at " + std::to_string(clip_ms));
}

// Centres of the faces found through most of the clip, near `source_ms`, left
// to right; where the tracker only carried a box is no face found.
std::vector<std::pair<double, double>> faces_at(const json::Value& visual, double source_ms, double clip_ms_long,
                                                double source_w, double source_h) {
  const double samples = clip_ms_long / visual["sample_every_ms"].get<double>();
  std::vector<std::pair<double, double>> out;
  for (const auto& subject : visual["subjects"]) {
    std::vector<const json::Value*> found;
    for (const auto& p : subject["points"])
      if (!p["carried"].get<bool>()) found.push_back(&p);
    if (static_cast<double>(found.size()) < samples / 2) continue;
    const json::Value* nearest = nullptr;
    for (const auto* p : found)
      if (!nearest ||
          std::abs((*p)["time"].get<double>() - source_ms) < std::abs((*nearest)["time"].get<double>() - source_ms))
        nearest = p;
    if (std::abs((*nearest)["time"].get<double>() - source_ms) > 600) continue;
    const auto& b = (*nearest)["bounds"];
    out.emplace_back((b["x"].get<double>() + b["width"].get<double>() / 2) * source_w,
                     (b["y"].get<double>() + b["height"].get<double>() / 2) * source_h);
  }
  std::sort(out.begin(), out.end());
  return out;
}

enum class Source { talk, talk_without_faces, panel };

struct Case {
  Source source;
  std::vector<std::string> options;
  std::string aspect;
  std::string layout;      // the one drawn
  std::string reason;      // why the asked one was not, "" when it was
  std::vector<int> faces;  // per pane: which face from the left it shows, -1 for none in particular
  bool glides = false;     // the first pane's crop moves with the face
};

TEST(Framing, EachLayoutIsDrawnOnTheFacesOrFallsBackWithItsReason) {
  const auto& talk = talk_first_run();
  ASSERT_EQ(talk.run.exit_code, 0) << talk.run.err;
  const auto panel_run = first_run("panel run", panel(), "work",
                                   {"--aspect", "9:16", "--span", "0-6000", "--no-transcription", "--no-captions"});
  ASSERT_EQ(panel_run.run.exit_code, 0) << panel_run.run.err;
  const auto layout = [](const char* name) { return std::vector<std::string>{"--layout", name}; };
  const std::vector<Case> cases{
      {Source::talk, layout("active_speaker"), "9:16", "active_speaker", "", {0}, true},
      {Source::talk, layout("grid"), "9:16", "active_speaker", "fewer_than_three_people", {0}},
      {Source::talk, layout("split_screen"), "4:5", "active_speaker", "fewer_than_two_people", {0}},
      {Source::talk, layout("screenshare"), "9:16", "screenshare", "", {-1, 0}},
      {Source::talk, layout("gameplay"), "9:16", "gameplay", "", {0, -1}},
      {Source::talk, layout("action_over_frame"), "9:16", "action_over_frame", "", {0, -1}},
      {Source::talk, layout("action_over_frame"), "16:9", "action_crop", "frame_too_square", {-1}},
      {Source::talk_without_faces, layout("screenshare"), "9:16", "action_crop", "no_face_found", {-1}},
      {Source::talk_without_faces, layout("gameplay"), "1:1", "action_crop", "no_face_found", {-1}},
      {Source::talk_without_faces, layout("active_speaker"), "9:16", "blurred_background", "no_face_found", {-1}},
      {Source::panel, layout("grid"), "9:16", "grid", "", {0, 1, 2}},
      {Source::panel, {"--layout", "grid", "--pin-first-speaker"}, "9:16", "grid", "", {1, 0, 2}},
      {Source::panel, layout("split_screen"), "9:16", "split_screen", "", {1, 2}},
      {Source::panel, layout("grid"), "16:9", "active_speaker", "frame_too_square", {1}},
      {Source::panel, {}, "9:16", "grid", "", {0, 1, 2}},
      {Source::panel, {"--allowed-layouts", "split_screen,blurred_background"}, "9:16", "split_screen", "", {1, 2}},
  };

  // The runs are independent: make them side by side, then look at each.
  std::vector<std::filesystem::path> works;
  std::vector<std::future<engine_test::Run>> runs;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    const bool on_panel = c.source == Source::panel;
    works.push_back(copy_of(on_panel ? panel_run.work : talk.work, "framing-" + std::to_string(i)));
    auto options = c.options;
    options.insert(options.end(), {"--aspect", c.aspect, "--no-captions", "--span", on_panel ? "0-6000" : "2000-7000"});
    if (on_panel) options.push_back("--no-transcription");
    if (c.source == Source::talk_without_faces) options.push_back("--no-subject-tracking");
    runs.push_back(std::async(std::launch::async, run_engine,
                              pipeline_args(on_panel ? panel() : media().talk, works.back(), options),
                              std::function<bool(const std::string&)>{}));
  }

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    const auto run = runs[i].get();
    SCOPED_TRACE(std::to_string(i) + ": " + c.aspect + " " + (c.options.empty() ? "automatic" : c.options.back()));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto outcome = outcome_in(works[i]);
    ASSERT_EQ(outcome.clips.size(), 1u);
    const auto& clip = outcome.clips.front();
    EXPECT_EQ(clip.layout, c.layout);
    const json::Value fallback =
        c.reason.empty() ? json::Value(nullptr) : json::Value{{"asked", c.options[1]}, {"reason", c.reason}};
    EXPECT_EQ(clip.layout_fallback.value_or(nullptr), fallback);
    const auto spec = read_json(*clip.spec_path);
    const auto& reframe = spec["frame"]["reframe"];
    EXPECT_EQ(reframe["layout"], c.layout);
    EXPECT_EQ(reframe["fallback"], fallback);

    const auto facts = video_facts(clip.path);
    EXPECT_EQ(clip.aspect_ratio, c.aspect);
    EXPECT_EQ(std::min(facts.width, facts.height), 540);
    const double ratio = std::stod(c.aspect) / std::stod(c.aspect.substr(c.aspect.find(':') + 1));
    EXPECT_NEAR(static_cast<double>(facts.width) / facts.height, ratio, 0.01);

    const auto panes = panes_of(reframe);
    ASSERT_EQ(panes.size(), c.faces.size());
    if (c.layout == "action_over_frame") {
      EXPECT_DOUBLE_EQ(reframe["frame_strip"].get<double>(), panes[1].cell.height);
    }
    const bool whole_frame = c.layout == "blurred_background" || c.layout == "letterbox";
    const auto source_file = c.source == Source::panel ? panel() : media().talk;
    const auto source = video_facts(source_file);
    const auto visual = read_json(works[i] / "visual.json");
    const double clip_ms = static_cast<double>(clip.end_ms - clip.start_ms - clip.removed_ms);
    for (const double share : {0.4, 0.8}) {
      const double t = clip_ms * share;
      const double source_ms = source_ms_at(spec, t);
      const auto rendered = frame_at(clip.path, facts, t / 1000);
      const auto recorded = frame_at(source_file, source, source_ms / 1000);
      const auto faces = faces_at(visual, source_ms, clip_ms, source.width, source.height);
      for (std::size_t p = 0; p < panes.size(); ++p) {
        SCOPED_TRACE("pane " + std::to_string(p) + " at " + std::to_string(t) + " ms");
        const double span_start = spec["source"]["span"]["start"].get<double>();
        const auto crop = crop_at(panes[p].keyframes, source_ms - span_start, source.width, source.height);
        if (!whole_frame) {
          const auto& cell = panes[p].cell;
          const Area shown{cell.x * facts.width, cell.y * facts.height, cell.width * facts.width,
                           cell.height * facts.height};
          EXPECT_LT(difference(grid_means(rendered, shown), grid_means(recorded, crop)), 12);
        }
        if (c.faces[p] < 0) continue;
        ASSERT_LT(static_cast<std::size_t>(c.faces[p]), faces.size());
        const double cx = crop.x + crop.width / 2;
        const double cy = crop.y + crop.height / 2;
        const auto nearest = std::min_element(faces.begin(), faces.end(), [&](const auto& a, const auto& b) {
          return std::hypot(a.first - cx, a.second - cy) < std::hypot(b.first - cx, b.second - cy);
        });
        EXPECT_EQ(nearest - faces.begin(), c.faces[p]);
        EXPECT_TRUE(crop.holds(nearest->first, nearest->second));
        if (c.glides) {
          EXPECT_LT(std::abs(nearest->first - cx), crop.width / 4);
        }
      }
    }
    if (c.glides) {
      double left = source.width, right = 0;
      for (const auto& key : panes[0].keyframes) {
        left = std::min(left, key["crop"]["x"].get<double>() * source.width);
        right = std::max(right, key["crop"]["x"].get<double>() * source.width);
      }
      EXPECT_GT(right - left, source.width / 10.0);
    }
  }
}

// Two people in turns, each shot on a background of its own: the face on the
// left, then its mirrored, recoloured twin on the right.
constexpr double cuts_s[] = {0, 2.5, 4.5, 6.5, 8};

const std::filesystem::path& alternating_shots() {
  static const auto file =
      shared_folder("alternating shots",
                    [](const std::filesystem::path& folder) {
                      const std::string second = "between(t,2.5,4.5)+gte(t,6.5)";
                      encode({"-f", "lavfi", "-i", "color=c=0x303030:s=640x360:r=25", "-loop", "1", "-i",
                              "file:/usr/share/doc/opencv-doc/examples/data/messi5.jpg", "-i",
                              "file:" + media().talk.string(), "-filter_complex",
                              "[1:v]crop=110:120:190:35,scale=240:-2,split=2[a][b0];[b0]hflip,eq=gamma=1.3[b];"
                              "[0:v]drawbox=x=0:y=0:w=iw:h=ih:c=0x707070:t=fill:enable='" +
                                  second + "'[bg];[bg][a]overlay=x=40:y=40:enable='not(" + second +
                                  ")'[f];[f][b]overlay=x=360:y=50:enable='" + second + "':shortest=1[v]",
                              "-map", "[v]", "-map", "2:a", "-t", "8"},
                             folder / "shots.mp4");
                    }) /
      "shots.mp4";
  return file;
}

TEST(Framing, AfterACutTheCropTakesWhoeverTheShotShows) {
  const auto cut = first_run("alternating shots run", alternating_shots(), "work",
                             {"--span", "0-8000", "--aspect", "9:16", "--no-transcription", "--no-captions"});
  ASSERT_EQ(cut.run.exit_code, 0) << cut.run.err;
  const auto clips = outcome_in(cut.work).clips;
  ASSERT_EQ(clips.size(), 1u);
  // The two are never on screen together: one person at a time, in the whole height.
  EXPECT_EQ(clips.front().layout, "active_speaker");

  // The face finder, run on the clip itself, sees a face through each shot.
  const auto look = temp_folder("alternating shots look");
  const auto run = run_engine(pipeline_args(clips.front().path, look, {"--no-transcription", "--no-captions"}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto visual = read_json(look / "visual.json");
  for (std::size_t shot = 0; shot + 1 < std::size(cuts_s); ++shot) {
    // Away from the cut, where the crop may still be on its way.
    const double from = cuts_s[shot] * 1000 + 400;
    const double to = cuts_s[shot + 1] * 1000 - 400;
    std::set<std::uint64_t> looked, seen;
    for (std::uint64_t t = 0; t < 8000; t += visual["sample_every_ms"].get<std::uint64_t>())
      if (t >= from && t <= to) looked.insert(t);
    for (const auto& subject : visual["subjects"])
      for (const auto& point : subject["points"])
        if (looked.contains(point["time"].get<std::uint64_t>())) seen.insert(point["time"].get<std::uint64_t>());
    EXPECT_FALSE(looked.empty());
    EXPECT_EQ(seen, looked) << "shot " << shot << " from " << cuts_s[shot] << " s";
  }
}

constexpr double front_until_s = 10;

// A shot of a face in front and a smaller one behind it, both made from the
// picture by filters of their own and laid where ffmpeg's overlay is told; at
// 10 s a cut to another shot.
struct FaceShot {
  std::string front, behind;
  std::string front_at, behind_at;
};

std::filesystem::path face_shot(const std::string& name, const FaceShot& drawn) {
  return shared_folder(name,
                       [&](const std::filesystem::path& folder) {
                         const std::string shot = "lt(t," + std::to_string(front_until_s) + ")";
                         encode({"-f",
                                 "lavfi",
                                 "-i",
                                 "color=c=0x505050:s=960x540:r=25",
                                 "-loop",
                                 "1",
                                 "-i",
                                 "file:/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
                                 "-i",
                                 "file:" + media().talk.string(),
                                 "-filter_complex",
                                 "[1:v]split=3[l][s][c];[l]" + drawn.front + "[front];[s]" + drawn.behind +
                                     "[behind];[c]crop=110:120:190:35,scale=200:-2,hflip[after];"
                                     "[0:v]drawbox=x=0:y=0:w=iw:h=ih:c=0xa0a0a0:t=fill:enable='not(" +
                                     shot + ")'[bg];[bg][behind]overlay=" + drawn.behind_at + ":enable='" + shot +
                                     "'[a];[a][front]overlay=" + drawn.front_at + ":enable='" + shot +
                                     "'[b];[b][after]overlay=x=620:y=160:enable='not(" + shot + ")':shortest=1[v]",
                                 "-map",
                                 "[v]",
                                 "-map",
                                 "2:a",
                                 "-t",
                                 "12",
                                 "-pix_fmt",
                                 "yuv420p"},
                                folder / "front.mp4", "veryfast");
                       }) /
         "front.mp4";
}

// A large sharp face in front, tilting to and fro so that the finder misses
// it now and then, and a small blurred face behind that it always finds, at
// `behind_x` (an ffmpeg expression of t).
std::filesystem::path face_in_front(const std::string& name, const std::string& behind_x) {
  return face_shot(
      name, {"crop=110:120:190:35,scale=300:-2,format=rgba,rotate=a='0.35*sin(1.3*t)':c=none:ow=360:oh=380",
             "crop=110:120:190:35,scale=170:-2,gblur=sigma=1", "x='100+25*sin(t)':y=100", "x='" + behind_x + "':y=40"});
}

// A large face in front, cut out as a head, that turns away from 5 to 7 s so
// that the finder loses it, and a small blurred face close beside it that the
// finder always sees, drifting away from 7 s on: a crop that took the small
// face for the one in front would follow it out of the shot.
std::filesystem::path face_turning_away_beside_one_behind() {
  return face_shot(
      "face turning away beside one behind",
      {"crop=84:100:204:60,scale=400:-2,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':"
       "a='255*lt(hypot((X-W/2)/(W*0.27),(Y-H/2)/(H*0.35)),1)',"
       "rotate=a='0.7*between(t,5,7)':c=none:ow=500:oh=540",
       "crop=110:120:190:35,scale=200:-2,gblur=sigma=1", "x=50:y=0", "x='if(lt(t,7),349,349+80*(t-7))':y=150"});
}

TEST(Framing, WithinAShotTheCropKeepsTheFaceInFrontOverASmallerOneBehind) {
  struct Case {
    std::string name;
    std::filesystem::path shot;
    // Where the face in front spans across the recording at a time in seconds.
    std::function<std::pair<double, double>(double)> front_face;
  };
  // The tilting picture's middle is at 280 + 25 sin(t) across; its face spans 90 pixels left of that to 60 right.
  const auto tilting = [](double s) { return std::pair{280 + 25 * std::sin(s) - 90, 280 + 25 * std::sin(s) + 60}; };
  for (const auto& c : std::vector<Case>{
           {"face in front", face_in_front("face in front", "520"), tilting},
           // Drifting in behind the face in front until the cut, where a crop
           // that slid over to it would leave the face in front.
           {"face in front with one drifting behind",
            face_in_front("face in front with one drifting behind", "560-28*t"), tilting},
           // The head turns about its face, which stays 170 pixels wide around 300 across.
           {"face turning away beside one behind", face_turning_away_beside_one_behind(),
            [](double) {
              return std::pair{215.0, 385.0};
            }},
       }) {
    SCOPED_TRACE(c.name);
    const auto& shot = c.shot;
    const auto made = first_run(c.name + " run", shot, "work",
                                {"--span", "0-12000", "--aspect", "9:16", "--no-transcription", "--no-captions"});
    ASSERT_EQ(made.run.exit_code, 0) << made.run.err;
    const auto clips = outcome_in(made.work).clips;
    ASSERT_EQ(clips.size(), 1u);
    const auto& clip = clips.front();
    EXPECT_EQ(clip.layout, "active_speaker") << "the face behind is no one to give a pane of their own";
    const auto spec = read_json(*clip.spec_path);
    const auto panes = panes_of(spec["frame"]["reframe"]);
    ASSERT_EQ(panes.size(), 1u);
    const auto source = video_facts(shot);
    const auto facts = video_facts(clip.path);
    const double span_start = spec["source"]["span"]["start"].get<double>();
    const Area shown{0, 0, static_cast<double>(facts.width), static_cast<double>(facts.height)};
    for (double t = 0.25; t < front_until_s - 0.25; t += 0.25) {
      SCOPED_TRACE("at " + std::to_string(t) + " s");
      const double source_ms = source_ms_at(spec, t * 1000);
      const auto crop = crop_at(panes[0].keyframes, source_ms - span_start, source.width, source.height);
      const auto [left, right] = c.front_face(source_ms / 1000);
      EXPECT_TRUE(crop.holds(left, crop.y) && crop.holds(right, crop.y))
          << "crop " << crop.x << " to " << crop.x + crop.width << ", face " << left << " to " << right;
      if (std::fmod(t, 1.0) == 0.5) {  // and the clip shows that crop
        const auto rendered = frame_at(clip.path, facts, t);
        const auto recorded = frame_at(shot, source, source_ms / 1000);
        EXPECT_LT(difference(grid_means(rendered, shown), grid_means(recorded, crop)), 12);
      }
    }
  }
}

// Every frame of `file` from its start, gray, at `width` x `height`.
std::vector<cv::Mat> gray_frames(const std::filesystem::path& file, int width, int height) {
  const auto run = run_program({"ffmpeg", "-v", "error", "-nostdin", "-i", "file:" + file.string(), "-an", "-vf",
                                "scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=area", "-f",
                                "rawvideo", "-pix_fmt", "gray", "pipe:1"});
  if (run.exit_code != 0) throw std::runtime_error("decode " + file.string() + ": " + run.err);
  const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<cv::Mat> out;
  for (std::size_t at = 0; at + size <= run.out.size(); at += size)
    out.push_back(cv::Mat(height, width, CV_8UC1, const_cast<char*>(run.out.data() + at)).clone());
  return out;
}

// Where each frame's picture changes wholly from the one before: the cuts
// between shots, not a fade in from black.
std::vector<std::size_t> cuts_of(const std::vector<cv::Mat>& frames) {
  std::vector<std::size_t> cuts;
  cv::Mat before;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    cv::Mat small;
    cv::resize(frames[i], small, cv::Size(64, 48), 0, 0, cv::INTER_AREA);
    if (!before.empty() && cv::mean(before)[0] > 10) {
      cv::Mat change;
      cv::absdiff(small, before, change);
      if (cv::mean(change)[0] > 25) cuts.push_back(i);
    }
    before = small;
  }
  return cuts;
}

// The largest face OpenCV's frontal cascades find in a frame, the usual way.
class LargestFace {
 public:
  LargestFace() {
    for (const char* name : {"haarcascade_frontalface_default.xml", "haarcascade_frontalface_alt2.xml"})
      if (!cascades_.emplace_back().load(std::string(QUESK_OPENCV_DATA_DIR) + "/haarcascades/" + name))
        throw std::runtime_error(std::string("load ") + name);
  }
  std::optional<cv::Rect> in(const cv::Mat& frame) {
    cv::Mat equalised;
    cv::equalizeHist(frame, equalised);
    std::optional<cv::Rect> largest;
    for (auto& cascade : cascades_) {
      std::vector<cv::Rect> faces;
      cascade.detectMultiScale(equalised, faces, 1.1, 3, 0, cv::Size(30, 30));
      for (const auto& face : faces)
        if (!largest || face.area() > largest->area()) largest = face;
    }
    return largest;
  }

 private:
  std::vector<cv::CascadeClassifier> cascades_;
};

// Where in `source` a clip frame, scaled back to the crop's size, was cut
// from, and how unlike the two are (0 alike, 1 nothing in common).
std::pair<cv::Rect, double> crop_found(const cv::Mat& source, const cv::Mat& shown) {
  // At half size: a crop's place to two pixels, soon enough for every frame of a film.
  cv::Mat small_source, small_shown, scores;
  cv::resize(source, small_source, source.size() / 2, 0, 0, cv::INTER_AREA);
  cv::resize(shown, small_shown, shown.size() / 2, 0, 0, cv::INTER_AREA);
  cv::matchTemplate(small_source, small_shown, scores, cv::TM_SQDIFF_NORMED);
  double least = 0;
  cv::Point at;
  cv::minMaxLoc(scores, &least, nullptr, &at);
  return {{at.x * 2, at.y * 2, shown.cols, shown.rows}, least};
}

// The share of a face inside the crop, of what a crop of that width can hold of it.
double held_share(const cv::Rect& face, const cv::Rect& crop) {
  const double inside = static_cast<double>((face & crop).area()) / face.area();
  return inside / std::min(1.0, static_cast<double>(crop.width) / face.width);
}

TEST(Framing, AFilmsShotsKeepThePersonTheyAreAbout) {
  // The film's first shot: a woman in front, her face large on the left, and a
  // small blurred face behind her to the right that the finder sees more
  // steadily than hers when she turns; then shots of one person each.
  const std::filesystem::path film = "/usr/share/doc/opencv-doc/examples/data/Megamind.avi";
  const auto made = first_run("film run", film, "work",
                              {"--span", "0-11000", "--aspect", "9:16", "--no-transcription", "--no-captions"});
  ASSERT_EQ(made.run.exit_code, 0) << made.run.err;
  const auto clips = outcome_in(made.work).clips;
  ASSERT_EQ(clips.size(), 1u);
  const auto& clip = clips.front();
  EXPECT_EQ(clip.layout, "active_speaker");
  const auto spec = read_json(*clip.spec_path);
  const auto& first_key = spec["frame"]["reframe"]["keyframes"][0]["crop"];
  const auto source_facts = video_facts(film);
  const int crop_w = static_cast<int>(std::lround(first_key["width"].get<double>() * source_facts.width));
  const int crop_h = static_cast<int>(std::lround(first_key["height"].get<double>() * source_facts.height));

  const auto source = gray_frames(film, source_facts.width, source_facts.height);
  const auto shown = gray_frames(clip.path, crop_w, crop_h);
  const auto cuts = cuts_of(source);
  ASSERT_GE(cuts.size(), 2u);
  ASSERT_GT(shown.size(), cuts.back() + 12);

  // Each clip frame against the source frames about it: the crop, and which of them it shows.
  struct Placed {
    std::size_t source_frame = 0;
    cv::Rect crop;
  };
  std::vector<Placed> placed;
  for (std::size_t i = 0; i < shown.size() && i < source.size(); ++i) {
    if (cv::mean(shown[i])[0] < 10) continue;  // the fade in from black shows nothing to place
    Placed best;
    double least = 1;
    for (std::size_t s = i > 0 ? i - 1 : 0; s <= std::min(i + 1, source.size() - 1); ++s) {
      const auto [crop, unlike] = crop_found(source[s], shown[i]);
      if (unlike < least) {
        least = unlike;
        best = {s, crop};
      }
    }
    ASSERT_LT(least, 0.05) << "clip frame " << i << " is no crop of the film";
    placed.push_back(best);
  }

  LargestFace finder;
  std::size_t found = 0, held = 0;
  for (const auto& p : placed) {
    if (p.source_frame >= cuts.front()) continue;
    const auto face = finder.in(source[p.source_frame]);
    if (!face) continue;
    ++found;
    if (held_share(*face, p.crop) >= 0.9) ++held;
  }
  EXPECT_GT(found, 80u) << "her face is found in almost every frame of the first shot";
  EXPECT_GE(held, 0.95 * static_cast<double>(found)) << held << " of " << found << " frames hold her face";

  // From the second frame after each cut on, the crop holds the new shot's person.
  for (const auto cut : cuts) {
    SCOPED_TRACE("cut at source frame " + std::to_string(cut));
    for (const auto& p : placed) {
      if (p.source_frame < cut + 2 || p.source_frame > cut + 12) continue;
      const auto face = finder.in(source[p.source_frame]);
      if (!face) continue;
      EXPECT_GE(held_share(*face, p.crop), 0.9) << "source frame " << p.source_frame;
    }
  }
}

}  // namespace
}  // namespace quesk::engine_test
