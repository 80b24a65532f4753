// Rendering a pipeline clip again from its edited document: through the
// application's render_clip, and through the engine's `render` for what each
// kind of change draws, how it refuses and how it stops.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <utility>

#include "core/files.h"
#include "editing/clip_spec.h"
#include "editing/render.h"
#include "engine/edit.h"
#include "engine/results_intake.h"
#include "engine_support.h"
#include "pipeline_runs.h"
#include "repository/project_store.h"
#include "waiting.h"

namespace quesk::engine_test {
namespace {

namespace fs = std::filesystem;

struct Cue {
  double start = 0, end = 0;
  std::string text;
};

double srt_seconds(const std::string& text) {
  return std::stoi(text.substr(0, 2)) * 3600 + std::stoi(text.substr(3, 2)) * 60 + std::stoi(text.substr(6, 2)) +
         std::stoi(text.substr(9, 3)) / 1000.0;
}

std::vector<Cue> srt_cues(const std::string& srt) {
  static const std::regex cue(R"((\d+)\n(\d\d:\d\d:\d\d,\d\d\d) --> (\d\d:\d\d:\d\d,\d\d\d)\n([^\n]*)\n)");
  std::vector<Cue> cues;
  for (auto it = std::sregex_iterator(srt.begin(), srt.end(), cue); it != std::sregex_iterator(); ++it)
    cues.push_back({srt_seconds((*it)[2]), srt_seconds((*it)[3]), (*it)[4]});
  return cues;
}

// The caption phrases of a spec document as a viewer reads them: hidden words left out.
std::vector<std::string> shown_lines(const json::Value& spec) {
  std::vector<std::string> lines;
  for (const auto& phrase : spec["captions"]["track"]["phrases"]) {
    std::string line;
    for (const auto& word : phrase["words"])
      if (!word["hidden"].get<bool>()) line += (line.empty() ? "" : " ") + word["text"].get<std::string>();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::string probe_codecs(const fs::path& file) {
  return run_program({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", file.string()})
      .out;
}

// The times of a file's key frames, in seconds.
std::vector<double> key_frame_times(const fs::path& file) {
  std::vector<double> times;
  std::istringstream lines(run_program({"ffprobe", "-v", "error", "-skip_frame", "nokey", "-select_streams", "v:0",
                                        "-show_entries", "frame=pts_time", "-of", "csv=p=0", file.string()})
                               .out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) times.push_back(std::stod(line));
  return times;
}

// The longest stretch of a file's picture without a key frame, to its end, in seconds.
double longest_without_key_frame(const fs::path& file, double duration_s) {
  double longest = 0, previous = 0;
  for (const double at : key_frame_times(file)) longest = std::max(longest, at - std::exchange(previous, at));
  return std::max(longest, duration_s - previous);
}

// The loudest sample ("max") or the mean level ("mean") of a file's sound between `from` and `to` seconds, in dB.
double level_db(const fs::path& file, double from, double to, const std::string& which) {
  const auto run =
      run_program({"ffmpeg", "-hide_banner", "-nostdin", "-ss", std::to_string(from), "-t", std::to_string(to - from),
                   "-i", file.string(), "-af", "volumedetect", "-vn", "-f", "null", "-"});
  const std::regex level(which + R"(_volume: (-?[\d.]+|-inf) dB)");
  std::smatch found;
  if (!std::regex_search(run.err, found, level)) return 0;
  return found[1] == "-inf" ? -200 : std::stod(found[1]);
}

// How many pixels of rows `top` to `bottom` differ clearly between two frames `width` wide.
std::size_t differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int width = 90,
                      int top = 0, int bottom = 160) {
  std::size_t count = 0;
  for (std::size_t i = static_cast<std::size_t>(top * width);
       i < std::min({a.size(), b.size(), static_cast<std::size_t>(bottom * width)}); ++i)
    count += std::abs(a[i] - b[i]) > 40;
  return count;
}

// The live children of `parent`, read from /proc.
std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');  // the name may hold spaces
    char state = 0;
    long parent_id = 0;
    if (close == std::string::npos || std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent_id) != 2)
      continue;
    if (parent_id == parent && state != 'Z') children.push_back(std::atoi(entry.path().filename().c_str()));
  }
  return children;
}

bool any_partial_left(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".partial") != std::string::npos) return true;
  return false;
}

class Render : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(talk_first_run().run.exit_code, 0) << talk_first_run().run.err;
    work_ = copy_of(talk_first_run().work, "render");
    for (const auto& clip : outcome_in(talk_first_run().work).clips)
      if (clip.aspect_ratio == "9:16") spec_ = work_ / "clips" / clip.spec_path->filename();
    ASSERT_FALSE(spec_.empty());
  }

  void edit(const json::Value& change) {
    const auto edited = engine::edit_with_engine({QUESK_ENGINE_PATH, {}}, spec_, change);
    ASSERT_TRUE(edited) << edited.error();
  }
  engine_test::Run render(bool preview, const std::function<bool(const std::string&)>& on_line = {}) {
    std::vector<std::string> args{"render", spec_.string(), "--format", "json", "--log-json"};
    if (preview) args.push_back("--preview");
    return run_engine(args, on_line);
  }
  fs::path preview_file() const {
    const auto name = spec_.filename().string();
    return spec_.parent_path() / (name.substr(0, name.size() - 10) + ".preview.mp4");
  }
  json::Value spec() const { return read_json(spec_); }
  std::uint64_t playing_ms() const { return spec()["source"]["edit"]["segments"].back()["output"]["end"]; }

  fs::path work_;
  fs::path spec_;
};

