// `pipeline`: the eight stages in order, each reused when it finished before.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "commands/commands.h"
#include "core/files.h"
#include "core/json_record.h"
#include "pipeline/analysis.h"
#include "pipeline/normalize.h"
#include "pipeline/options.h"
#include "pipeline/render.h"
#include "pipeline/select.h"
#include "pipeline/speech.h"
#include "pipeline/stages.h"
#include "runtime/failure.h"
#include "runtime/folder_lock.h"
#include "runtime/limits.h"
#include "runtime/process_guards.h"
#include "runtime/report.h"
#include "runtime/stall_watch.h"
#include "runtime/validation.h"

namespace quesk::commands {

using namespace pipeline;
using records::JobState;
using runtime::Report;

namespace {

// Turns one recording into rendered clips by running eight stages in a fixed order inside a work
// folder. Most stages write their result to a JSON file there, and pipeline() loads that file
// afterwards whether the stage has just run or was reused, so later stages work from the same
// stored data either way. The text given to each stage names the options its result depends on. A
// long source can first get a rough preview, made outside the stage runner. The work folder guard
// must be told the run finished, or a folder made by this run is deleted.
constexpr std::uint64_t quick_look_after_ms = 180000;  // sources longer than this get a first look
constexpr std::uint64_t quick_look_length_ms = 20000;

template <class T>
void save(const std::filesystem::path& path, const T& value) {
  // The value becomes text before the file is touched, so a value that cannot be written as JSON
  // leaves an earlier file as it was.
  auto text = json::write_pretty(value);
  if (!text) runtime::fail("The engine could not write " + path.string() + ": " + text.error() + ".");
  write_work_file(path, *text);
}

template <class T>
T load(const std::filesystem::path& path) {
  // An unreadable file and one that does not parse as T end in different messages, but both tell
  // the user to run again, as these files are the engine's own output.
  auto bytes = core::read_file(path);
  if (!bytes)
    runtime::fail("The engine could not read its own " + path.filename().string() + "; run again to make it anew.");
  auto value = json::read_from_bytes<T>(*bytes);
  if (!value)
    runtime::fail("The engine's " + path.filename().string() + " is damaged (" + value.error() +
                  "); run again to make it anew.");
  return std::move(*value);
}

// Changes to the file's content or place make it another source.
std::string source_identity(const std::filesystem::path& source) {
  // The identity is path, size and modification time joined by line breaks; the bytes are not
  // read. A file that is merely saved again, or moved, therefore counts as a new source even when
  // its content is the same.
  std::error_code error;
  const auto size = std::filesystem::file_size(source, error);
  if (error) runtime::fail("The video " + source.string() + " could not be found.");
  const auto changed = std::filesystem::last_write_time(source, error).time_since_epoch().count();
  return source.string() + "\n" + std::to_string(size) + "\n" + std::to_string(changed);
}

Progress progress_of(JobState stage) {
  // The stage is captured by value because the returned callback outlives this call.
  return [stage](double fraction) { Report::stage_progress(stage, fraction); };
}

std::string spans_text(const std::vector<Span>& spans) {
  std::string out;
  for (const auto& s : spans) out += std::to_string(s.start) + "-" + std::to_string(s.end) + ",";
  return out;
}

// The "=" keeps a value apart from its absence: a value of "-" gives "=-", a missing one gives
// "-", and an empty one gives "=".
std::string optional_text(const std::optional<std::string>& value) { return value ? "=" + *value : "-"; }

// Files named by the options count by content: a changed logo renders again.
std::string file_stamp(const std::filesystem::path& path) {
  return path.empty() ? std::string("-") : source_identity(path);
}

// A stage of the quick look: reported and watched as the full cut's are, never reused.
void quick_look_stage(JobState stage, const std::function<void()>& work) {
  Report::stage("stage started", stage);
  {
    // The inner block ends the watch before the finish is reported. An exception from work() also
    // ends the watch, but then no finish is reported.
    const runtime::WatchedStage watched(stage);
    work();
  }
  Report::stage("stage finished", stage);
}

// The loudest stretch of the recording, cut roughly for a first look.
void quick_look(const Options& o, const runtime::Environment& env, const runtime::MediaFacts& facts,
                const std::filesystem::path& out) {
  std::uint64_t start = 0;
  quick_look_stage(JobState::analyzing_audio, [&] {
    const auto audio = analyse_audio(runtime::decode_pcm(env, o.source, 8000, facts.speech_track));
    const auto& levels = audio.envelope.levels_db;
    // The number of envelope levels that cover the preview: with a window of 100 ms, 20000 / 100 =
    // 200 levels.
    const std::size_t width = quick_look_length_ms / audio.envelope.window;
    std::size_t best = 0;
    // Sums of decibel levels are usually negative, so the starting best lies far below them;
    // starting from 0 would let no quiet stretch win.
    double best_sum = -1e18;
    double sum = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      sum += levels[i];
      // A running sum over the last width levels: the new level is added and the one that left the
      // stretch is taken off. With width 3 and levels -30, -10, -20, -5 the sum is -60 at i = 2
      // and -35 at i = 3, so best becomes 3 + 1 - 3 = 1. Only full stretches compete, and on a tie
      // the earlier one stays.
      if (i >= width) sum -= levels[i - width];
      if (i + 1 >= width && sum > best_sum) {
        best_sum = sum;
        best = i + 1 - width;
      }
    }
    // Turns the index of a level back into milliseconds. If there are fewer levels than one full
    // stretch, best is still 0 and the preview starts at the beginning.
    start = best * audio.envelope.window;
  });
  quick_look_stage(JobState::rendering, [&] {
    render_rough_preview(env, facts, o.source,
                         {start, std::min(facts.duration_ms.value_or(0), start + quick_look_length_ms)}, out);
  });
  Report::info("pipeline", "preview ready", {{"path", out.string()}, {"rank", 1}});
}

// A work folder this run made is removed again when the run fails, so that no
// half-made one is left behind; one that was there before keeps its earlier work.
class WorkFolder {
 public:
  explicit WorkFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::error_code error;
    // This has to be asked before the folder is created; afterwards it would exist in either case
    // and a failed run could not tell its own folder from an earlier one.
    made_here_ = !std::filesystem::exists(folder_, error);
    std::filesystem::create_directories(folder_, error);
    if (error) runtime::fail("The work folder " + folder_.string() + " could not be made: " + error.message() + ".");
  }
  ~WorkFolder() {
    std::error_code error;
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor, which may be running while another exception unwinds.
    if (made_here_ && !finished_) std::filesystem::remove_all(folder_, error);
  }
  // A copy would have a destructor of its own and could remove the folder while the first guard
  // still stands for it.
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  void finished() { finished_ = true; }

