#include "pipeline/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/clock.h"
#include "core/files.h"
#include "core/json_record.h"
#include "engine/failure.h"
#include "engine/process.h"
#include "pipeline/select.h"
#include "pipeline/stages.h"

namespace quesk::pipeline {
namespace {

constexpr int full_short_side = 1080;
constexpr int preview_short_side = 540;
constexpr double present_share = 0.3;  // of the samples, for a face to count as someone in the clip

struct OutputSize {
  int width, height;
};

OutputSize output_size(const AspectRatio& aspect, bool preview) {
  const int base = preview ? preview_short_side : full_short_side;
  const auto even = [](double v) { return static_cast<int>(std::lround(v / 2)) * 2; };
  if (aspect.width <= aspect.height) return {base, even(static_cast<double>(base) * aspect.height / aspect.width)};
  return {even(static_cast<double>(base) * aspect.width / aspect.height), base};
}

struct Person {
  double x = 0.5, y = 0.5;  // median centre
  double share = 0;         // of the samples in the clip
};

std::vector<Person> people_in(const Visual& visual, const Span& span) {
  std::vector<Person> out;
  const double samples = std::max(1.0, static_cast<double>(span.length()) / std::max<std::uint64_t>(1, visual.sample_every_ms));
  for (const auto& subject : visual.subjects) {
    std::vector<double> xs, ys;
    for (const auto& p : subject.points)
      if (p.time >= span.start && p.time < span.end) {
        xs.push_back(p.bounds.centre_x());
        ys.push_back(p.bounds.centre_y());
      }
    if (xs.empty()) continue;
    std::nth_element(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(xs.size() / 2), xs.end());
    std::nth_element(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(ys.size() / 2), ys.end());
    out.push_back({xs[xs.size() / 2], ys[ys.size() / 2], std::min(1.0, static_cast<double>(xs.size()) / samples)});
  }
  std::erase_if(out, [](const Person& p) { return p.share < present_share; });
  // The first speaker is the one seen first in the subject list; otherwise the most present leads.
  return out;
}

struct Framing {
  std::string layout;
  json::Value fallback;  // null, or {asked, reason}
  std::vector<Person> focus;
  double coverage = 0;
};

Framing choose_framing(const Options& options, const std::vector<Person>& people) {
  const auto allowed = [&](std::string_view layout) {
    return options.allowed_layouts.empty() ||
           std::find(options.allowed_layouts.begin(), options.allowed_layouts.end(), layout) != options.allowed_layouts.end();
  };
  std::vector<Person> ranked = people;
  if (!options.pin_first_speaker)
    std::stable_sort(ranked.begin(), ranked.end(), [](const Person& a, const Person& b) { return a.share > b.share; });
  const std::string fallback_layout = !ranked.empty() ? "active_speaker" : "blurred_background";
  Framing f{"", nullptr, ranked, ranked.empty() ? 0.0 : ranked.front().share};
  if (!options.layout) {
    for (const std::string_view layout : {ranked.size() >= 1 ? "active_speaker" : "",
                                          options.scores_the_picture() ? "action_crop" : "", "blurred_background",
                                          "action_crop", "split_screen"}) {
      if (!layout.empty() && allowed(layout) && (layout != "split_screen" || ranked.size() >= 2)) {
        f.layout = layout;
        return f;
      }
    }
    f.layout = fallback_layout;
    return f;
  }
  const std::string& asked = *options.layout;
  const auto fall = [&](std::string to, std::string reason) {
    f.layout = std::move(to);
    f.fallback = {{"asked", asked}, {"reason", std::move(reason)}};
    return f;
  };
  if (asked == "active_speaker" && ranked.empty()) return fall("blurred_background", "no_face_found");
  if (asked == "split_screen" && ranked.size() < 2) return fall(fallback_layout, "fewer_than_two_people");
  if (asked == "grid") return fall(ranked.size() >= 2 ? "split_screen" : fallback_layout, "grid_not_available_offline");
  if (asked == "screenshare") return fall("letterbox", "screenshare_not_available_offline");
  if (asked == "gameplay" || asked == "action_over_frame") return fall("action_crop", asked + "_not_available_offline");
  f.layout = asked;
  return f;
}

// The largest box of aspect `ratio` inside the picture, centred on (cx, cy) as far as it fits.
struct Crop {
  int x, y, width, height;
};

Crop crop_around(int source_w, int source_h, double ratio, double cx, double cy) {
  int w = source_w;
  int h = source_h;
  if (static_cast<double>(source_w) / source_h > ratio) {
    w = static_cast<int>(source_h * ratio);
  } else {
    h = static_cast<int>(source_w / ratio);
  }
  w = std::max(2, w / 2 * 2);
  h = std::max(2, h / 2 * 2);
  const int x = std::clamp(static_cast<int>(std::lround(cx * source_w - w / 2.0)), 0, source_w - w);
  const int y = std::clamp(static_cast<int>(std::lround(cy * source_h - h / 2.0)), 0, source_h - h);
  return {x, y, w, h};
}

std::string crop_filter(const Crop& c, int w, int h) {
  return "crop=" + std::to_string(c.width) + ":" + std::to_string(c.height) + ":" + std::to_string(c.x) + ":" +
         std::to_string(c.y) + ",scale=" + std::to_string(w) + ":" + std::to_string(h) + ":flags=lanczos,setsar=1";
}

std::string escape(const std::string& text, std::string_view special) {
  std::string out;
  for (const char c : text) {
    if (special.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::vector<ClipWord> clip_words(const Transcript* transcript, const std::vector<Span>& keep) {
  std::vector<ClipWord> out;
  std::uint64_t offset = 0;
  for (const auto& piece : keep) {
    for (const auto& word : words_in(transcript, {piece})) {
      const auto start = std::clamp(word.start, piece.start, piece.end);
      const auto end = std::clamp(word.end, piece.start, piece.end);
      out.push_back({word.text, offset + (start - piece.start), offset + (end - piece.start), word.start, word.end});
    }
    offset += piece.length();
  }
  return out;
}

std::string title_of(const Moment& moment) {
  std::string title;
  std::size_t words = 0;
  for (std::size_t at = 0; at < moment.excerpt.size() && words < 8;) {
    const auto end = std::min(moment.excerpt.find(' ', at), moment.excerpt.size());
    title += (title.empty() ? "" : " ") + moment.excerpt.substr(at, end - at);
    ++words;
    at = end + 1;
  }
  if (title.empty()) return "Moment " + std::to_string(moment.rank);
  title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  return title;
}

json::Value span_value(double start, double end) { return {{"start", start}, {"end", end}}; }

json::Value colour_value(const Rgba& c) { return c.a == 0 ? json::Value(nullptr) : json::Value(hex_colour(c)); }

struct ClipPlan {
  const Moment& moment;
  const AspectRatio& aspect;
  OutputSize size;
  Framing framing;
  std::vector<Crop> crops;  // one per pane
  bool fitted = false;
  std::vector<Phrase> phrases;
  CaptionStyle style;
  std::string stem;
};

json::Value spec_document(const RenderInputs& in, const ClipPlan& plan, const std::string& title, std::uint64_t cover_ms) {
  const auto& m = plan.moment;
  const double sw = std::max<std::uint32_t>(1, in.facts.width);
  const double sh = std::max<std::uint32_t>(1, in.facts.height);
  json::Value segments = json::Value::array();
  json::Value removals = json::Value::array();
  std::uint64_t out_at = 0;
  std::uint64_t previous_end = m.span.start;
  const Crop& crop = plan.crops.front();
  const double focus_x = (crop.x + crop.width / 2.0) / sw;
  const double focus_y = (crop.y + crop.height / 2.0) / sh;
  for (const auto& piece : m.keep) {
    if (piece.start > previous_end) removals.push_back({{"range", span_value(previous_end, piece.start)}, {"reason", in.options.spans.empty() ? "pace" : "between_spans"}});
    segments.push_back({{"source", span_value(piece.start, piece.end)},
                        {"output", span_value(out_at, out_at + piece.length())},
                        {"media", nullptr},
                        {"audio", {{"kind", "linked"}}},
                        {"framing", {{"kind", "auto"}, {"x", focus_x}, {"y", focus_y}, {"layout", plan.framing.layout}, {"boxes", json::Value::array()}}},
                        {"transition", nullptr},
                        {"speed", 1.0},
                        {"colour", {{"exposure", 0.0}, {"contrast", 1.0}, {"saturation", 1.0}, {"warmth", 0.0}, {"look", nullptr}}}});
    out_at += piece.length();
    previous_end = piece.end;
  }
  json::Value boxes = json::Value::array();
  for (const auto& c : plan.crops)
    boxes.push_back({{"x", (c.x + c.width / 2.0) / sw}, {"y", (c.y + c.height / 2.0) / sh}, {"zoom", sh / c.height}});
  const json::Value reframe = {
      {"keyframes", json::Value::array({{{"time", static_cast<double>(m.span.start)},
                                         {"crop", {{"x", crop.x / sw}, {"y", crop.y / sh}, {"width", crop.width / sw}, {"height", crop.height / sh}}},
                                         {"punch", 1.0}}})},
      {"layout", plan.framing.layout},
      {"panes", json::Value::array()},
      {"frame_strip", 0.0},
      {"fitted", plan.fitted},
      {"aspect_ratio", {{"width", plan.aspect.width}, {"height", plan.aspect.height}}},
      {"safe_zones", {{"top", 0.08}, {"bottom", 0.18}, {"left", 0.05}, {"right", 0.12}}},
      {"subject_coverage", std::round(plan.framing.coverage * 100) / 100},
      {"fallback", plan.framing.fallback}};
  json::Value phrases = json::Value::array();
  for (const auto& phrase : plan.phrases) {
    json::Value words = json::Value::array();
    for (const auto& w : phrase.words)
      words.push_back({{"range", span_value(w.start, w.end)}, {"source", span_value(w.source_start, w.source_end)},
                       {"text", w.text}, {"color", nullptr}, {"hidden", false}});
    phrases.push_back({{"range", span_value(phrase.start, phrase.end)}, {"words", words}});
  }
  const auto& s = plan.style;
  json::Value overlays = json::Value::array();
  if (in.options.logo)
    overlays.push_back({{"kind", {{"kind", "image"}, {"path", in.options.logo->path.string()}}},
                        {"placement", {{"kind", "corner"}, {"corner", in.options.logo->corner}, {"scale", in.options.logo->scale}}},
                        {"range", span_value(0, out_at)},
                        {"opacity", in.options.logo->opacity}});
  json::Value music = nullptr;
  if (in.options.music)
    music = {{"path", in.options.music->path.string()}, {"gain_db", in.options.music->gain_db},
             {"ducking", {{"enabled", in.options.music->ducking}}}, {"fade_in_ms", 0.0}, {"fade_out_ms", 0.0}};
  const json::Value channel = {{"gain_db", 0.0}, {"muted", false}};
  return {
      {"version", 7},
      {"revision", 0},
      {"edited_at_ms", core::now_ms()},
      {"metadata", {{"title", title}, {"description", m.excerpt}, {"hashtags", json::Value::array()}}},
      {"source", {{"span", span_value(m.span.start, m.span.end)}, {"media", json::Value::array()},
                  {"edit", {{"segments", segments}, {"removals", removals}}}}},
      {"frame", {{"width", plan.size.width}, {"height", plan.size.height}, {"reframe", reframe},
                 {"shots", json::Value::array({{{"source", span_value(m.span.start, m.span.end)},
                                                {"asked", in.options.layout.value_or(plan.framing.layout)},
                                                {"boxes", boxes}, {"reframe", reframe}}})},
                 {"manual", nullptr}, {"marker", {{"paths", json::Value::array()}}}, {"filler", nullptr}}},
      {"overlays", overlays},
      {"audio", {{"speech_gain_db", 0.0}, {"music", music}, {"layers", json::Value::array()},
                 {"mix", {{"speech", channel}, {"voiceover", channel}, {"music", channel}, {"effects", channel}}},
                 {"cleanup", {{"denoise", false}, {"enhance", false}, {"compress", false}, {"normalize", false}}}}},
      {"captions", {{"enabled", in.options.captions && in.transcript != nullptr},
                    {"track", {{"phrases", phrases}, {"style", {{"name", s.name}, {"placement", nullptr}}}}},
                    {"word_edits", json::Value::array()},
                    {"boundaries", json::Value::array()},
                    {"highlights", json::Value::array()},
                    {"look", {{"text_color", hex_colour(s.text)}, {"highlight_color", hex_colour(s.highlight)},
                              {"outline_color", colour_value(s.outline)}, {"highlight_box", colour_value(s.highlight_box)},
                              {"upcoming_color", s.upcoming ? json::Value(hex_colour(*s.upcoming)) : json::Value(nullptr)},
                              {"shadow_color", colour_value(s.shadow)}, {"background_color", colour_value(s.background)},
                              {"uppercase", s.uppercase}, {"scale", in.options.brand.scale},
                              {"animation", s.reveal ? "reveal" : "highlight"}, {"words_per_caption", s.words_per_caption},
                              {"typeface", "DejaVu Sans"}, {"tracking", 0.0}, {"outline_width", s.outline_width},
                              {"font_weight", s.black_weight ? "black" : "standard"}, {"shadow_offset", s.shadow_offset},
                              {"highlight_scale", 1.0}}}}},
      {"follow", nullptr},
      {"cover", {{"at_ms", static_cast<double>(cover_ms)}}},
      {"markers", json::Value::array()},
      {"broll_slots", json::Value::array()},
  };
}

std::string video_filter(const RenderInputs& in, const ClipPlan& plan, const std::filesystem::path& ass,
                         int logo_input) {
  const int w = plan.size.width;
  const int h = plan.size.height;
  std::string graph;
  const auto& layout = plan.framing.layout;
  if (layout == "blurred_background") {
    // Blurred small and scaled up: the same look for a fraction of the work.
    const std::string small = std::to_string(w / 8 / 2 * 2) + ":" + std::to_string(h / 8 / 2 * 2);
    graph = "[vc]split[bg][fg];[bg]scale=" + small + ":force_original_aspect_ratio=increase,crop=" + small +
            ",boxblur=4:2,scale=" + std::to_string(w) + ":" + std::to_string(h) + "[bgb];[fg]scale=" + std::to_string(w) + ":" + std::to_string(h) +
            ":force_original_aspect_ratio=decrease:force_divisible_by=2[fgs];[bgb][fgs]overlay=(W-w)/2:(H-h)/2,setsar=1[vf]";
  } else if (layout == "letterbox") {
    graph = "[vc]scale=" + std::to_string(w) + ":" + std::to_string(h) +
            ":force_original_aspect_ratio=decrease:force_divisible_by=2,pad=" + std::to_string(w) + ":" + std::to_string(h) +
            ":(ow-iw)/2:(oh-ih)/2:color=black,setsar=1[vf]";
  } else if (layout == "split_screen") {
    const int pane = h / 4 * 2;
    graph = "[vc]split[p0][p1];[p0]" + crop_filter(plan.crops[0], w, pane) + "[q0];[p1]" +
            crop_filter(plan.crops[1], w, h - pane) + "[q1];[q0][q1]vstack[vf]";
  } else {
    graph = "[vc]" + crop_filter(plan.crops.front(), w, h) + "[vf]";
  }
  std::string last = "vf";
  if (in.options.logo) {
    const auto& logo = *in.options.logo;
    const int margin = std::min(w, h) / 25;
    const std::string x = logo.corner.ends_with("left") ? std::to_string(margin) : "main_w-overlay_w-" + std::to_string(margin);
    const std::string y = logo.corner.starts_with("top") ? std::to_string(margin) : "main_h-overlay_h-" + std::to_string(margin);
    graph += ";[" + std::to_string(logo_input) + ":v]scale=" + std::to_string(std::max(2, static_cast<int>(w * logo.scale) / 2 * 2)) +
             ":-2,format=rgba,colorchannelmixer=aa=" + json::format_float(logo.opacity) + "[lg];[" + last + "][lg]overlay=" + x +
             ":" + y + "[vl]";
    last = "vl";
  }
  if (!ass.empty()) {
    graph += ";[" + last + "]subtitles=filename=" + filter_path(ass) + "[vs]";
    last = "vs";
  }
  graph += ";[" + last + "]format=yuv420p[vout]";
  return graph;
}

std::string audio_filter(const RenderInputs& in, int music_input) {
  if (!in.options.music) return "[ac]anull[aout]";
  const auto& music = *in.options.music;
  std::string graph = "[" + std::to_string(music_input) + ":a]aresample=48000,volume=" + json::format_float(music.gain_db) + "dB[mu];";
  if (music.ducking)
    return graph + "[ac]aresample=48000,asplit=2[sp][sc];[mu][sc]sidechaincompress=threshold=0.03:ratio=8:attack=20:release=400[md];"
                   "[sp][md]amix=inputs=2:duration=first:normalize=0[aout]";
  return graph + "[ac]aresample=48000[sp];[sp][mu]amix=inputs=2:duration=first:normalize=0[aout]";
}

void render_one(const RenderInputs& in, const ClipPlan& plan, const std::filesystem::path& video,
                const std::filesystem::path& ass, const std::function<void(double)>& on_fraction) {
  const auto& m = plan.moment;
  auto argv = engine::ffmpeg_command(in.env, in.options.threads);
  argv.insert(argv.end(), {"-ss", engine::seconds_text(m.span.start), "-t", engine::seconds_text(m.span.length()), "-i",
                           engine::media_url(in.options.source)});
  int next_input = 1;
  int logo_input = 0;
  int music_input = 0;
  if (in.options.logo) {
    logo_input = next_input++;
    argv.insert(argv.end(), {"-i", engine::media_url(in.options.logo->path)});
  }
  if (in.options.music) {
    music_input = next_input++;
    argv.insert(argv.end(), {"-stream_loop", "-1", "-i", engine::media_url(in.options.music->path)});
  }
  std::string graph;
  std::string concat_inputs;
  for (std::size_t i = 0; i < m.keep.size(); ++i) {
    const std::string a = engine::seconds_text(m.keep[i].start - m.span.start);
    const std::string b = engine::seconds_text(m.keep[i].end - m.span.start);
    const std::string n = std::to_string(i);
    graph += "[0:v]trim=start=" + a + ":end=" + b + ",setpts=PTS-STARTPTS[v" + n + "];[0:a]atrim=start=" + a + ":end=" + b +
             ",asetpts=PTS-STARTPTS[a" + n + "];";
    concat_inputs += "[v" + n + "][a" + n + "]";
  }
  graph += concat_inputs + "concat=n=" + std::to_string(m.keep.size()) + ":v=1:a=1[vc][ac];" +
           video_filter(in, plan, ass, logo_input) + ";" + audio_filter(in, music_input);
  const bool preview = in.options.preview;
  argv.insert(argv.end(), {"-filter_complex", graph, "-map", "[vout]", "-map", "[aout]", "-c:v", "libx264", "-preset",
                           preview ? "ultrafast" : "veryfast", "-crf", preview ? "28" : "20", "-c:a", "aac", "-b:a", "128k",
                           "-movflags", "+faststart", engine::media_url(video)});
  engine::run_ffmpeg(argv, "render " + video.filename().string(), m.span.length() - m.removed_ms(), on_fraction);
}

void grab_cover(const engine::Environment& env, const std::filesystem::path& video, std::uint64_t at_ms,
                const std::filesystem::path& cover) {
  auto argv = engine::ffmpeg_command(env);
  argv.insert(argv.end(), {"-ss", engine::seconds_text(at_ms), "-i", engine::media_url(video), "-frames:v", "1", "-q:v", "3",
                           engine::media_url(cover)});
  engine::run_ffmpeg(argv, "take the cover of " + video.filename().string());
}

}  // namespace

std::string filter_path(const std::filesystem::path& path) {
  // Once for the filter's option value, once for the graph around it.
  return escape(escape(path.string(), "\\':"), "\\'[],;");
}

std::vector<records::PipelineClip> render_clips(const RenderInputs& in, const Selection& selection,
                                                const Progress& progress) {
  const auto clips_dir = in.options.output / "clips";
  std::error_code error;
  std::filesystem::create_directories(clips_dir, error);
  if (error) engine::fail("The folder " + clips_dir.string() + " could not be made: " + error.message() + ".");
  const CaptionStyle style = apply_brand(*find_caption_style(in.options.caption_style), in.options.brand);
  const int source_w = static_cast<int>(std::max<std::uint32_t>(2, in.facts.width));
  const int source_h = static_cast<int>(std::max<std::uint32_t>(2, in.facts.height));
  std::vector<records::PipelineClip> clips;
  const std::size_t total = selection.moments.size() * in.options.aspects.size();
  std::size_t done = 0;
  for (const auto& moment : selection.moments) {
    const auto people = people_in(in.visual, moment.span);
    const auto words = clip_words(in.transcript, moment.keep);
    const std::string title = title_of(moment);
    for (const auto& aspect : in.options.aspects) {
      char stem[64];
      std::snprintf(stem, sizeof stem, "clip-%02llu-%dx%d", static_cast<unsigned long long>(moment.rank), aspect.width, aspect.height);
      ClipPlan plan{moment, aspect, output_size(aspect, in.options.preview), choose_framing(in.options, people), {}, false,
                    group_phrases(words, style.words_per_caption), style, stem};
      const double ratio = static_cast<double>(aspect.width) / aspect.height;
      plan.fitted = std::abs(static_cast<double>(source_w) / source_h - ratio) / ratio < 0.02;
      const auto focus = [&](std::size_t i) { return i < plan.framing.focus.size() ? plan.framing.focus[i] : Person{}; };
      if (plan.framing.layout == "split_screen") {
        const double pane_ratio = ratio * 2;
        for (std::size_t i = 0; i < 2; ++i) plan.crops.push_back(crop_around(source_w, source_h, pane_ratio, focus(i).x, focus(i).y));
      } else if (plan.framing.layout == "blurred_background" || plan.framing.layout == "letterbox") {
        plan.crops.push_back({0, 0, source_w / 2 * 2, source_h / 2 * 2});
      } else {
        plan.crops.push_back(crop_around(source_w, source_h, ratio, focus(0).x, focus(0).y));
      }

      const auto video = clips_dir / (plan.stem + ".mp4");
      const auto cover = clips_dir / (plan.stem + ".jpg");
      const auto srt = clips_dir / (plan.stem + ".srt");
      const auto ass = clips_dir / (plan.stem + ".ass");
      const auto spec_path = clips_dir / (plan.stem + ".spec.json");
      const auto done_mark = clips_dir / (plan.stem + ".done");
      const bool captioned = in.options.captions && in.transcript && !plan.phrases.empty();
      const std::uint64_t playing = moment.span.length() - moment.removed_ms();
      const std::uint64_t cover_ms = plan.phrases.empty() ? playing / 3 : (plan.phrases.front().start + plan.phrases.front().end) / 2;
      const std::string clip_key = digest(in.key + "\n" + plan.stem);
      const auto mark = core::read_file(done_mark);
      const bool reusable = mark && *mark == clip_key && std::filesystem::exists(video, error) &&
                            std::filesystem::exists(cover, error) && std::filesystem::exists(spec_path, error);
      if (!reusable) {
        std::filesystem::remove(done_mark, error);
        std::optional<HookCard> hook;
        if (in.options.hook_seconds) hook = HookCard{title, *in.options.hook_seconds};
        if (captioned || hook) write_work_file(ass, ass_document(style, plan.phrases, plan.size.width, plan.size.height, hook));
        write_work_file(srt, srt_document(plan.phrases));
        render_one(in, plan, video, captioned || hook ? ass : std::filesystem::path(), [&](double f) {
          if (progress) progress((static_cast<double>(done) + f) / static_cast<double>(total));
        });
        grab_cover(in.env, video, std::min(cover_ms, playing > 100 ? playing - 100 : 0), cover);
        json::Value spec = spec_document(in, plan, title, cover_ms);
        const std::string spec_digest = digest(json::write_value(spec));
        spec["render_digest"] = spec_digest;
        write_work_file(spec_path, json::write_value(spec, json::Style::pretty));
        write_work_file(clips_dir / (plan.stem + ".rendered.json"),
                        json::write_value(json::Value{{"spec_digest", spec_digest}}, json::Style::pretty));
        write_work_file(done_mark, clip_key);
      }
      ++done;
      if (progress) progress(static_cast<double>(done) / static_cast<double>(total));

      records::PipelineClip clip;
      clip.rank = moment.rank;
      clip.start_ms = moment.span.start;
      clip.end_ms = moment.span.end;
      clip.removed_ms = moment.removed_ms();
      clip.score = moment.score;
      clip.excerpt = moment.excerpt;
      clip.layout = plan.framing.layout;
      if (!plan.framing.fallback.is_null()) clip.layout_fallback = plan.framing.fallback;
      clip.aspect_ratio = aspect.text;
      clip.path = video;
      clip.subtitle_path = srt;
      clip.cover_path = cover;
      json::Value contributions = json::Value::array();
      for (const auto& c : moment.contributions) contributions.push_back({{"signal", c.signal}, {"score", c.score}});
      clip.explanation = json::Value{{"contributions", contributions}, {"warnings", moment.warnings}};
      clip.spec_path = spec_path;
      clip.title = title;
      clip.description = moment.excerpt;
      clips.push_back(std::move(clip));
    }
  }
  return clips;
}

void render_rough_preview(const engine::Environment& env, const engine::MediaFacts& facts,
                          const std::filesystem::path& source, const Span& span, const std::filesystem::path& out) {
  const int height = std::max(2, static_cast<int>(std::min<std::uint32_t>(facts.height, 720)) / 4 * 2);
  auto argv = engine::ffmpeg_command(env);
  argv.insert(argv.end(), {"-ss", engine::seconds_text(span.start), "-t", engine::seconds_text(span.length()), "-i",
                           engine::media_url(source), "-vf", "scale=-2:" + std::to_string(height) + ",setsar=1", "-c:v",
                           "libx264", "-preset", "ultrafast", "-crf", "30", "-c:a", "aac", "-b:a", "96k", "-movflags",
                           "+faststart", engine::media_url(out)});
  engine::run_ffmpeg(argv, "cut a first look at the recording");
}

}  // namespace quesk::pipeline