// The editor's road: edit, render through the application, open again.
TEST_F(Render, AnEditedClipIsRenderedAndTheProjectTakesIt) {
  const auto project = talk_project(work_);
  const auto library = temp_folder("render library");
  ASSERT_TRUE(repository::save_project_record(library, project));
  RecordingJobContext recorded(library, work_);
  auto& events = recorded.events;
  auto& context = recorded.context;
  const auto index =
      static_cast<std::size_t>(std::find_if(project.clips.begin(), project.clips.end(),
                                            [&](const records::Clip& c) { return c.spec_path == spec_; }) -
                               project.clips.begin());
  const auto rank = project.clips[index].rank;

  // A trim, a new style, a hidden word and a coloured one.
  const auto before = spec();
  const auto& first_words = before["captions"]["track"]["phrases"][0]["words"];
  ASSERT_GE(first_words.size(), 2u);
  // The trim ends before the first word, which the clip starts close to.
  edit({{"start_ms",
         (before["source"]["span"]["start"].get<double>() + first_words[0]["source"]["start"].get<double>()) / 2},
        {"caption_style", "boxed"},
        {"word_hidden", {{{"source_start_ms", first_words[0]["source"]["start"]}, {"hidden", true}}}},
        {"word_colors", {{{"phrase", 0}, {"word", 1}, {"color", "#ff0000"}}}},
        {"word_text", {{{"phrase", 0}, {"word", 1}, {"text", "Zebra"}}}}});

  const auto saved_before = read_text(library / project.id.to_string() / "project.json");
  const auto preview = editing::render_clip(context, project.id, rank, true);
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_EQ(fs::path(*preview), preview_file());
  const auto small = video_facts(*preview);
  EXPECT_EQ(small.width, spec()["frame"]["width"].get<int>() / 2);
  // A player sent anywhere in a clip finds a key frame at most 2 s before.
  ASSERT_GT(small.duration_s, 4.0);
  EXPECT_LE(longest_without_key_frame(*preview, small.duration_s), 2.0 + 1.0 / small.frame_rate);
  EXPECT_EQ(read_text(library / project.id.to_string() / "project.json"), saved_before)
      << "a preview leaves the project";
  EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const auto& e) { return e.first == "job:finished"; }));

  events.clear();
  const auto rendered = editing::render_clip(context, project.id, rank, false);
  ASSERT_TRUE(rendered) << rendered.error();
  const auto document = spec();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().first, "job:finished") << "the project is told before the answer";
  double last = -1;
  for (std::size_t i = 0; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].first, "render:progress");
    EXPECT_EQ(events[i].second["project"], project.id.to_string());
    EXPECT_EQ(events[i].second["rank"], rank);
    EXPECT_GE(events[i].second["fraction"].get<double>(), last);
    last = events[i].second["fraction"].get<double>();
  }
  EXPECT_EQ(last, 1.0);

  const auto facts = video_facts(*rendered);
  EXPECT_EQ(facts.width, document["frame"]["width"].get<int>());
  EXPECT_EQ(facts.height, document["frame"]["height"].get<int>());
  EXPECT_EQ(facts.sample_aspect, "1:1");
  EXPECT_EQ(probe_codecs(*rendered), "h264\naac\n");
  EXPECT_NEAR(facts.duration_s, static_cast<double>(playing_ms()) / 1000, 1.0 / facts.frame_rate + 0.001);
  EXPECT_LE(longest_without_key_frame(*rendered, facts.duration_s), 2.0 + 1.0 / facts.frame_rate);
  EXPECT_FALSE(any_partial_left(spec_.parent_path()));

  const auto record = repository::load_project(library, project.id).value();
  EXPECT_EQ(record.clips[index].path, fs::path(*rendered));
  EXPECT_TRUE(record.clips[index].rendered_at_ms.has_value());
  EXPECT_EQ(events.back().second["clips"][index]["path"], *rendered);
  const auto opened = editing::clip_spec(library, work_.parent_path(), project.id, rank, [](const fs::path&) {
                        return Status{};
                      }).value();
  EXPECT_EQ(opened["render"]["needsRender"], false);

  // The cover is the clip's own picture at its moment, whole, as the render drew it.
  const auto name = spec_.filename().string();
  const auto cover = spec_.parent_path() / (name.substr(0, name.size() - 10) + ".jpg");
  const double cover_s =
      std::min(document["cover"]["at_ms"].get<double>(), static_cast<double>(playing_ms()) - 100) / 1000;
  const auto picture = run_program({"ffmpeg", "-v", "error", "-nostdin", "-i", "file:" + cover.string(), "-vf",
                                    "scale=" + std::to_string(facts.width / 4) + ":" + std::to_string(facts.height / 4),
                                    "-f", "rawvideo", "-pix_fmt", "gray", "pipe:1"})
                           .out;
  const std::vector<unsigned char> covered(picture.begin(), picture.end());
  const auto shown = frame_pixels(*rendered, cover_s, facts.width / 4, facts.height / 4);
  ASSERT_EQ(covered.size(), shown.size());
  double apart = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) apart += std::abs(int{covered[i]} - int{shown[i]});
  EXPECT_LT(apart / static_cast<double>(shown.size()), 4.0) << "mean difference from the clip at " << cover_s << " s";

  // The subtitles beside the clip say what the captions show.
  const auto cues = srt_cues(read_text(spec_.parent_path() / (name.substr(0, name.size() - 10) + ".srt")));
  const auto lines = shown_lines(document);
  ASSERT_EQ(cues.size(), lines.size());
  for (std::size_t i = 0; i < cues.size(); ++i) {
    EXPECT_EQ(cues[i].text, lines[i]);
    EXPECT_LT(cues[i].start, cues[i].end);
    if (i > 0) EXPECT_GE(cues[i].start, cues[i - 1].start);
  }
  EXPECT_NE(cues.front().text.find("Zebra"), std::string::npos) << "the word as written over";
  EXPECT_NE(cues.front().text.find(first_words[0]["text"].get<std::string>()), 0u) << "the hidden word is left out";
}