 private:
  std::filesystem::path folder_;
  bool made_here_ = false;
  bool finished_ = false;
};

// A run that judges what was said has nothing to cut without speech; the
// presets that score the picture still find moments in it.
void require_speech(const Options& o, const runtime::MediaFacts& facts, bool heard) {
  // Speech is demanded only when transcription is on and the preset does not score the picture.
  // pipeline() asks twice: first with the loudness of the sound, later with the words of the
  // transcript.
  if (heard || !o.transcription || o.scores_the_picture()) return;
  const std::string where = facts.audio_tracks > 1 ? "on any of the " + std::to_string(facts.audio_tracks) +
                                                         " sound tracks of this recording"
                                                   : "in this recording";
  runtime::fail("No speech was heard " + where +
                ", so there are no words to cut clips from. Check that the microphone was recording, or choose a "
                "preset that scores the picture (Gaming, Music, Sports, Film & Animation or Pets & Animals).");
}

bool has_words(const Transcript& transcript) {
  // A transcript whose segments all lack words counts as having none, just like one without
  // segments.
  return std::any_of(transcript.segments.begin(), transcript.segments.end(),
                     [](const Segment& s) { return !s.words.empty(); });
}

}  // namespace

int pipeline(std::span<const std::string> args) {
  const Options o = parse_options(args);
  runtime::install_process_guards(o.exit_with_parent);
  set_up_recogniser_library();
  set_up_picture_library();
  runtime::start_stall_watch();
  const auto env = runtime::Environment::from_process();
  // Planned before the work folder is made, so a failure here leaves no folder behind. Without
  // transcription the plan stays empty and is not consulted.
  const auto speech = o.transcription ? plan_speech(env, o) : SpeechPlan{};
  const auto work = o.output;
  // A refused source leaves the work folder as it was, or not made at all.
  const auto probed_answer = runtime::ffprobe_answer(env, o.source);
  const std::string identity = source_identity(o.source);
  if (const auto refusals = runtime::recording_refusals(runtime::media_facts_from(probed_answer, 0)); !refusals.empty())
    runtime::fail(refusals.front().sentence);
  // The guard comes before everything that writes into the folder, so an exception from any later
  // step passes through its destructor.
  WorkFolder work_folder(work);
  runtime::hold_output_folder(work);
  std::error_code error;
  const auto source_file = work / "source.json";
  const auto speech_file = work / "speech.wav";
  const auto audio_file = work / "audio.json";
  const auto media_file = work / "media.json";
  const auto transcript_file = work / "transcript.json";
  const auto visual_file = work / "visual.json";
  const auto selection_file = work / "selection.json";
  const auto clips_file = work / "clips.json";
  // Kept for the edits that frame a clip again after the run.
  save(work / "framing.json", FramingChoices{o.preset, o.pin_first_speaker, o.allowed_layouts});

  // The name carries a digest of the source's identity, so a changed source gets a preview of its
  // own, while a preview already there for the same source is kept and not made again.
  const auto look = work / "preview" / ("quick-look-" + digest(identity) + ".mp4");
  if (o.first_pass && !std::filesystem::exists(look, error)) {
    // No validating stage here: the application takes one for the start of the full pass.
    const auto probed = runtime::probe_media(env, o.source);
    // The comparison is strict: a recording of exactly 180000 ms gets no quick look, nor does one
    // of unknown length, which counts as 0.
    if (probed.duration_ms.value_or(0) > quick_look_after_ms && runtime::recording_refusals(probed).empty()) {
      Report::info("pipeline", "taking a quick look before cutting the rest");
      std::filesystem::create_directories(look.parent_path(), error);
      quick_look(o, env, probed, look);
    }
  }

  StageRunner runner(work, identity);
  Report::state_changed(JobState::validating);
  // The stage stores the answer obtained before the folder was made, so the source is not probed
  // again for it.
  runner.run(JobState::validating, "", {source_file},
             [&] { write_work_file(source_file, json::write_value(probed_answer, json::Style::pretty)); });
  const auto source_answer = load<json::Value>(source_file);
  const auto facts = runtime::media_facts_from(source_answer, 0);
  const std::uint64_t duration = facts.duration_ms.value_or(0);
  // Tracks are counted from 0 inside and from 1 in messages and records: speech_track 0 of two
  // tracks reads "sound track 1 of 2".
  if (facts.audio_tracks > 1)
    Report::info("pipeline",
                 "hearing sound track " + std::to_string(facts.speech_track + 1) + " of " +
                     std::to_string(facts.audio_tracks),
                 {{"sound_track", facts.speech_track + 1}, {"sound_tracks", facts.audio_tracks}});

  const NormalizedFiles normalized{speech_file, work / "motion-frames.mkv", work / "face-frames.mkv",
                                   work / "proxy.mp4"};
  // The empty text means that no option is named as shaping these files; the thread count is left
  // out on purpose of the comparison, so changing it does not by itself ask for new ones.
  runner.run(JobState::normalizing, "", normalized.all(),
             [&] { normalize(env, o.source, facts, o.threads, normalized, progress_of(JobState::normalizing)); });

  runner.run(JobState::analyzing_audio, "", {audio_file}, [&] {
    auto analysis = analyse_audio(runtime::read_wav(speech_file));
    analysis.sound_track = facts.speech_track + 1;
    // A recording without sound tracks is still recorded as having one.
    analysis.sound_tracks = std::max(1u, facts.audio_tracks);
    save(audio_file, analysis);
  });
  const auto audio = load<AudioAnalysis>(audio_file);
  // The early check on loudness spares a silent recording the video analysis and transcription
  // that follow. A level exactly at the threshold counts as heard.
  require_speech(o, facts, audio.speech_level_db >= runtime::silent_sound_db);

  runner.run(JobState::analyzing_video, "", {media_file}, [&] {
    save(media_file,
         analyse_video(env, normalized.motion, o.source, facts, o.threads, progress_of(JobState::analyzing_video)));
  });
  const auto media = load<MediaDescription>(media_file);

  if (o.transcription) Report::info("pipeline", "transcribing with " + speech.recogniser, {{"asked", o.model}});
  // Sound sampled below the recognisers' rate lacks the upper band they hear
  // consonants in: resampled, it is still heard with far fewer words right.
  if (o.transcription && facts.audio_sample_rate > 0 && facts.audio_sample_rate < speech_sample_rate)
    Report::warn("speech",
                 "the sound is narrow-band (up to " + std::to_string(facts.audio_sample_rate / 2) +
                     " Hz, as a telephone's); words may be wrong",
                 {{"sample_rate", facts.audio_sample_rate}});
  // The stage is run even with transcription off, but then under the text "off" and with no file
  // promised, since its work returns without writing one. With transcription on, the text is
  // derived from the speech plan.
  runner.run(JobState::transcribing, o.transcription ? speech_key(speech) : "off",
             o.transcription ? std::vector{transcript_file} : std::vector<std::filesystem::path>{}, [&] {
               if (!o.transcription) return;
               save(transcript_file, transcribe_speech(speech, runtime::read_wav(speech_file), audio,
                                                       progress_of(JobState::transcribing)));
             });
  std::optional<Transcript> transcript;
  if (o.transcription) transcript = load<Transcript>(transcript_file);
  // Sound can be loud enough for the first check and still hold no words, such as music or noise,
  // so the transcript is checked as well.
  if (transcript) require_speech(o, facts, has_words(*transcript));

  // The file is written even when tracking is off, holding a default Visual, so the load below
  // works in both cases. Tracking also uses the scene changes found by the video analysis, which
  // is why that stage comes first.
  runner.run(JobState::tracking_faces, o.subject_tracking ? "faces" : "off", {visual_file}, [&] {
    Visual visual;
    if (o.subject_tracking)
      visual = track_faces(env, normalized.faces, facts, media.scene_changes_ms, o.threads,
                           progress_of(JobState::tracking_faces));
    save(visual_file, visual);
  });
  const auto visual = load<Visual>(visual_file);

  std::string chapters_text;
  for (const auto& c : o.chapters) chapters_text += std::to_string(c.start_ms) + "-" + std::to_string(c.end_ms) + ",";
  // The text lists the options the choice of moments depends on. Spans and chapters are both
  // written as start-end pairs, and the word between them keeps a span from being taken for a
  // chapter. Options that affect only the look of the clips belong to the rendering text instead.
  runner.run(JobState::selecting_clips,
             o.preset + "\n" + o.pace + "\n" + std::to_string(o.count) + "\n" + o.length + "\n" + spans_text(o.spans) +
                 (o.combine_spans ? "\ncombined\n" : "\napart\n") + chapters_text,
             {selection_file}, [&] {
               // Evidence gets pointers to values that live until pipeline() returns; the
               // transcript is null when transcription is off.
               const Evidence evidence{duration, transcript ? &*transcript : nullptr, &audio, &media, &visual};
               save(selection_file, select_moments(o, evidence));
             });
  const auto selection = load<Selection>(selection_file);

  // Gathers the options that change how a clip looks or sounds, with a fixed word or "-" where one
  // is not set. An option newly used in rendering has to be added here too, or changing it would
  // leave this text as it was.
  std::string appearance;
  for (const auto& a : o.aspects) appearance += a.text + ",";
  for (const auto& l : o.allowed_layouts) appearance += l + ",";
  appearance += "\n" + o.layout.value_or("automatic") + (o.pin_first_speaker ? "\npinned" : "\nunpinned") + "\n" +
                o.caption_style + optional_text(o.brand.highlight) + optional_text(o.brand.text) +
                optional_text(o.brand.outline) + (o.brand.uppercase ? "\nupper" : "\nas-is") +
                json::format_float(o.brand.scale) + "\n" +
                (o.logo ? file_stamp(o.logo->path) + o.logo->corner + json::format_float(o.logo->scale) +
                              json::format_float(o.logo->opacity)
                        : "-") +
                "\n" +
                (o.music ? file_stamp(o.music->path) + json::format_float(o.music->gain_db) +
                               (o.music->ducking ? "ducked" : "level")
                         : "-") +
                "\n" + (o.hook_seconds ? json::format_float(*o.hook_seconds) : "-") +
                (o.captions ? "\ncaptions" : "\nno captions") + (o.preview ? "\npreview" : "\nfull");
  runner.run(JobState::rendering, appearance, {clips_file}, [&] {
    const RenderInputs inputs{o, env, facts, transcript ? &*transcript : nullptr, visual, media, runner.key()};
    save(clips_file, render_clips(inputs, selection, progress_of(JobState::rendering)));
  });
  const auto clips = load<std::vector<records::PipelineClip>>(clips_file);

  if (!selection.fewer_reason.empty())
    Report::info("pipeline", "fewer clips than asked for",
                 {{"asked", o.count}, {"made", selection.moments.size()}, {"reason", selection.fewer_reason}});
  std::optional<records::FewerClips> fewer;
  // The same reason that was reported above is also kept in the outcome; without a reason the
  // member stays unset.
  if (!selection.fewer_reason.empty()) fewer = records::FewerClips{o.count, selection.fewer_reason};
  save(work / "pipeline.json", records::PipelineOutcome{JobState::completed, duration, runner.times(), clips,
                                                        selection.scored_the_picture, o.transcription, fewer});
  // This comes after the outcome is saved: set earlier, a failure in that last write would leave a
  // folder without pipeline.json behind. Completion is reported only once the record is in place.
  work_folder.finished();
  Report::state_changed(JobState::completed);
  return 0;
}

}  // namespace quesk::commands
