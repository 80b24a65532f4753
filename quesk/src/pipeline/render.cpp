/*
 * Turns the selected moments into finished clips and their documents. render_clips plans each
 * moment in each aspect ratio as a ClipWork, leaves alone those whose done mark still matches, and
 * passes the rest to render_all, which shares whole moments out among workers. In each worker
 * render_moment writes a JSON document per clip, has the clips drawn from these documents, moves
 * the results to their final names and writes the mark last. Plans refer to the selection and the
 * options rather than copying them, so both must outlive the rendering.
 */
#include "pipeline/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "core/clock.h"
#include "core/files.h"
#include "core/json_record.h"
#include "pipeline/render_spec.h"
#include "pipeline/select.h"
#include "pipeline/stages.h"
#include "pipeline/workers.h"
#include "runtime/encoding.h"
#include "runtime/failure.h"
#include "runtime/partial_files.h"

namespace quesk::pipeline {
namespace {

constexpr int full_short_side = 1080;
constexpr int preview_short_side = 540;
constexpr unsigned threads_per_render = 4;  // cores one encoder keeps busy

// The short side is fixed and the long side follows from the ratio, rounded to an even number.
// 9:16 gives 1080 by 1920 in full; 4:5 as a preview gives 540 by 675, which becomes 676.
FrameSize output_size(const AspectRatio& aspect, bool preview) {
  const int base = preview ? preview_short_side : full_short_side;
  const auto even = [](double v) { return static_cast<int>(std::lround(v / 2)) * 2; };
  if (aspect.width <= aspect.height) return {base, even(static_cast<double>(base) * aspect.height / aspect.width)};
  return {even(static_cast<double>(base) * aspect.width / aspect.height), base};
}

// If the result is to be read back unambiguously, special must contain the backslash itself, as it
// does in both passes of filter_path.
std::string escape(const std::string& text, std::string_view special) {
  std::string out;
  for (const char c : text) {
    if (special.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// Takes up to the first eight words of the excerpt and makes the first letter a capital. With no
// excerpt the rank serves instead, as in "Moment 3".
std::string title_of(const Moment& moment) {
  std::string title;
  std::size_t words = 0;
  for (std::size_t at = 0; at < moment.excerpt.size() && words < 8;) {
    // After the last word find returns npos, which the minimum turns into the text's length; at
    // then lies past the end and the loop stops.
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

// Only what the brand sets over the style; the style itself is named by the track.
json::Value look_overrides(const Brand& brand) {
  // An empty colour is written as null, the same as one that was not given.
  const auto colour = [](const std::optional<std::string>& c) {
    return c && !c->empty() ? json::Value(*c) : json::Value(nullptr);
  };
  // Null leaves a member to the style. A scale of exactly 1.0 is therefore null too, and any other
  // is held to the range the command line accepts.
  json::Value look = {
      {"text_color", colour(brand.text)},
      {"highlight_color", colour(brand.highlight)},
      {"outline_color", colour(brand.outline)},
      {"uppercase", brand.uppercase ? json::Value(true) : json::Value(nullptr)},
      {"scale", brand.scale != 1.0 ? json::Value(std::clamp(brand.scale, 0.7, 1.4)) : json::Value(nullptr)}};
  // The brand has no say in these, but they are still written, as null, so that the look has the
  // same members in each document.
  for (const char* unset :
       {"highlight_box", "upcoming_color", "shadow_color", "background_color", "animation", "words_per_caption",
        "typeface", "tracking", "outline_width", "font_weight", "shadow_offset", "highlight_scale"})
    look[unset] = nullptr;
  return look;
}

// moment and aspect are references to the elements of the selection and the options. render_all
// also compares the moment's address to tell which clips belong together, so a plan must not be
// given a copy of its moment.
struct ClipPlan {
  const Moment& moment;
  const AspectRatio& aspect;
  FrameSize size;
  FramePlan frame;
  std::vector<Phrase> phrases;
  CaptionStyle style;
  std::string stem;
};

// Keeps five decimals. The error is at most 0.000005 of a side, about 0.02 pixels across a picture
// 3840 wide.
double rounded(double value) { return std::round(value * 100000) / 100000; }

json::Value box_value(double x, double y, double width, double height) {
  return {{"x", rounded(x)}, {"y", rounded(y)}, {"width", rounded(width)}, {"height", rounded(height)}};
}

// The crop's places through the clip, in fractions of the recording, at
// recording times counted from the span's start.
json::Value keyframes_value(const CropPath& crop, FrameSize source, std::uint64_t span_start) {
  const double sw = source.width;
  const double sh = source.height;
  // With a span starting at 60000, a key at 62500 gets time 2500. A key from before the span gets
  // 0, as the unsigned difference would wrap to a huge time.
  json::Value keys = json::Value::array();
  for (const auto& key : crop.keys)
    keys.push_back({{"time", static_cast<double>(key.source_ms > span_start ? key.source_ms - span_start : 0)},
                    {"crop", box_value(key.x / sw, key.y / sh, crop.width / sw, crop.height / sh)},
                    {"punch", 1.0}});
  return keys;
}

// Builds the complete document for one clip except its render_digest, which the caller adds
// afterwards because it is computed from the rest.
json::Value spec_document(const RenderInputs& in, const ClipPlan& plan, const std::string& title,
                          std::uint64_t cover_ms) {
  const auto& m = plan.moment;
  // At least 1 on each side, since positions are divided by the size of the source.
  const FrameSize source{static_cast<int>(std::max<std::uint32_t>(1, in.facts.width)),
                         static_cast<int>(std::max<std::uint32_t>(1, in.facts.height))};
  json::Value segments = json::Value::array();
  json::Value removals = json::Value::array();
  std::uint64_t out_at = 0;
  std::uint64_t previous_end = m.span.start;
  // Two clocks run along: out_at in the clip and previous_end in the recording. A span of 1000 to
  // 9000 keeping 1000 to 4000 and 6000 to 9000 gives outputs 0 to 3000 and 3000 to 6000, and one
  // removal from 4000 to 6000. The pieces must be in recording order for this to hold; pieces that
  // touch give no removal.
  for (const auto& piece : m.keep) {
    if (piece.start > previous_end)
      removals.push_back({{"range", span_value(previous_end, piece.start)},
                          {"reason", in.options.spans.empty() ? "pace" : "between_spans"}});
    segments.push_back(
        {{"source", span_value(piece.start, piece.end)},
         {"output", span_value(out_at, out_at + piece.length())},
         {"media", nullptr},
         {"audio", {{"kind", "linked"}}},
         {"framing", automatic_framing(plan.frame, source, piece.start)},
         {"transition", nullptr},
         {"speed", 1.0},
         {"colour", {{"exposure", 0.0}, {"contrast", 1.0}, {"saturation", 1.0}, {"warmth", 0.0}, {"look", nullptr}}}});
    out_at += piece.length();
    previous_end = piece.end;
  }
  // The layout written as asked is the one from the command line, or the planned one when none was
  // given.
  const auto [reframe, shots] =
      planned_frame(plan.frame, source, plan.size, plan.aspect, m.span, in.options.layout.value_or(plan.frame.layout));
  json::Value phrases = json::Value::array();
  for (const auto& phrase : plan.phrases) {
    // Each word carries two ranges: where it falls in the clip and where it was spoken in the
    // recording.
    json::Value words = json::Value::array();
    for (const auto& w : phrase.words)
      words.push_back({{"range", span_value(w.start, w.end)},
                       {"source", span_value(w.source_start, w.source_end)},
                       {"text", w.text},
                       {"color", nullptr},
                       {"hidden", false}});
    phrases.push_back({{"range", span_value(phrase.start, phrase.end)}, {"words", words}});
  }
  const auto& s = plan.style;
  // After the loop above out_at is the clip's whole playing time, so the logo stays from the first
  // frame to the last.
  json::Value overlays = json::Value::array();
  if (in.options.logo)
    overlays.push_back(
        {{"kind", {{"kind", "image"}, {"path", in.options.logo->path.string()}}},
         {"placement", {{"kind", "corner"}, {"corner", in.options.logo->corner}, {"scale", in.options.logo->scale}}},
         {"range", span_value(0, out_at)},
         {"opacity", in.options.logo->opacity}});
  json::Value music = nullptr;
  if (in.options.music)
    music = {{"path", in.options.music->path.string()},
             {"gain_db", in.options.music->gain_db},
             {"ducking", {{"enabled", in.options.music->ducking}}},
             {"fade_in_ms", 0.0},
             {"fade_out_ms", 0.0}};
  const json::Value channel = {{"gain_db", 0.0}, {"muted", false}};
  // The card shows the clip's title; null means there is no card.
  json::Value hook = nullptr;
  if (in.options.hook_seconds) hook = {{"text", title}, {"seconds", *in.options.hook_seconds}};
  // The edit time is read from the clock, so two runs give different documents for the same clip;
  // render_digest leaves that member out. Captions are enabled only when there is a transcript,
  // whatever the option says.
  return {
      {"version", 7},
      {"clip", {{"rank", m.rank}, {"aspect_ratio", plan.aspect.text}}},
      {"hook", hook},
      {"revision", 0},
      {"edited_at_ms", core::now_ms()},
      {"metadata", {{"title", title}, {"description", m.excerpt}, {"hashtags", json::Value::array()}}},
      {"source",
       {{"span", span_value(m.span.start, m.span.end)},
        {"recording", in.options.source.string()},
        {"media", json::Value::array()},
        {"edit", {{"segments", segments}, {"removals", removals}}}}},
      {"frame",
       {{"width", plan.size.width},
        {"height", plan.size.height},
        {"reframe", reframe},
        {"shots", shots},
        {"manual", nullptr},
        {"marker", {{"paths", json::Value::array()}}},
        {"filler", nullptr}}},
      {"overlays", overlays},
      {"audio",
       {{"speech_gain_db", 0.0},
        {"music", music},
        {"layers", json::Value::array()},
        {"mix", {{"speech", channel}, {"voiceover", channel}, {"music", channel}, {"effects", channel}}},
        {"cleanup", {{"denoise", false}, {"enhance", false}, {"compress", false}, {"normalize", false}}}}},
      {"captions",
       {{"enabled", in.options.captions && in.transcript != nullptr},
        {"track", {{"phrases", phrases}, {"style", {{"name", s.name}, {"placement", nullptr}}}}},
        {"word_edits", json::Value::array()},
        {"boundaries", json::Value::array()},
        {"highlights", json::Value::array()},
        {"look", look_overrides(in.options.brand)}}},
      {"follow", nullptr},
      {"cover", {{"at_ms", static_cast<double>(cover_ms)}}},
      {"markers", json::Value::array()},
      {"broll_slots", json::Value::array()},
  };
}

// A clip to render, with the files it leaves.
struct ClipWork {
  ClipPlan plan;
  std::string title;
  std::filesystem::path video;
  std::filesystem::path cover;
  std::filesystem::path spec;
  std::filesystem::path done_mark;
  std::string key;  // what the clip was made from; written to `done_mark` once all is there
  // The length of the clip itself: a span of 8000 ms with 2000 ms removed plays for 6000.
  std::uint64_t playing_ms() const { return plan.moment.span.length() - plan.moment.removed_ms(); }
};

// `recogniser` names what heard the words, empty when nothing was transcribed.
records::PipelineClip clip_record(const ClipWork& work, const std::filesystem::path& srt,
                                  const std::string& recogniser) {
  // This is filled before the clip is rendered, so the paths name where the files will be, and a
  // reused clip gets its record the same way.
  const auto& moment = work.plan.moment;
  records::PipelineClip clip;
  clip.rank = moment.rank;
  clip.start_ms = moment.span.start;
  clip.end_ms = moment.span.end;
  clip.removed_ms = moment.removed_ms();
  clip.score = moment.score;
  clip.excerpt = moment.excerpt;
  clip.layout = work.plan.frame.layout;
  if (!work.plan.frame.fallback.is_null()) clip.layout_fallback = work.plan.frame.fallback;
  clip.aspect_ratio = work.plan.aspect.text;
  clip.path = work.video;
  clip.subtitle_path = srt;
  clip.cover_path = work.cover;
  json::Value contributions = json::Value::array();
  for (const auto& c : moment.contributions) contributions.push_back({{"signal", c.signal}, {"score", c.score}});
  // Must be set before the recogniser is added below, which writes into the object held by the
  // optional.
  clip.explanation = json::Value{{"contributions", contributions}, {"warnings", moment.warnings}};
  if (!recogniser.empty()) (*clip.explanation)["recogniser"] = recogniser;
  clip.spec_path = work.spec;
  clip.title = work.title;
  clip.description = moment.excerpt;
  return clip;
}

// The clips of one moment, one per shape: they play the same pieces of the
// recording, so one run reads and decodes them once for all shapes.
void render_moment(const RenderInputs& in, const std::vector<const ClipWork*>& works, unsigned threads, bool beside,
                   const std::function<void(double)>& on_fraction) {
  std::vector<json::Value> specs;
  std::vector<runtime::PartialFile> videos, covers;
  std::vector<RenderSettings> settings(works.size());
  specs.reserve(works.size());  // the jobs below hold references into it
  for (std::size_t i = 0; i < works.size(); ++i) {
    const auto& work = *works[i];
    const auto& plan = work.plan;
    const std::uint64_t playing = work.playing_ms();
    // The cover comes from the middle of the first phrase, so a phrase from 400 to 1600 gives
    // 1000. Without phrases it comes from a third of the way in, 10000 for a clip of 30000.
    const std::uint64_t cover_ms =
        plan.phrases.empty() ? playing / 3 : (plan.phrases.front().start + plan.phrases.front().end) / 2;
    // The document first: the clip is drawn from it, as every later render of it will be.
    json::Value spec = spec_document(in, plan, work.title, cover_ms);
    // Computed before the member exists; render_digest drops that member anyway, so a later check
    // of the stored document gives the same value.
    spec["render_digest"] = render_digest(spec);
    write_work_file(work.spec, json::write_value(spec, json::Style::pretty));
    specs.push_back(std::move(spec));
    // Video and cover are made under partial names, so an unfinished file is not found under the
    // final one.
    videos.emplace_back(runtime::partial_name(work.video));
    covers.emplace_back(runtime::partial_name(work.cover));
    settings[i].threads = threads;
    settings[i].beside = beside;
    settings[i].encoding = runtime::clip_encoding(in.options.preview);
    settings[i].cover = covers.back().path();
    // Keeps the grab at least 100 ms before the end, where there is still a frame to take: for a
    // clip of 1200 a wish of 1150 becomes 1100. A clip of 100 ms or less uses its start.
    settings[i].cover_at_ms = std::min(cover_ms, playing > 100 ? playing - 100 : 0);
  }
  std::vector<RenderJob> jobs;
  // From here on specs and settings must not change size, as the jobs are tied to their elements.
  for (std::size_t i = 0; i < works.size(); ++i) jobs.push_back({specs[i], settings[i], videos[i].path()});
  render_specs(in.env, in.options.source, in.facts, jobs, on_fraction);
  // Reached only when all the moment's shapes are drawn. The mark comes last for each clip: a run
  // that stops earlier leaves none, and the next run makes the clip again.
  for (std::size_t i = 0; i < works.size(); ++i) {
    const auto& work = *works[i];
    videos[i].keep_as(work.video);
    covers[i].keep_as(work.cover);
    // For clip-01-9x16.mp4 this writes clip-01-9x16.rendered.json, recording which document the
    // video was drawn from, so a later edit of the document can be told from it.
    write_work_file(std::filesystem::path(work.video).replace_extension(".rendered.json"),
                    json::write_value(json::Value{{"spec_digest", specs[i]["render_digest"]}}, json::Style::pretty));
    write_work_file(work.done_mark, work.key);
  }
}

// One encoder makes poor use of many cores, so moments render side by side,
// the longest first; each may use every thread, so that the last one still
// has every core once the others are done. The longest ends the stage, so the
// others give it the CPU first.
void render_all(const RenderInputs& in, const std::vector<ClipWork>& pending, const Progress& progress) {
  // The rest needs at least one moment: order.front() must exist, and clamp is undefined when its
  // upper limit is below its lower one.
  if (pending.empty()) return;
  // The shapes of a moment are planned one after another.
  std::vector<std::vector<const ClipWork*>> moments;
  // A new group starts when the address of the moment changes, not its content. This relies on
  // pending keeping the order in which render_clips planned the clips; shuffled, one moment would
  // be split and decoded more than once.
  for (const auto& work : pending) {
    if (moments.empty() || &moments.back().front()->plan.moment != &work.plan.moment) moments.emplace_back();
    moments.back().push_back(&work);
  }
  // Counts each shape, so a moment of 30000 ms in two shapes weighs 60000, both in the order of
  // work and in the progress.
  const auto playing_ms = [&](std::size_t m) {
    std::uint64_t sum = 0;
    for (const auto* work : moments[m]) sum += work->playing_ms();
    return sum;
  };
  const unsigned threads = std::max(1u, in.options.threads);
  // The division rounds up: 10 threads give (10 + 3) / 4, which is 3 moments at once. That is then
  // limited by the number of moments and by how many decodes of this source may run together.
  const auto side_by_side =
      std::clamp<unsigned>((threads + threads_per_render - 1) / threads_per_render, 1,
                           std::min(static_cast<unsigned>(moments.size()), runtime::decodes_side_by_side(in.facts)));
  double total_ms = 0;
  for (std::size_t m = 0; m < moments.size(); ++m) total_ms += static_cast<double>(playing_ms(m));
  // One slot per moment, written by the workers, so it is touched only under the mutex once they
  // have started.
  std::vector<double> fractions(moments.size(), 0.0);
  std::mutex mutex;
  const auto order = largest_first(moments.size(), playing_ms);
  share_out(order, side_by_side, [&](std::size_t m) {
    render_moment(in, moments[m], threads, side_by_side > 1 && m != order.front(), [&](double f) {
      // Held through the call to progress as well, so that reports from different workers do not
      // overlap.
      std::lock_guard lock(mutex);
      fractions[m] = f;
      double done = 0;
      // Weighted by playing time: with moments of 60000 and 30000, half of the first and all of
      // the second make 60000 of 90000, or 0.67.
      for (std::size_t k = 0; k < moments.size(); ++k) done += fractions[k] * static_cast<double>(playing_ms(k));
      if (progress) progress(done / total_ms);
    });
  });
}

}  // namespace

// Moves words from recording time to clip time; offset is the playing time of the pieces already
// passed. Keeping 1000 to 4000 and 6000 to 9000, a word at 6500 to 6900 lands at 3500 to 3900.
std::vector<ClipWord> clip_words(const Transcript* transcript, const std::vector<Span>& keep) {
  std::vector<ClipWord> out;
  std::uint64_t offset = 0;
  for (const auto& piece : keep) {
    for (const auto& word : words_in(transcript, {piece})) {
      // A word reaching over the edge of a piece is cut there; for the piece 1000 to 4000, one at
      // 3900 to 4200 becomes 2900 to 3000. Without this a start before the piece would wrap the
      // unsigned difference. The source times are kept uncut.
      const auto start = std::clamp(word.start, piece.start, piece.end);
      const auto end = std::clamp(word.end, piece.start, piece.end);
      out.push_back(
          {word.text, offset + (start - piece.start), offset + (end - piece.start), word.start, word.end, {}});
    }
    offset += piece.length();
  }
  return out;
}

void grab_cover(const runtime::Environment& env, const std::filesystem::path& video, std::uint64_t at_ms,
                const std::filesystem::path& cover) {
  auto argv = runtime::ffmpeg_command(env);
  // The seek stands before the input, so ffmpeg jumps near the time instead of decoding all that
  // comes before it. Naming the format means the cover's file name need not end in a picture
  // extension.
  argv.insert(argv.end(), {"-ss", runtime::seconds_text(at_ms), "-i", runtime::media_url(video), "-frames:v", "1",
                           "-q:v", "3", "-f", "mjpeg", runtime::media_url(cover)});
  runtime::run_ffmpeg(argv, "take the cover of " + video.filename().string());
}

namespace {

// Whole numbers written as integers: the pipeline writes 15.0 where an edit
// writes 15, and a document edited back to what was rendered must digest the same.
void whole_numbers_as_integers(json::Value& value) {
  // Goes down through objects and arrays and changes the numbers in place, so it must be given a
  // copy, as render_digest does.
  if (value.is_structured()) {
    for (auto& item : value) whole_numbers_as_integers(item);
  } else if (value.is_number_float()) {
    const double number = value.get<double>();
    // Below 9e15 a double holds each whole number exactly and the value fits 64 bits, so nothing
    // is lost: 15.0 becomes 15, while 0.5 stays. Infinity fails the size test and NaN the
    // comparison.
    if (std::trunc(number) == number && std::abs(number) < 9e15) value = static_cast<std::int64_t>(number);
  }
}

}  // namespace

// Identifies what is drawn: documents that differ only in the members dropped here, such as the
// title in the metadata or the cover time, get the same digest. The digest's own member is dropped
// as well, so storing it in the document does not change it. Anything new that leaves the picture
// and sound alone belongs in this list.
std::string render_digest(const json::Value& spec) {
  json::Value drawn = spec;
  for (const char* member : {"metadata", "markers", "cover", "revision", "edited_at_ms", "render_digest"})
    drawn.erase(member);
  // The pipeline writes follow as null, which has no members to erase, hence the test for an
  // object.
  if (auto follow = drawn.find("follow"); follow != drawn.end() && follow->is_object()) follow->erase("review");
  whole_numbers_as_integers(drawn);
  return digest(json::write_value(drawn));
}

// Describes the plan twice: as the reframe in force, and as one shot over the whole span with the
// boxes it was made from. The plan needs at least one pane and each pane at least one key, as the
// first of each is read without a test.
PlannedFrame planned_frame(const FramePlan& plan, FrameSize source, FrameSize output, const AspectRatio& aspect,
                           const Span& span, const std::string& asked) {
  const double sw = source.width;
  const double sh = source.height;
  const double ow = output.width;
  const double oh = output.height;
  json::Value boxes = json::Value::array();
  json::Value panes = json::Value::array();
  for (const auto& pane : plan.panes) {
    const auto& c = pane.crop;
    const auto& first = c.keys.front();
    // The box is given by its centre. For a source of 1920 by 1080 and a crop of 608 by 1080 at x
    // 656, x is (656 + 304) / 1920, or 0.5, y is 0.5, the zoom is 1 and the shape 0.56296.
    boxes.push_back({{"x", rounded((first.x + c.width / 2.0) / sw)},
                     {"y", rounded((first.y + c.height / 2.0) / sh)},
                     {"zoom", rounded(sh / c.height)},
                     {"shape", rounded(static_cast<double>(c.width) / c.height)}});
    // A single pane fills the frame and is fully described by the reframe's own keyframes, so
    // panes stays empty for it.
    if (plan.panes.size() > 1)
      panes.push_back(
          {{"cell", box_value(pane.cell.x / ow, pane.cell.y / oh, pane.cell.width / ow, pane.cell.height / oh)},
           {"keyframes", keyframes_value(c, source, span.start)}});
  }
  json::Value reframe = {{"keyframes", keyframes_value(plan.panes.front().crop, source, span.start)},
                         {"layout", plan.layout},
                         {"panes", panes},
                         {"frame_strip", rounded(plan.frame_strip)},
                         {"fitted", plan.fitted},
                         {"aspect_ratio", {{"width", aspect.width}, {"height", aspect.height}}},
                         {"safe_zones", {{"top", 0.08}, {"bottom", 0.18}, {"left", 0.05}, {"right", 0.12}}},
                         {"subject_coverage", std::round(plan.coverage * 100) / 100},
                         {"fallback", plan.fallback}};
  // The shot holds a copy of reframe, so this has to come before reframe is moved into the result.
  json::Value shots = json::Value::array(
      {{{"source", span_value(span.start, span.end)}, {"asked", asked}, {"boxes", boxes}, {"reframe", reframe}}});
  return {std::move(reframe), std::move(shots)};
}

// Gives where the crop stands when a piece begins. With keys at 0, 5000 and 9000, a piece starting
// at 6000 takes the one at 5000, found by searching from the back.
json::Value automatic_framing(const FramePlan& plan, FrameSize source, std::uint64_t source_ms) {
  const CropPath& main = plan.panes.front().crop;
  // Keys run in recording order: the last one at or before the start is where the crop stands.
  const auto key =
      std::find_if(main.keys.rbegin(), main.keys.rend(), [&](const CropKey& k) { return k.source_ms <= source_ms; });
  // A start before the first key has nothing earlier to go by and takes that first key.
  const CropKey& at = key == main.keys.rend() ? main.keys.front() : *key;
  return {{"kind", "auto"},
          {"x", rounded((at.x + main.width / 2.0) / source.width)},
          {"y", rounded((at.y + main.height / 2.0) / source.height)},
          {"layout", plan.layout},
          {"boxes", json::Value::array()}};
}

// The order of the two passes matters, as the outer one must also escape the backslashes the inner
// one added. The colon in a:b first gets one backslash and ends up with two; a backslash in the
// path ends up as four.
std::string filter_path(const std::filesystem::path& path) {
  // Once for the filter's option value, once for the graph around it.
  return escape(escape(path.string(), "\\':"), "\\'[],;");
}

// Returns a record for each clip, rendered now or reused, ordered by moment and then by aspect
// ratio.
std::vector<records::PipelineClip> render_clips(const RenderInputs& in, const Selection& selection,
                                                const Progress& progress) {
  const auto clips_dir = in.options.output / "clips";
  std::error_code error;
  std::filesystem::create_directories(clips_dir, error);
  if (error) runtime::fail("The folder " + clips_dir.string() + " could not be made: " + error.message() + ".");
  // The lookup is not tested because parse_options has already refused an unknown style name.
  const CaptionStyle style = apply_brand(*find_caption_style(in.options.caption_style), in.options.brand);
  const FramingInputs framing{in.options,
                              in.visual,
                              in.media,
                              {static_cast<int>(std::max<std::uint32_t>(2, in.facts.width)),
                               static_cast<int>(std::max<std::uint32_t>(2, in.facts.height))}};
  // Planned one by one; rendered several at once.
  std::vector<records::PipelineClip> clips;
  std::vector<ClipWork> pending;
  for (const auto& moment : selection.moments) {
    // Made once per moment, as the words and their times are the same for all its shapes.
    const auto words = clip_words(in.transcript, moment.keep);
    const std::string title = title_of(moment);
    for (const auto& aspect : in.options.aspects) {
      char stem[64];
      // Rank 1 in 9:16 gives clip-01-9x16. All the clip's files share this stem, and even the
      // largest numbers fit the buffer.
      std::snprintf(stem, sizeof stem, "clip-%02llu-%dx%d", static_cast<unsigned long long>(moment.rank), aspect.width,
                    aspect.height);
      const FrameSize size = output_size(aspect, in.options.preview);
      // Planned for reused clips too, since their records need the layout. The key joins the run's
      // key with the stem, so a change in either makes an old mark useless.
      ClipWork work{{moment, aspect, size, plan_frame(framing, moment, size),
                     group_phrases(words, style.words_per_caption), style, stem},
                    title,
                    clips_dir / (std::string(stem) + ".mp4"),
                    clips_dir / (std::string(stem) + ".jpg"),
                    clips_dir / (std::string(stem) + ".spec.json"),
                    clips_dir / (std::string(stem) + ".done"),
                    digest(in.key + "\n" + stem)};
      const auto srt = clips_dir / (std::string(stem) + ".srt");
      const auto mark = core::read_file(work.done_mark);
      // A failed test of a file counts as the file being missing, which only leads to rendering
      // the clip again.
      const bool reusable = mark && *mark == work.key && std::filesystem::exists(work.video, error) &&
                            std::filesystem::exists(work.cover, error) && std::filesystem::exists(work.spec, error);
      if (!reusable) {
        // The old mark goes before any file is replaced; otherwise a run stopped midway could
        // leave a matching mark beside files that do not belong together.
        std::filesystem::remove(work.done_mark, error);
        write_work_file(srt, srt_document(work.plan.phrases));
      }
      // Must come before the push below, which moves the paths and texts out of work.
      clips.push_back(clip_record(work, srt, in.transcript ? in.transcript->recogniser : std::string()));
      if (!reusable) pending.push_back(std::move(work));
    }
  }
  render_all(in, pending, progress);
  // When every clip was reused render_all returns without a report, so the end is announced here.
  if (progress) progress(1.0);
  return clips;
}

void render_rough_preview(const runtime::Environment& env, const runtime::MediaFacts& facts,
                          const std::filesystem::path& source, const Span& span, const std::filesystem::path& out) {
  // Half the height, counted from at most 720 and rounded down to an even number: 1080 gives 360
  // and 486 gives 242. The width of -2 lets ffmpeg keep the proportions with an even width.
  const int height = std::max(2, static_cast<int>(std::min<std::uint32_t>(facts.height, 720)) / 4 * 2);
  auto argv = runtime::ffmpeg_command(env);
  // Start and length both stand before the input, so only that part of the recording is read.
  argv.insert(argv.end(), {"-ss", runtime::seconds_text(span.start), "-t", runtime::seconds_text(span.length()), "-i",
                           runtime::media_url(source), "-vf", "scale=-2:" + std::to_string(height) + ",setsar=1"});
  const auto encoding = runtime::mp4_encoding("ultrafast", 30, "96k");
  argv.insert(argv.end(), encoding.begin(), encoding.end());
  argv.push_back(runtime::media_url(out));
  runtime::run_ffmpeg(argv, "cut a first look at the recording");
}

}  // namespace quesk::pipeline