// Each change that draws or sounds shows in a preview of the clip.
TEST_F(Render, WhatADocumentSaysIsWhatThePreviewShows) {
  const auto span = spec()["source"]["span"];
  const double start = span["start"].get<double>();
  ASSERT_EQ(render(true).exit_code, 0);
  const auto plain = frame_pixels(preview_file(), 1.0, 90, 160);

  struct Case {
    std::string name;
    json::Value change;
    std::function<void(const fs::path&)> check;
  };
  const auto differs_from_plain = [&](const fs::path& file) {
    const auto now = frame_pixels(file, 1.0, 90, 160);
    ASSERT_EQ(now.size(), plain.size());
    EXPECT_GT(differing(now, plain), now.size() / 10);
  };
  const auto lasts = [&](double seconds) {
    return [this, seconds](const fs::path& file) {
      const auto facts = video_facts(file);
      EXPECT_NEAR(facts.duration_s, seconds, 1.0 / facts.frame_rate + 0.001);
      EXPECT_NEAR(static_cast<double>(playing_ms()) / 1000, seconds, 0.002);
    };
  };
  const std::vector<Case> cases = {
      {"cuts",
       {{"cuts", {{{"start_ms", start + 1000}, {"end_ms", start + 3000}}}}},
       [&](const fs::path& file) { lasts((span["end"].get<double>() - start - 2000) / 1000)(file); }},
      {"a sequence at double speed with a crossfade",
       {{"sequence",
         {{{"source_start_ms", start}, {"source_end_ms", start + 4000}, {"speed", 2.0}},
          {{"source_start_ms", start + 5000},
           {"source_end_ms", start + 7000},
           {"transition", {{"kind", "crossfade"}, {"ms", 500}}}}}}},
       lasts(2.0 + 2.0 - 0.5)},
      {"speech muted in the mix",
       {{"mix", {{"speech", {{"gain_db", 0}, {"muted", true}}}}}},
       [](const fs::path& file) { EXPECT_LT(level_db(file, 0, 3, "max"), -60); }},
      {"a picture over the clip",
       {{"overlays",
         {{{"kind", "image"},
           {"path", media().still.string()},
           {"placement", "fill"},
           {"start_ms", 0},
           {"end_ms", 5000}}}}},
       differs_from_plain},
      {"a letterboxed frame", {{"layout", "letterbox"}}, differs_from_plain},
      {"a cold grade",
       {{"sequence",
         {{{"source_start_ms", start},
           {"source_end_ms", start + 3000},
           {"colour", {{"exposure", -2.0}, {"look", "mono"}}}}}}},
       differs_from_plain},
  };
  const auto original = read_text(spec_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(core::write_file_atomically(spec_, original));
    edit(c.change);
    const auto run = render(true);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    c.check(preview_file());
  }
}

// The marker is drawn where the followed subject is in the recording, so it
// shows inside the crop, and only from its path's first point on.
TEST_F(Render, TheTrackingMarkerIsDrawnOnTheSubjectWhileItsPathLasts) {
  ASSERT_EQ(render(true).exit_code, 0);
  const auto plain_early = frame_pixels(preview_file(), 0.5, 90, 160);
  const auto plain_late = frame_pixels(preview_file(), 2.0, 90, 160);

  auto document = spec();
  const auto& crop = document["frame"]["reframe"]["keyframes"][0]["crop"];
  const double width = crop["width"].get<double>();
  const json::Value point{{"time", 1000},
                          {"x", crop["x"].get<double>() + width / 2},
                          {"y", crop["y"].get<double>() + crop["height"].get<double>() / 2},
                          {"size", width / 2}};
  document["frame"]["marker"] = {{"paths", json::Value::array({json::Value::array({point})})}};
  ASSERT_TRUE(core::write_file_atomically(spec_, json::write_value(document)));
  const auto run = render(true);
  ASSERT_EQ(run.exit_code, 0) << run.err;

  EXPECT_LT(differing(frame_pixels(preview_file(), 0.5, 90, 160), plain_early), 20u);
  EXPECT_GT(differing(frame_pixels(preview_file(), 2.0, 90, 160), plain_late), 60u);
}

// The look's typeface reaches libass through the program's own fonts: every
// typeface at either weight is drawn from the face the editor draws it in
// (the engine hears which one libass took), and two of them draw different captions.
TEST_F(Render, CaptionsAreBurnedInTheTypefaceOfTheirLook) {
  const auto fonts = fs::path(QUESK_ENGINE_PATH).parent_path() / "fonts" / "editor";
  std::error_code error;
  ASSERT_TRUE(fs::is_directory(fonts, error) && !fs::is_empty(fonts, error))
      << "the build put no typefaces beside the engine in " << fonts;
  const auto phrase = spec()["captions"]["track"]["phrases"][0]["range"];
  const double at = (phrase["start"].get<double>() + phrase["end"].get<double>()) / 2000;
  std::map<std::string, std::vector<unsigned char>> drawn;
  for (const char* typeface : {"inter", "poppins", "montserrat", "archivo_black", "anton", "bebas_neue", "bangers",
                               "permanent_marker", "luckiest_guy"}) {
    // Inter has a face of each weight; a typeface of one weight draws its own face for both.
    for (const char* weight : {"standard", "black"}) {
      if (std::string(weight) == "black" && std::string(typeface) != "inter" && std::string(typeface) != "anton")
        continue;
      SCOPED_TRACE(std::string(typeface) + " " + weight);
      edit({{"caption_look", {{"typeface", typeface}, {"font_weight", weight}}}});
      const auto run = render(true);
      ASSERT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(run.err.find("not among the program's fonts"), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("another of the program's faces"), std::string::npos) << run.err;
      drawn[std::string(typeface) + " " + weight] = frame_pixels(preview_file(), at, 270, 480);
    }
  }
  EXPECT_GT(differing(drawn["bebas_neue standard"], drawn["permanent_marker standard"], 270, 0, 480), 300u);
  EXPECT_GT(differing(drawn["inter standard"], drawn["inter black"], 270, 0, 480), 150u);
}

// Every member of a caption look that the editor's stage draws reaches the
// burned caption: each of these changes the frame from the style's own look.
TEST_F(Render, EveryPartOfACaptionLookReachesTheFile) {
  const auto phrase = spec()["captions"]["track"]["phrases"][0]["range"];
  const double at = (phrase["start"].get<double>() + phrase["end"].get<double>()) / 2000;
  edit({{"caption_style", "bold_social"}, {"caption_look", json::Value::object()}});
  ASSERT_EQ(render(true).exit_code, 0);
  const auto plain = frame_pixels(preview_file(), at, 270, 480);
  const std::vector<std::pair<std::string, json::Value>> looks{
      {"Heavy", {{"font_weight", "black"}}},
      {"a thicker outline", {{"outline_width", 0.3}}},
      {"no outline", {{"outline_color", "none"}}},
      {"a box behind the words", {{"background_color", "#ff0000"}}},
      {"a block behind the spoken word", {{"highlight_box", "#00ff00"}}},
      {"dimmed words to come", {{"upcoming_color", "#404040"}}},
      {"a shadow", {{"shadow_color", "#ff00ff"}, {"shadow_offset", 0.15}}},
      {"wider letter spacing", {{"tracking", 0.3}}},
      {"a larger spoken word", {{"highlight_scale", 1.3}}},
      {"another typeface", {{"typeface", "anton"}}},
      {"capitals turned off", {{"uppercase", false}}},
  };
  for (const auto& [what, look] : looks) {
    SCOPED_TRACE(what);
    edit({{"caption_look", look}});
    const auto run = render(true);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_GT(differing(frame_pixels(preview_file(), at, 270, 480), plain, 270, 0, 480), 150u);
  }
}

// A text overlay is drawn from the file of its look's typeface.
TEST_F(Render, TextOverlaysAreDrawnInTheTypefaceOfTheirLook) {
  const auto drawn_in = [&](const std::string& typeface) {
    edit({{"captions_enabled", false},
          {"overlays",
           {{{"kind", "text"},
             {"text", "Hello there"},
             {"size", 0.1},
             {"look", {{"typeface", typeface}}},
             {"start_ms", 0},
             {"end_ms", 5000}}}}});
    const auto run = render(true);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return frame_pixels(preview_file(), 1.0, 270, 480);
  };
  EXPECT_GT(differing(drawn_in("bebas_neue"), drawn_in("permanent_marker"), 270, 0, 480), 300u);
}

// A line of text drawn at `at` seconds in a preview frame 270 x 480 (no captions), from a text overlay's members
// over a line across the middle of the frame.
class TextLines : public Render {
 protected:
  std::vector<unsigned char> drawn(const json::Value& members, double at = 1.0) {
    json::Value line{{"kind", "text"},
                     {"text", ""},
                     {"size", 0.06},
                     {"placement", "rect"},
                     {"area", {{"x", 0.1}, {"y", 0.35}, {"width", 0.8}, {"height", 0.14}}},
                     {"start_ms", 0},
                     {"end_ms", 5000}};
    line.update(members);
    edit({{"captions_enabled", false}, {"overlays", json::Value::array({line})}});
    const auto run = render(true);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return frame_pixels(preview_file(), at, width, height);
  }
  static constexpr int width = 270, height = 480;
};

// A line too long for its box wraps word by word inside it, as the stage wraps
// it, instead of running off both sides of the frame as one line.
TEST_F(TextLines, ALongLineWrapsInsideItsBox) {
  const auto bare = drawn({{"text", " "}});
  const auto wrapped = drawn({{"text", "A LINE OF TEXT LONG ENOUGH TO WRAP ONTO TWO LINES"}});
  int left = width, right = -1, top = height, bottom = -1;
  std::vector<int> rows;
  for (int y = 0; y < height; ++y) {
    bool inked = false;
    for (int x = 0; x < width; ++x) {
      const auto i = static_cast<std::size_t>(y * width + x);
      if (std::abs(wrapped[i] - bare[i]) <= 40) continue;
      inked = true;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
    if (inked) rows.push_back(y);
  }
  ASSERT_FALSE(rows.empty()) << "the line shows";
  int lines = 1;
  for (std::size_t i = 1; i < rows.size(); ++i) lines += rows[i] - rows[i - 1] > 3;
  EXPECT_GE(lines, 3) << "rows " << top << " to " << bottom;
  // The box is 0.1 to 0.9 of the width; its outline may reach a pixel or two past it.
  EXPECT_GE(left, static_cast<int>(0.1 * width) - 3);
  EXPECT_LE(right, static_cast<int>(0.9 * width) + 3);
  EXPECT_GT(left, 0);
  EXPECT_LT(right, width - 1);
}

// Capitals follow Unicode's full mapping, as the stage's do (ß becomes SS, é
// É), on a text line and in the captions.
TEST_F(TextLines, CapitalsFollowUnicodesRules) {
  EXPECT_LT(differing(drawn({{"text", "café straße señor"}, {"look", {{"uppercase", true}}}}),
                      drawn({{"text", "CAFÉ STRASSE SEÑOR"}}), width, 0, height),
            20u)
      << "a text line";

  const auto phrase = spec()["captions"]["track"]["phrases"][0];
  ASSERT_GE(phrase["words"].size(), 3u);
  const double at = (phrase["range"]["start"].get<double>() + phrase["range"]["end"].get<double>()) / 2000;
  const auto captioned = [&](const std::vector<std::string>& words, bool capitals) {
    json::Value texts = json::Value::array();
    for (std::size_t i = 0; i < words.size(); ++i) texts.push_back({{"phrase", 0}, {"word", i}, {"text", words[i]}});
    edit({{"overlays", json::Value::array()},
          {"captions_enabled", true},
          {"caption_style", "bold_social"},
          {"caption_look", {{"uppercase", capitals}}},
          {"word_text", texts}});
    const auto run = render(true);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return frame_pixels(preview_file(), at, width, height);
  };
  EXPECT_LT(differing(captioned({"café", "straße", "señor"}, true), captioned({"CAFÉ", "STRASSE", "SEÑOR"}, false),
                      width, 0, height),
            20u)
      << "the captions";
}

// A line arrives and leaves as its motion says: faded in from unseen, slid in
// from the right, whole and in place in between.
TEST_F(TextLines, ArrivesAndLeavesAsItsMotionSays) {
  const json::Value words{{"text", "Hello there"}, {"size", 0.1}};
  const auto moving = [&](const char* enter, const char* exit, double at) {
    json::Value members = words;
    members["motion"] = {{"enter", enter}, {"exit", exit}, {"ms", 1500}};
    return drawn(members, at);
  };
  const auto still = drawn(words, 2.5);
  EXPECT_LT(differing(moving("fade", "none", 0.05), drawn({{"text", " "}}, 0.05), width, 0, height), 20u)
      << "a fade starts unseen";
  EXPECT_GT(differing(moving("slide_left", "none", 0.4), drawn(words, 0.4), width, 0, height), 300u)
      << "a slide starts off its place";
  for (const auto* enter : {"fade", "slide_left", "slide_up"}) {
    SCOPED_TRACE(enter);
    EXPECT_LT(differing(moving(enter, enter, 2.5), still, width, 0, height), 20u) << "and is in place once in";
  }
}

// Letters the line's typeface lacks come from the faces the stage falls back
// to, an emoji from its emoji face, instead of the box a face draws for a
// letter it does not have (as it still does for one no face has).
TEST_F(TextLines, LettersTheTypefaceLacksComeFromTheFallbackFaces) {
  const auto bare = drawn({{"text", " "}});
  const auto box = drawn({{"text", "\u0378"}, {"size", 0.2}});
  ASSERT_GT(differing(box, bare, width, 0, height), 100u) << "a letter no face has is drawn as a box";
  for (const char* letters : {"\U0001F389", "\u65E5"}) {
    SCOPED_TRACE(letters);
    EXPECT_GT(differing(drawn({{"text", letters}, {"size", 0.2}}), box, width, 0, height), 300u);
  }
}

// A text overlay's colour may be a record with its own alpha, which the layer's
// opacity multiplies; the opacity fades the whole line, its outline too, as the
// stage fades it.
TEST_F(Render, ATextOverlaysColourRecordAndOpacityReachTheFile) {
  const auto drawn_in = [&](const json::Value& colour, double opacity, const json::Value& look) {
    edit({{"captions_enabled", false},
          {"overlays",
           {{{"kind", "text"},
             {"text", "Hello there"},
             {"size", 0.2},
             {"color", colour},
             {"opacity", opacity},
             {"look", look},
             {"start_ms", 0},
             {"end_ms", 5000}}}}});
    const auto run = render(true);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return frame_pixels(preview_file(), 1.0, 270, 480);
  };
  const json::Value outlined = json::Value::object(), bare{{"outline", "none"}};
  const auto plain = drawn_in("#ff0000", 1, outlined);
  EXPECT_LT(differing(drawn_in({{"r", 255}, {"g", 0}, {"b", 0}, {"a", 255}}, 1, outlined), plain, 270, 0, 480), 20u);
  EXPECT_LT(differing(drawn_in({{"r", 1000}, {"g", -5}, {"b", 0}}, 1, outlined), plain, 270, 0, 480), 20u)
      << "parts out of range are held to it";
  const auto half = drawn_in({{"r", 255}, {"g", 0}, {"b", 0}, {"a", 128}}, 1, outlined);
  EXPECT_GT(differing(half, plain, 270, 0, 480), 300u);
  EXPECT_GT(differing(drawn_in("#ff0000", 0.5, outlined), half, 270, 0, 480), 100u)
      << "half the opacity fades the outline as well";
  EXPECT_LT(differing(drawn_in("#ff0000", 0.5, bare), drawn_in({{"r", 255}, {"g", 0}, {"b", 0}, {"a", 128}}, 1, bare),
                      270, 0, 480),
            20u)
      << "without an outline, half the alpha is half the opacity";
}

// Pieces joined by a crossfade: a frame halfway through it is half of each.
TEST_F(Render, ACrossfadeFrameMixesItsTwoPieces) {
  const double start = spec()["source"]["span"]["start"].get<double>();
  const json::Value first{{"source_start_ms", start}, {"source_end_ms", start + 3000}};
  const json::Value second{{"source_start_ms", start + 4000}, {"source_end_ms", start + 7000}};
  json::Value crossed = second;
  crossed["transition"] = {{"kind", "crossfade"}, {"ms", 1000}};
  const auto frame_of = [&](const json::Value& sequence, double at) {
    edit({{"sequence", sequence}, {"captions_enabled", false}});
    const auto run = render(true);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return frame_pixels(preview_file(), at, 90, 160);
  };
  const auto a = frame_of(json::Value::array({first}), 2.5);
  const auto b = frame_of(json::Value::array({second}), 0.5);
  const auto mixed = frame_of(json::Value::array({first, crossed}), 2.5);
  ASSERT_EQ(mixed.size(), a.size());
  std::size_t apart = 0, halfway = 0;
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    if (std::abs(a[i] - b[i]) <= 60) continue;
    ++apart;
    halfway += std::abs(2 * mixed[i] - a[i] - b[i]) <= 50;
  }
  ASSERT_GT(apart, 50u) << "the two pieces look alike here";
  EXPECT_GE(halfway * 10, apart * 9);
}

// How long a file's first stream of `kind` ("v" or "a") lasts, in seconds.
double stream_seconds(const fs::path& file, const std::string& kind) {
  return std::stod(run_program({"ffprobe", "-v", "error", "-select_streams", kind + ":0", "-show_entries",
                                "stream=duration", "-of", "csv=p=0", "--", "file:" + file.string()})
                       .out);
}

// However short a piece is, wherever it lies and however it is joined, the
// clip renders, picture and sound as long as the document within a frame.
TEST_F(Render, PiecesDownToOneFrameRenderToTheDocumentsLength) {
  const double start = spec()["source"]["span"]["start"].get<double>();
  const double frame_ms = 1000 / video_facts(media().talk).frame_rate;
  const auto piece = [&](double from, double length, json::Value more = json::Value::object()) {
    more["source_start_ms"] = std::round(start + from);
    more["source_end_ms"] = std::round(start + from + length);
    return more;
  };
  const json::Value crossfade{{"transition", {{"kind", "crossfade"}, {"ms", 500}}}};
  const json::Value wipe{{"transition", {{"kind", "wipe_left"}, {"ms", 300}}}};
  json::Value wiped_at_half_speed = wipe;
  wiped_at_half_speed["speed"] = 0.5;
  const struct {
    std::string name;
    json::Value sequence;
  } cases[] = {
      {"a first piece of 0.26 s", {piece(0, 260), piece(1000, 3000)}},
      {"a first piece of 0.26 s before a crossfade", {piece(0, 260), piece(1000, 3000), piece(5000, 3000, crossfade)}},
      {"a last piece of one frame", {piece(0, 3000), piece(5000, frame_ms)}},
      {"a one-frame piece in the middle", {piece(0, 2000), piece(3000, frame_ms), piece(5000, 2000)}},
      {"a one-frame piece crossed into and out of",
       {piece(0, 2000), piece(3000, frame_ms, crossfade), piece(5000, 2000, crossfade)}},
      {"a first piece of one frame crossed out of", {piece(0, frame_ms), piece(1000, 2000, wipe)}},
      {"a one-frame piece at double speed first", {piece(0, 2 * frame_ms, {{"speed", 2.0}}), piece(1000, 2000)}},
      {"a one-frame piece at half speed last, wiped into",
       {piece(0, 2000), piece(4000, 1000, {{"speed", 0.5}}), piece(6000, frame_ms / 2, wiped_at_half_speed)}},
      {"many short pieces",
       {piece(0, 300), piece(500, frame_ms), piece(900, 260), piece(1500, 2 * frame_ms), piece(2000, 1000, crossfade),
        piece(3500, frame_ms)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    edit({{"sequence", c.sequence}});
    const auto run = render(true);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const double wanted = static_cast<double>(playing_ms()) / 1000;
    const double frame = 1 / video_facts(preview_file()).frame_rate;
    EXPECT_NEAR(stream_seconds(preview_file(), "v"), wanted, frame + 0.001);
    EXPECT_NEAR(stream_seconds(preview_file(), "a"), wanted, frame + 0.001);
  }
}

// A second hand-framing keyframe that punches in does so from its own time.
TEST_F(Render, EachFramingKeyframePunchesInFromItsOwnTime) {
  const double start = spec()["source"]["span"]["start"].get<double>();
  const auto framed = [&](double later_punch) {
    edit({{"sequence", {{{"source_start_ms", start}, {"source_end_ms", start + 5000}}}},
          {"captions_enabled", false},
          {"framing",
           {{"zoom", 1.0},
            {"keyframes",
             {{{"source_ms", start}, {"x", 0.5}, {"y", 0.5}},
              {{"source_ms", start + 2000}, {"x", 0.5}, {"y", 0.5}, {"punch", later_punch}}}}}}});
    const auto run = render(true);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return std::pair{frame_pixels(preview_file(), 1.0, 90, 160), frame_pixels(preview_file(), 3.0, 90, 160)};
  };
  const auto [held_before, held_after] = framed(1.0);
  const auto [punched_before, punched_after] = framed(2.0);
  EXPECT_LT(differing(held_before, punched_before), 20u) << "before the keyframe, the first one's punch";
  EXPECT_GT(differing(held_after, punched_after), 300u) << "from the keyframe on, its own";
}

// A green video of 3 s, to play below the panes.
fs::path green_video(const std::string& folder) {
  const auto below = temp_folder(folder) / "below.mp4";
  ffmpeg({"-f", "lavfi", "-i", "color=c=0x20c040:s=320x240:r=25:d=3", "-c:v", "libx264", "-pix_fmt", "yuv420p",
          below.string()});
  return below;
}

// Under a layout with panes, the video below covers the strip under the
// recording, looping for as long as the clip plays.
TEST_F(Render, TheVideoBelowFillsTheStripUnderTheRecording) {
  const auto below = green_video("render below");
  const auto green = frame_pixels(below, 1.0, 90, 160).at(0);
  edit({{"layout", "action_over_frame"},
        {"filler", {{"path", below.string()}, {"from_ms", 500}}},
        {"captions_enabled", false}});
  const auto run = render(true);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The strip the layout keeps for the whole frame is where the video below goes.
  const auto above = static_cast<int>((1 - spec()["frame"]["reframe"]["frame_strip"].get<double>()) * 160);
  ASSERT_GT(above, 80);
  const std::vector<unsigned char> all_green(90 * 160, green);
  for (const double at : {1.0, static_cast<double>(playing_ms()) / 1000 - 0.5}) {
    SCOPED_TRACE(at);
    const auto frame = frame_pixels(preview_file(), at, 90, 160);
    EXPECT_EQ(differing(frame, all_green, 90, above + 2, 160), 0u) << "the strip is the video below";
    EXPECT_GT(differing(frame, all_green, 90, 0, above - 2), 90u * (above - 2) / 4)
        << "the cell above is the recording";
  }
}

// How many pixels of rows `top` to `bottom` of a frame 90 wide are not near `level`.
std::size_t off_level(const std::vector<unsigned char>& frame, unsigned char level, int top, int bottom) {
  if (frame.size() < static_cast<std::size_t>(bottom * 90)) return frame.size();
  return static_cast<std::size_t>(std::count_if(frame.begin() + top * 90, frame.begin() + bottom * 90,
                                                [&](unsigned char p) { return std::abs(p - level) > 12; }));
}

// The talk's sound under a picture whose left half is red and right half blue,
// with the grey level each half has once decoded.
struct Halves {
  fs::path video;
  unsigned char red = 0, blue = 0;
};
Halves halves_recording(const std::string& folder) {
  Halves halves{temp_folder(folder) / "halves.mp4"};
  encode({"-f", "lavfi", "-i", "color=c=red:s=320x360:r=25", "-f", "lavfi", "-i", "color=c=blue:s=320x360:r=25", "-i",
          "file:" + media().talk.string(), "-filter_complex", "[0:v][1:v]hstack,format=yuv420p[v]", "-map", "[v]",
          "-map", "2:a", "-t", "12"},
         halves.video);
  const auto recorded = frame_pixels(halves.video, 1.0, 160, 90);
  halves.red = recorded.at(45 * 160 + 20);
  halves.blue = recorded.at(45 * 160 + 140);
  return halves;
}

// A cut with boxes of its own shows in each pane the part of the recording its
// box holds, still; over a video below, its first box keeps the upper half.
TEST_F(Render, ACutsOwnBoxesAreDrawnInItsPanes) {
  const auto [halves, red, blue] = halves_recording("render boxes");
  const auto below = green_video("render boxes below");
  const unsigned char green = frame_pixels(below, 1.0, 90, 160).at(0);

  // At twice the zoom, a box a quarter of the way in holds nothing but its half.
  const json::Value left{{"x", 0.25}, {"y", 0.5}, {"zoom", 2}}, right{{"x", 0.75}, {"y", 0.5}, {"zoom", 2}};
  const struct {
    std::string name;
    json::Value boxes;
    bool video_below;
    unsigned char top, bottom;
  } cases[] = {
      {"a pane each", {left, right}, false, red, blue},
      {"one box over a video below", {right}, true, blue, green},
  };
  const double start = spec()["source"]["span"]["start"].get<double>();
  const auto original = read_text(spec_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(core::write_file_atomically(spec_, original));
    json::Value change{{"sequence",
                        {{{"source_start_ms", start},
                          {"source_end_ms", start + 2000},
                          {"framing", {{"kind", "layout"}, {"layout", "split_screen"}, {"boxes", c.boxes}}}}}},
                       {"captions_enabled", false}};
    if (c.video_below) change["filler"] = {{"path", below.string()}, {"from_ms", 0}};
    edit(change);
    auto drawn = spec();
    drawn["source"]["recording"] = halves.string();
    ASSERT_TRUE(core::write_file_atomically(spec_, json::write_value(drawn)));
    const auto run = render(true);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto frame = frame_pixels(preview_file(), 1.0, 90, 160);
    EXPECT_EQ(off_level(frame, c.top, 0, 76), 0u) << "the upper half";
    EXPECT_EQ(off_level(frame, c.bottom, 84, 160), 0u) << "the lower half";
  }
}

// A window framed by hand is what plays, whatever layout the clip had before:
// over the whole frame with blurred edges or with bars, it still crops.
TEST_F(Render, FramingByHandCropsWhateverTheLayout) {
  const auto halves = halves_recording("render by hand");
  const double start = spec()["source"]["span"]["start"].get<double>();
  const auto original = read_text(spec_);
  for (const std::string layout : {"blurred_background", "letterbox"}) {
    SCOPED_TRACE(layout);
    ASSERT_TRUE(core::write_file_atomically(spec_, original));
    edit({{"layout", layout}, {"captions_enabled", false}});
    // A tall window a quarter of the way in holds only the red half.
    edit({{"framing", {{"zoom", 1.0}, {"keyframes", {{{"source_ms", start}, {"x", 0.25}, {"y", 0.5}}}}}}});
    auto drawn = spec();
    ASSERT_EQ(drawn["frame"]["reframe"]["layout"], layout);
    drawn["source"]["recording"] = halves.video.string();
    ASSERT_TRUE(core::write_file_atomically(spec_, json::write_value(drawn)));
    const auto run = render(true);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(off_level(frame_pixels(preview_file(), 1.0, 90, 160), halves.red, 0, 160), 0u)
        << "the whole frame is red";
  }
}

// An overlay's crop, its way in and the speaker's place beside a b-roll.
TEST_F(Render, OverlaysAreCroppedMovedAndFramedAsTheirDocumentSays) {
  const auto picture = temp_folder("render overlay") / "picture.png";
  ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x240", "-frames:v", "1", picture.string()});
  const auto with = [&](const json::Value& members, double at) {
    json::Value overlay{
        {"kind", "image"}, {"path", picture.string()}, {"placement", "fill"}, {"start_ms", 0}, {"end_ms", 4000}};
    overlay.update(members);
    edit({{"overlays", json::Value::array({overlay})}, {"captions_enabled", false}});
    const auto run = render(true);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return frame_pixels(preview_file(), at, 90, 160);
  };
  const auto whole = with(json::Value::object(), 3.0);
  EXPECT_GT(differing(with({{"crop", {{"x", 0.25}, {"y", 0.25}, {"zoom", 2.0}}}}, 3.0), whole), 1000u)
      << "a crop shows a part of the picture";

  const json::Value fading{{"motion", {{"enter", "fade"}, {"exit", "none"}, {"ms", 2000}}}};
  edit({{"overlays", json::Value::array()}});
  ASSERT_EQ(render(true).exit_code, 0);
  EXPECT_LT(differing(with(fading, 0.1), frame_pixels(preview_file(), 0.1, 90, 160)), 20u) << "it arrives unseen";
  EXPECT_LT(differing(with(fading, 3.0), whole), 20u) << "and is whole once in";

  // The speaker's window (rows 80 to 144, columns 45 to 81) shows over the b-roll, which keeps the rest.
  const auto window =
      with({{"framing",
             {{"kind", "picture_in_picture"}, {"speaker", {{"x", 0.5}, {"y", 0.5}, {"width", 0.4}, {"height", 0.4}}}}}},
           3.0);
  EXPECT_LT(differing(window, whole, 90, 0, 78), 20u);
  std::size_t inside = 0;
  for (int y = 84; y < 140; ++y)
    for (int x = 49; x < 77; ++x) inside += std::abs(window[y * 90 + x] - whole[y * 90 + x]) > 40;
  EXPECT_GT(inside, 28u * 56 / 4);

  // A split: the b-roll above, the speaker's picture below.
  const json::Value top_half{{"placement", "rect"}, {"area", {{"x", 0}, {"y", 0}, {"width", 1}, {"height", 0.5}}}};
  const auto over = with(top_half, 3.0);
  json::Value split = top_half;
  split["framing"] = {{"kind", "split"}};
  const auto stacked = with(split, 3.0);
  EXPECT_LT(differing(stacked, over, 90, 0, 78), 20u);
  EXPECT_GT(differing(stacked, over, 90, 82, 160), 200u);
}

TEST_F(Render, MusicIsDuckedUnderSpeech) {
  const auto loudness_with = [&](bool duck) {
    edit({{"music", {{"path", media().tone.string()}, {"gain_db", 0}, {"duck", duck}}},
          {"mix", {{"speech", {{"gain_db", 0}, {"muted", false}}}}}});
    EXPECT_EQ(render(true).exit_code, 0);
    return level_db(preview_file(), 1, 4, "mean");
  };
  const double level = loudness_with(false);
  EXPECT_LT(loudness_with(true), level - 1.5);
}

// When ffmpeg stops, the user reads what went wrong in words, not ffmpeg's own line.
TEST_F(Render, AFailedRenderSaysInWordsWhatWentWrong) {
  edit({{"music", {{"path", media().text.string()}, {"gain_db", 0}}}});
  const auto run = render(true);
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(
      run.err.find("ffmpeg could not render the clip: a file it reads is damaged or is not a video or a picture."),
      std::string::npos)
      << run.err;
  // ffmpeg's own words go only to the log's detail, never into the sentence the user reads.
  EXPECT_EQ(run.last_err_line().find("Invalid data"), std::string::npos) << run.err;
  EXPECT_FALSE(any_partial_left(spec_.parent_path()));
}

TEST_F(Render, RefusesWhatIsNoClipDocumentAndLeavesNothingHalfMadeWhenStopped) {
  const struct {
    std::string path;
    std::string says;
  } refused[] = {
      {(work_ / "clips" / "notes.json").string(), "is not a clip's document"},
      {(work_ / "clips" / "caf\xe9.spec.json").string(), "not valid text"},
  };
  for (const auto& r : refused) {
    const auto run = run_engine({"render", r.path, "--format", "json", "--log-json"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.last_err_line().find(r.says), std::string::npos) << run.last_err_line();
  }

  const auto name = spec_.filename().string();
  const auto video = spec_.parent_path() / (name.substr(0, name.size() - 10) + ".mp4");
  const auto old_video = read_text(video);
  edit({{"caption_style", "boxed"}});
  const auto stopped =
      render(false, [](const std::string& line) { return line.find("render progress") == std::string::npos; });
  EXPECT_NE(stopped.exit_code, 0);
  EXPECT_FALSE(any_partial_left(spec_.parent_path()));
  EXPECT_EQ(read_text(video), old_video) << "the clip's file stays as it was";

  // What a killed render left is removed by the next one; a living run's is not.
  const auto left_by = [&](const std::string& pid) {
    return video.parent_path() / ("." + video.filename().string() + "." + pid + ".partial");
  };
  const auto killed = left_by("999999999");  // above any process number the system gives
  const auto living = left_by(std::to_string(::getpid()));
  for (const auto& file : {killed, living}) ASSERT_TRUE(core::write_file_atomically(file, "half"));
  EXPECT_EQ(render(false).exit_code, 0) << "a later render succeeds";
  EXPECT_FALSE(std::filesystem::exists(killed));
  EXPECT_TRUE(std::filesystem::exists(living));
  std::filesystem::remove(living);
}

TEST_F(Render, AKilledRenderLeavesNoChildRunningAndTheNextRemovesItsHalfMadeFile) {
  // What the killed engine started comes to this process, which can then see how it ended.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const auto name = spec_.filename().string();
  const std::string video_name = name.substr(0, name.size() - 10) + ".mp4";
  pid_t engine = 0;
  std::vector<pid_t> children;
  const auto killed = render(false, [&](const std::string& line) {
    if (engine != 0 || line.find("render progress") == std::string::npos) return true;
    // Its half-made video is named after the engine's process id.
    for (const auto& entry : fs::directory_iterator(spec_.parent_path())) {
      const auto file = entry.path().filename().string();
      if (file.starts_with("." + video_name + ".") && file.ends_with(".partial"))
        engine = std::atoi(file.substr(video_name.size() + 2).c_str());
    }
    if (engine == 0) return true;
    // Held still, a child cannot end on its own between this look and the
    // kill; one that ended before it was held is no child the kill could leave running.
    const auto state_of = [](pid_t pid) {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      const auto close = line.rfind(')');  // the name may hold spaces
      return close == std::string::npos || close + 2 >= line.size() ? 'X' : line[close + 2];
    };
    for (const pid_t child : children_of(engine)) {
      ::kill(child, SIGSTOP);
      char state = 0;
      EXPECT_TRUE(testing::wait_until([&] {
        state = state_of(child);
        return state == 'T' || state == 'Z' || state == 'X';
      })) << "a child of the engine neither stops nor ends";
      if (state == 'T') children.push_back(child);
    }
    ::kill(engine, SIGKILL);
    for (const pid_t child : children) ::kill(child, SIGCONT);
    return true;
  });
  ASSERT_NE(engine, 0) << killed.err;
  EXPECT_NE(killed.exit_code, 0);
  ASSERT_FALSE(children.empty()) << "ffmpeg runs while the render reports progress";
  for (const pid_t child : children) {
    int status = 0;
    pid_t waited = 0;
    EXPECT_TRUE(testing::wait_until([&] {
      waited = ::waitpid(child, &status, WNOHANG);
      return waited != 0;
    })) << "a child of the killed engine still runs";
    // Running when its engine was killed, it must have been ended, not left to finish its work.
    EXPECT_EQ(waited, child);
    EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);

  EXPECT_EQ(render(false).exit_code, 0);
  EXPECT_FALSE(any_partial_left(spec_.parent_path()));
}

}  // namespace
}  // namespace quesk::engine_test
