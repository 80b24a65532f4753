/*
 * Runs ffprobe and ffmpeg as child processes and turns what they say into facts, progress
 * fractions and raw frames. Probing goes in two steps: ffprobe_answer collects the JSON and adds
 * measurements of its own under one extra member, then media_facts_from works the facts out of
 * that JSON without running anything, so a stored answer serves as well as a fresh one. Both steps
 * choose streams through streams_of, which keeps their track numbers in agreement. Tool runs go
 * through run_tool, which throws when the program is missing and leaves the exit code to its
 * caller.
 */
#include "runtime/media.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

#include "runtime/failure.h"
#include "runtime/limits.h"
#include "runtime/report.h"

namespace quesk::runtime {
namespace {

// A picture stream that runs shorter than this holds a frame or two, not a video.
constexpr double shortest_video_s = 0.5;

// "30000/1001" as a rate, "4:3" as a pixel's shape; nothing of anything else.
FrameRate parse_ratio(const json::Value& stream, const char* name, char separator = '/') {
  FrameRate rate;
  if (!stream.contains(name) || !stream[name].is_string()) return rate;
  const std::string text = stream[name].get<std::string>();
  const auto slash = text.find(separator);
  if (slash == std::string::npos) return rate;
  std::uint32_t n = 0;
  std::uint32_t d = 0;
  const auto* begin = text.data();
  // Both halves must begin with a whole number that fits 32 bits, or the default rate is returned;
  // from_chars reports a sign, an empty half or an overflow as an error.
  if (std::from_chars(begin, begin + slash, n).ec != std::errc{}) return rate;
  if (std::from_chars(begin + slash + 1, begin + text.size(), d).ec != std::errc{}) return rate;
  return {n, d};
}

// A missing member and one that is not text both give an empty string, so callers can compare
// without checking first.
std::string text_member(const json::Value& object, const char* name) {
  return object.contains(name) && object[name].is_string() ? object[name].get<std::string>() : std::string();
}

// ffprobe writes some numbers as JSON numbers and others as text, such as "12.5", so both are
// taken. Text like "N/A" makes stod throw and counts as absent.
std::optional<double> number_member(const json::Value& object, const char* name) {
  if (!object.contains(name)) return std::nullopt;
  const auto& v = object[name];
  if (v.is_number()) return v.get<double>();
  if (!v.is_string()) return std::nullopt;
  try {
    return std::stod(v.get<std::string>());
  } catch (...) {
    return std::nullopt;
  }
}

// Clockwise turn as 0, 90, 180 or 270. A "rotate" tag is read last and so wins over the side data.
int stream_rotation(const json::Value& stream) {
  double degrees = 0;
  if (stream.contains("side_data_list") && stream["side_data_list"].is_array()) {
    for (const auto& side : stream["side_data_list"])
      if (auto r = number_member(side, "rotation")) degrees = -*r;  // ffprobe counts anticlockwise
  }
  if (stream.contains("tags") && stream["tags"].is_object())
    if (auto r = number_member(stream["tags"], "rotate")) degrees = *r;
  int whole = static_cast<int>(std::lround(degrees)) % 360;
  if (whole < 0) whole += 360;
  // Goes to the nearest quarter turn: 270 gives 315 / 90 = 3, so 270; 350 gives 395 / 90 = 4,
  // which wraps to 0.
  return (whole + 45) / 90 % 4 * 90;
}

// ffprobe reads any bytes as text drawn in character cells rather than give up:
// such a "video" is no recording.
bool is_text_art(const std::string& codec) {
  return codec == "ansi" || codec == "bintext" || codec == "xbin" || codec == "idf";
}

// Formats of pictures: their one frame is the file.
bool is_still_format(const std::string& format_name) {
  // Single pictures arrive under names such as "png_pipe", hence the suffix. An animated GIF
  // counts as still here too.
  return format_name == "image2" || format_name.ends_with("_pipe") || format_name == "gif" || format_name == "webp";
}

// How long a stream itself runs, in seconds, where the container says.
// Matroska keeps it as a tag ("00:00:00.040000000"), while ffprobe gives such
// a stream the length of the whole file.
std::optional<double> stream_seconds(const json::Value& stream) {
  if (stream.contains("tags") && stream["tags"].is_object()) {
    const std::string text = text_member(stream["tags"], "DURATION");
    unsigned hours = 0, minutes = 0;
    double seconds = 0;
    // All three fields must be read, or the tag is passed over for the "duration" member. The tag
    // is tried first because that member may hold the whole file's length.
    if (std::sscanf(text.c_str(), "%u:%u:%lf", &hours, &minutes, &seconds) == 3)
      return hours * 3600.0 + minutes * 60.0 + seconds;
  }
  return number_member(stream, "duration");
}

// Cover art: a picture that comes with the sound, which is all the file is.
bool is_attached_picture(const json::Value& stream) {
  return stream.contains("disposition") && stream["disposition"].is_object() &&
         number_member(stream["disposition"], "attached_pic").value_or(0) != 0;
}

// One frame held under a recording's sound: a picture beside it, not a video to cut.
bool is_single_picture(const json::Value& stream) {
  if (number_member(stream, "nb_frames") == 1.0) return true;
  const auto seconds = stream_seconds(stream);
  // Matroska's 0.04 s for one frame falls under the 0.5 s limit. An unknown or zero length proves
  // nothing, so such a stream stays a video.
  return seconds && *seconds > 0 && *seconds < shortest_video_s;
}

}  // namespace

// Runs argv[0] with the rest as its arguments and hands its output to on_output. A tool that ran
// and failed is still returned, so callers must look at exit_code themselves; argv must not be
// empty.
core::FinishedRun run_tool(const std::vector<std::string>& argv, const core::OutputPieces& on_output, int niceness) {
  core::SpawnOptions options{argv.at(0), {argv.begin() + 1, argv.end()}, {}, false};
  options.niceness = niceness;
  auto run = core::run_to_end(options, on_output);
  if (!run) fail("The program " + in_quotes(argv[0]) + " could not be found; install ffmpeg or set the path to it.");
  return std::move(*run);
}

// Works backwards from the end, trimming blanks first: "a\n  b \n" gives "b". Output of nothing
// but blanks gives an empty string.
std::string last_error_line(const core::FinishedRun& run) {
  std::string_view text = run.error_output;
  while (!text.empty()) {
    const auto end = text.find_last_not_of(" \t\r\n");
    if (end == std::string_view::npos) break;
    text = text.substr(0, end + 1);
    const auto start = text.find_last_of('\n');
    const auto line = text.substr(start == std::string_view::npos ? 0 : start + 1);
    const auto first = line.find_first_not_of(" \t\r");
    if (first != std::string_view::npos) return std::string(line.substr(first));
    text = text.substr(0, start == std::string_view::npos ? 0 : start);
  }
  return {};
}

namespace {

// What ffmpeg's error output tells of a cause the user can act on, as a
// sentence's end; empty when it tells none. Its own lines name its filters and
// streams, which say nothing to the user.
std::string cause_in_words(std::string_view error_output) {
  static constexpr std::pair<std::string_view, std::string_view> known[] = {
      {"No space left on device", "the disk is full. Make room on it and try again."},
      {"Permission denied", "this user may not read or write one of its files. Check the folder's permissions."},
      {"No such file or directory", "a file it needs is gone. Put it back, or take it out of the clip."},
      {"Invalid data found when processing input", "a file it reads is damaged or is not a video or a picture."},
      {"Cannot allocate memory", "the computer ran out of memory. Close other programs and try again."},
  };
  // The whole output is searched, and the order of the table decides when several phrases occur in
  // it.
  for (const auto& [said, words] : known)
    if (error_output.find(said) != std::string_view::npos) return std::string(words);
  return {};
}

}  // namespace

// Does not return: it throws Failure. `what` completes the sentence "ffmpeg could not ...", so it
// starts with a verb, as in "read the frames of a.mp4".
void fail_after_ffmpeg(const core::FinishedRun& run, const std::string& what) {
  // Its own words are for whoever reads the engine's log at a terminal; the
  // application shows only the message.
  if (const auto said = last_error_line(run); !said.empty()) Report::info("media", "ffmpeg stopped", {{"said", said}});
  const auto cause = cause_in_words(run.error_output);
  fail("ffmpeg could not " + what + ": " +
       (cause.empty() ? "it stopped partway. Try again; if it stops again, a file it reads may be damaged." : cause));
}

// Rounded to whole milliseconds before it becomes text: 1.23456 is written as 1.235.
std::string seconds_text(double seconds) { return json::format_float(std::round(seconds * 1000.0) / 1000.0); }
std::string seconds_text(std::uint64_t ms) { return seconds_text(static_cast<double>(ms) / 1000.0); }

// The "file:" prefix makes ffmpeg take the rest as a path, so a colon in a file's name is not read
// as a protocol, nor a leading dash as an option.
std::string media_url(const std::filesystem::path& path) {
  return "file:" + std::filesystem::absolute(path).lexically_normal().string();
}

std::string rotation_name(int degrees) {
  switch (degrees) {
    case 90:
      return "quarter";
    case 180:
      return "half";
    case 270:
      return "three_quarter";
    default:
      return "none";
  }
}

// Kept as two whole numbers, since a rate such as 30000/1001 has no exact decimal form.
json::Value frame_rate_value(const FrameRate& rate) {
  return {{"numerator", rate.numerator}, {"denominator", rate.denominator}};
}

// Throws Failure with a sentence for each way the path can be wrong. stat follows symbolic links,
// so a link to a regular file passes.
void require_plain_file(const std::filesystem::path& file) {
  struct stat facts {};
  if (::stat(file.c_str(), &facts) != 0) {
    // ENOTDIR means that something used as a folder along the path is a file; to the user the file
    // is just as absent.
    if (errno == ENOENT || errno == ENOTDIR) fail("The file " + file.string() + " does not exist.");
    fail("The file " + file.string() + " could not be read: " + std::generic_category().message(errno) + ".");
  }
  if (S_ISDIR(facts.st_mode)) fail(file.string() + " is a folder; choose a media file in it.");
  // Reading a pipe or a device waits for whatever may come, or never ends.
  if (!S_ISREG(facts.st_mode)) fail(file.string() + " is not a file but a pipe or a device; choose a media file.");
}

namespace {

// The engine's own member beside ffprobe's "format" and "streams". ffprobe_answer writes it and
// media_facts_from reads it, so stored answers depend on this name staying the same.
constexpr char measured_member[] = "measured";

// The streams a run takes: the first video that is a recording's picture, and every sound track.
struct Streams {
  // Points into the answer given to streams_of, as do the entries of `sound`: the answer must
  // outlive this struct and stay unchanged.
  const json::Value* picture = nullptr;
  std::vector<const json::Value*> sound;
  bool single_picture = false;
  bool still_image = false;
};

// Walks the streams in their order and takes the first video that passes the tests. With cover
// art, a sound track and a film in one file, the cover is skipped and the film becomes the
// picture.
Streams streams_of(const json::Value& answer) {
  Streams out;
  const json::Value empty = json::Value::object();
  const auto& format = answer.contains("format") ? answer["format"] : empty;
  const std::string format_name = text_member(format, "format_name");
  out.still_image = is_still_format(format_name);
  if (!answer.contains("streams") || !answer["streams"].is_array()) return out;
  for (const auto& stream : answer["streams"]) {
    const std::string kind = text_member(stream, "codec_type");
    // Positions in this list match ffmpeg's "a:N" numbering, which counts sound streams alone;
    // track_levels and speech_stream rely on that.
    if (kind == "audio") out.sound.push_back(&stream);
    // Sound after the chosen picture is still collected, so the loop goes on instead of stopping
    // here.
    if (kind != "video" || out.picture) continue;
    if (is_text_art(text_member(stream, "codec_name")) || is_attached_picture(stream)) continue;
    // For a picture format one frame is what the file should hold, so the length test applies to
    // other formats only.
    if (!out.still_image && is_single_picture(stream)) {
      // Stays set even if a later stream turns out to be a real video; `picture` tells whether one
      // was found.
      out.single_picture = true;
      continue;
    }
    out.picture = &stream;
  }
  return out;
}

// More than 0.5 % apart counts as varying: 30 against 29.97 differs by 0.1 % and is constant, 60
// against 45 is not. A rate that is unknown counts as constant.
bool varies(const FrameRate& nominal, const FrameRate& average) {
  // Containers round a constant rate a little differently in the two.
  return nominal.value() > 0 && average.value() > 0 && std::abs(nominal.value() / average.value() - 1) > 0.005;
}

// Frames counted over this many intervals: enough to even out the jitter of
// a phone's timestamps, few enough to catch a short stretch at the higher rate.
constexpr std::size_t rate_window = 15;

// The highest rate the frames of a stream keep up for `rate_window` frames,
// from their timestamps alone (nothing is decoded).
std::optional<double> highest_rate(const Environment& env, const std::filesystem::path& file,
                                   const json::Value& stream) {
  // Timestamps are in units of the time base, so without it they cannot be turned into seconds.
  // Nothing returned here means that output_rate falls back on the nominal rate.
  const auto base = parse_ratio(stream, "time_base");
  const auto index = number_member(stream, "index");
  if (base.numerator == 0 || base.denominator == 0 || !index) return std::nullopt;
  const auto run = run_tool({env.ffprobe, "-v", "error", "-select_streams", std::to_string(std::lround(*index)),
                             "-show_entries", "packet=pts", "-of", "csv=p=0", "--", media_url(file)});
  if (run.exit_code != 0) return std::nullopt;
  std::vector<long long> times;
  std::string_view text = run.output;
  while (!text.empty()) {
    const auto end = std::min(text.find('\n'), text.size());
    long long pts = 0;
    // Lines without a number, such as "N/A", are left out.
    if (std::from_chars(text.data(), text.data() + end, pts).ec == std::errc{}) times.push_back(pts);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  // Packets come in decoding order, which differs from the order of display when frames refer to
  // later ones. Unsorted, the differences below could be negative.
  std::sort(times.begin(), times.end());
  double highest = 0;
  // Needs at least 16 timestamps. At a time base of 1/90000, 15 frames spanning 22500 ticks take
  // 0.25 s, which makes 60 frames a second.
  for (std::size_t i = 0; i + rate_window < times.size(); ++i) {
    const double seconds = static_cast<double>(times[i + rate_window] - times[i]) * base.value();
    // Frames that share one timestamp can span no time at all; such a stretch would divide by
    // zero.
    if (seconds > 0) highest = std::max(highest, static_cast<double>(rate_window) / seconds);
  }
  if (highest <= 0) return std::nullopt;
  return highest;
}

constexpr double silent_track_db = silent_sound_db;
// Speech stops for breath: this far below its loud parts, for a share of the time.
constexpr double pause_depth_db = 15.0;
constexpr double pause_share = 0.05;
// Enough of a long recording to tell its tracks apart.
constexpr int measured_seconds = 600;
// With 8000 samples a second a window is 8000 / 20 = 400 samples, or 50 ms; 600 s of sound makes
// 12000 windows per track.
constexpr std::uint32_t measure_rate = 8000;
constexpr std::size_t measure_window = measure_rate / 20;

// The loudness is the 90th percentile of a track's windows, in decibels below full scale; -100
// stands for no sound.
struct TrackLevel {
  double loud_db = -100;
  bool speech = false;
};

// `values` is a copy because nth_element reorders it. The position is rounded down: with 10
// values, 0.9 * 9 = 8.1 picks the ninth smallest.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return -100;
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

// Every sound track decoded side by side at a low rate, and each measured.
std::vector<TrackLevel> track_levels(const Environment& env, const std::filesystem::path& file, std::size_t tracks) {
  std::string graph;
  std::string merged;
  for (std::size_t t = 0; t < tracks; ++t) {
    // Two tracks give
    // "[0:a:0]aformat=...[t0];[0:a:1]aformat=...[t1];[t0][t1]amerge=inputs=2[all]". Turning every
    // track to mono first means that one output channel stands for one track.
    graph += "[0:a:" + std::to_string(t) + "]aformat=sample_fmts=s16:sample_rates=" + std::to_string(measure_rate) +
             ":channel_layouts=mono[t" + std::to_string(t) + "];";
    merged += "[t" + std::to_string(t) + "]";
  }
  graph += merged + "amerge=inputs=" + std::to_string(tracks) + "[all]";
  auto argv = ffmpeg_command(env);
  // Standing before "-i", "-t" limits how much of the input is read.
  argv.insert(argv.end(), {"-t", std::to_string(measured_seconds), "-i", media_url(file), "-filter_complex", graph,
                           "-map", "[all]", "-f", "s16le", "pipe:1"});
  std::vector<std::vector<double>> levels(tracks);
  std::vector<double> sums(tracks, 0.0);
  std::string carry;
  std::size_t in_window = 0;
  // One 16-bit sample per track, interleaved: with three tracks a frame is 6 bytes, and track 2
  // sits at offset 4.
  const std::size_t frame_bytes = 2 * tracks;
  const auto run = run_tool(argv, [&](std::string_view piece) {
    carry.append(piece);
    std::size_t at = 0;
    // A piece may end in the middle of a frame. Whole frames are consumed here, and the rest stays
    // in `carry` for the next piece.
    for (; at + frame_bytes <= carry.size(); at += frame_bytes) {
      for (std::size_t t = 0; t < tracks; ++t) {
        std::int16_t sample = 0;
        std::memcpy(&sample, carry.data() + at + 2 * t, 2);
        sums[t] += static_cast<double>(sample) * sample;
      }
      // Levels are taken from full windows; a shorter remainder at the end of the sound is
      // dropped.
      if (++in_window < measure_window) continue;
      for (std::size_t t = 0; t < tracks; ++t) {
        const double rms = std::sqrt(sums[t] / static_cast<double>(measure_window)) / 32768.0;
        // Full scale is 0 dB and a tenth of it is -20 dB. The floor at 1e-5, which is -100 dB,
        // also keeps log10 away from zero.
        levels[t].push_back(rms > 1e-5 ? 20.0 * std::log10(rms) : -100.0);
        sums[t] = 0;
      }
      in_window = 0;
    }
    carry.erase(0, at);
  });
  std::vector<TrackLevel> out(tracks);
  if (run.exit_code != 0) return {};  // a track that does not decode: the default one is taken
  for (std::size_t t = 0; t < tracks; ++t) {
    out[t].loud_db = percentile(levels[t], 0.9);
    // Counts the pauses. For a track with loud parts at -20 dB these are the windows below -35 dB,
    // and of 12000 windows at least 600 must be that quiet for it to pass as speech; steady music
    // or noise tends to fail this.
    const auto paused = std::count_if(levels[t].begin(), levels[t].end(),
                                      [&](double level) { return level < out[t].loud_db - pause_depth_db; });
    out[t].speech = out[t].loud_db >= silent_track_db &&
                    static_cast<double>(paused) >= pause_share * static_cast<double>(levels[t].size());
  }
  return out;
}

// The first track flagged as default, or track 0 when none is. `sound` must not be empty for the
// result to be a valid position.
std::size_t default_track(const std::vector<const json::Value*>& sound) {
  for (std::size_t t = 0; t < sound.size(); ++t)
    if (sound[t]->contains("disposition") && number_member((*sound[t])["disposition"], "default").value_or(0) != 0)
      return t;
  return 0;
}

// The default track unless it is silent, else the loudest that holds speech,
// else the loudest that holds anything.
std::size_t speech_track_of(const std::vector<TrackLevel>& levels, std::size_t fallback) {
  // An empty list means that measuring failed. Otherwise `levels` has one entry per track, so
  // `fallback` is a valid position in it.
  if (levels.empty() || levels[fallback].loud_db >= silent_track_db) return fallback;
  std::optional<std::size_t> best;
  // The second pass runs when the first finds nothing. With a silent default, music at -12 dB and
  // speech at -25 dB, the speech wins although it is quieter.
  for (const bool speech_only : {true, false}) {
    for (std::size_t t = 0; t < levels.size(); ++t) {
      if (levels[t].loud_db < silent_track_db || (speech_only && !levels[t].speech)) continue;
      // A strict comparison, so of two equally loud tracks the earlier is kept.
      if (!best || levels[t].loud_db > levels[*best].loud_db) best = t;
    }
    if (best) return *best;
  }
  return fallback;
}

// The measures ffprobe's answer cannot give, kept in it so that the facts read
// back from a stored answer are whole.
json::Value measure(const Environment& env, const std::filesystem::path& file, const json::Value& answer) {
  json::Value measured = json::Value::object();
  const auto streams = streams_of(answer);
  // Reading every packet's timestamp costs another ffprobe run, so it is done for varying rates
  // alone. The result is stored as a ratio in text, 59.94 as "59940/1000", the form parse_ratio
  // reads back.
  if (streams.picture && !streams.still_image &&
      varies(parse_ratio(*streams.picture, "r_frame_rate"), parse_ratio(*streams.picture, "avg_frame_rate")))
    if (const auto highest = highest_rate(env, file, *streams.picture))
      measured["highest_frame_rate"] = std::to_string(std::lround(*highest * 1000)) + "/1000";
  // A single track leaves nothing to choose, so the decoding is spared and media_facts_from uses
  // default_track.
  if (streams.sound.size() > 1) {
    const auto levels = track_levels(env, file, streams.sound.size());
    json::Value tracks = json::Value::array();
    for (const auto& level : levels) tracks.push_back({{"loud_db", level.loud_db}, {"speech", level.speech}});
    measured["sound_tracks"] = std::move(tracks);
    measured["speech_track"] = speech_track_of(levels, default_track(streams.sound));
  }
  return measured;
}

std::uint32_t even(double side) { return static_cast<std::uint32_t>(std::max(1L, std::lround(side / 2))) * 2; }

// The nearest standard rate at or below `highest` (a hair above counts: rates
// are measured from rounded times), or the lowest when none is.
FrameRate standard_rate_at_most(double highest) {
  // A measured 59.9 admits rates up to 59.9 * 1.005, about 60.2, so jitter does not push a 60 down
  // a step. The first entry of the list serves when nothing qualifies.
  std::optional<FrameRate> best;
  for (const auto& rate : standard_frame_rates)
    if (rate.value() <= highest * 1.005 &&
        (!best || std::abs(rate.value() - highest) < std::abs(best->value() - highest)))
      best = rate;
  return best.value_or(standard_frame_rates[0]);
}

constexpr double highest_output_rate = 60;

// Reads the nominal, average and highest rates of `f`, which must be filled in beforehand.
FrameRate output_rate(const MediaFacts& f) {
  if (f.varies_in_rate()) {
    const double highest = f.highest_frame_rate.value() > 0 ? f.highest_frame_rate.value() : f.nominal_frame_rate.value();
    return standard_rate_at_most(highest);
  }
  const FrameRate own = f.average_frame_rate.value() > 0 ? f.average_frame_rate : f.nominal_frame_rate;
  // Neither rate is known, so 30 is assumed. The negated comparison also catches a value that is
  // not a number.
  if (!(own.value() > 0)) return {30, 1};
  // Up to 60 * 1.001 = 60.06 the recording's exact ratio is kept, so 60000/1001 passes unchanged;
  // 120 goes to the standard rates.
  return own.value() <= highest_output_rate * 1.001 ? own : standard_rate_at_most(own.value());
}

}  // namespace

// The same test decides in measure whether the highest rate gets measured, so the two must go on
// sharing it.
bool MediaFacts::varies_in_rate() const { return varies(nominal_frame_rate, average_frame_rate); }

// Brings a decoded frame to the shown size with square pixels; empty when it already has both. A
// 1440x1080 picture with 4:3 pixels gives "scale=1920:1080,setsar=1".
std::string shown_picture_filter(const MediaFacts& facts) {
  // ffmpeg turns the picture itself while decoding, so after a quarter turn the frames arrive with
  // their sides exchanged.
  const bool turned = facts.rotation == 90 || facts.rotation == 270;
  const auto decoded_width = turned ? facts.coded_height : facts.coded_width;
  const auto decoded_height = turned ? facts.coded_width : facts.coded_height;
  if (facts.square_pixels() && decoded_width == facts.width && decoded_height == facts.height) return {};
  return "scale=" + std::to_string(facts.width) + ":" + std::to_string(facts.height) + ",setsar=1";
}

unsigned decodes_side_by_side(const MediaFacts& facts) {
  constexpr std::uint64_t largest_shared = 2560 * 1440;
  // 2560x1440 itself is still unlimited, while 3840x2160 gives 1. The largest unsigned value
  // stands for no limit, and the 64-bit product cannot overflow.
  return std::uint64_t{facts.width} * facts.height > largest_shared ? 1 : std::numeric_limits<unsigned>::max();
}

// An ffmpeg stream specifier: input 0 and speech track 1 give "0:a:1". The last number counts
// sound tracks, not all the streams of the container.
std::string speech_stream(const MediaFacts& facts, int input) {
  return std::to_string(input) + ":a:" + std::to_string(facts.speech_track);
}

// A file ffprobe rejects gives an empty object, from which media_facts_from makes facts with
// `readable` false. A missing file, a missing program or broken JSON throws Failure instead.
json::Value ffprobe_answer(const Environment& env, const std::filesystem::path& file) {
  require_plain_file(file);
  const auto result = run_tool(
      {env.ffprobe, "-v", "error", "-print_format", "json", "-show_format", "-show_streams", "--", media_url(file)});
  if (result.exit_code != 0) return json::Value::object();  // nothing readable in it
  auto parsed = json::parse_value(result.output);
  if (!parsed) fail("ffprobe gave an answer the engine could not read for " + file.string() + ".");
  (*parsed)[measured_member] = measure(env, file, *parsed);
  return std::move(*parsed);
}

// Fields without a source in the answer keep their defaults, so a file with sound alone has no
// picture sizes or rates.
MediaFacts media_facts_from(const json::Value& answer, std::uint64_t size_bytes) {
  MediaFacts facts;
  facts.size_bytes = size_bytes;
  const json::Value empty = json::Value::object();
  const auto& format = answer.contains("format") ? answer["format"] : empty;
  const auto& measured = answer.contains(measured_member) ? answer[measured_member] : empty;
  const auto streams = streams_of(answer);
  facts.single_picture = streams.single_picture;
  if (const auto* stream = streams.picture) {
    facts.has_video = true;
    facts.still_image = streams.still_image;
    facts.video_codec = text_member(*stream, "codec_name");
    facts.pixel_format = text_member(*stream, "pix_fmt");
    facts.coded_width = static_cast<std::uint32_t>(number_member(*stream, "width").value_or(0));
    facts.coded_height = static_cast<std::uint32_t>(number_member(*stream, "height").value_or(0));
    // ffprobe writes an unknown shape as "0:1"; its value is not above zero, so the default shape
    // stays.
    if (const auto shape = parse_ratio(*stream, "sample_aspect_ratio", ':'); shape.value() > 0)
      facts.sample_aspect = shape;
    facts.rotation = stream_rotation(*stream);
    // The pixels' shape belongs to the stored picture: it widens before any turn.
    const double shown_width = facts.coded_width * facts.sample_aspect.value();
    const bool swap = facts.rotation == 90 || facts.rotation == 270;
    // Without this test even() would turn an unknown side of 0 into 2. For 1440x1080 with 4:3
    // pixels the shown width is 1920; after a quarter turn the result is 1080x1920.
    if (facts.coded_width > 0 && facts.coded_height > 0) {
      facts.width = even(swap ? facts.coded_height : shown_width);
      facts.height = even(swap ? shown_width : facts.coded_height);
    }
    facts.nominal_frame_rate = parse_ratio(*stream, "r_frame_rate");
    facts.average_frame_rate = parse_ratio(*stream, "avg_frame_rate");
    facts.highest_frame_rate = parse_ratio(measured, "highest_frame_rate");
    // Must come after the three rates above, which output_rate reads from `facts`.
    facts.output_frame_rate = output_rate(facts);
  }
  facts.audio_tracks = static_cast<std::uint32_t>(streams.sound.size());
  if (!streams.sound.empty()) {
    // The measured choice goes first; answers without one, such as those for a single track, use
    // the default track.
    const auto chosen = static_cast<std::size_t>(
        number_member(measured, "speech_track").value_or(static_cast<double>(default_track(streams.sound))));
    // Held to the last track, because the number comes from the JSON and is used as an index on
    // the next line.
    facts.speech_track = static_cast<std::uint32_t>(std::min(chosen, streams.sound.size() - 1));
    const auto& stream = *streams.sound[facts.speech_track];
    facts.has_audio = true;
    facts.audio_codec = text_member(stream, "codec_name");
    facts.audio_channels = static_cast<std::uint32_t>(number_member(stream, "channels").value_or(0));
    facts.audio_sample_rate = static_cast<std::uint32_t>(number_member(stream, "sample_rate").value_or(0));
  }
  facts.readable = facts.has_video || facts.has_audio;
  // A silent still has no length of its own, so whatever duration the container gives for its one
  // frame is ignored.
  if (!facts.still_image || facts.has_audio) {
    if (auto seconds = number_member(format, "duration"); seconds && *seconds > 0)
      facts.duration_ms = static_cast<std::uint64_t>(std::llround(*seconds * 1000.0));
  }
  return facts;
}

// Probes afresh and adds the file's size. A size that cannot be read becomes 0 rather than an
// error.
MediaFacts probe_media(const Environment& env, const std::filesystem::path& file) {
  const auto answer = ffprobe_answer(env, file);
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  return media_facts_from(answer, error ? 0 : size);
}

// The start of an ffmpeg command, to which callers add inputs and outputs. "-nostdin" keeps it
// from reading the terminal, "-y" overwrites an existing output without asking, and the log level
// leaves errors alone for fail_after_ffmpeg to search. With `threads` at 0 ffmpeg picks the
// number.
std::vector<std::string> ffmpeg_command(const Environment& env, unsigned threads) {
  std::vector<std::string> argv{env.ffmpeg, "-hide_banner", "-nostdin", "-nostats", "-loglevel", "error", "-y"};
  if (threads > 0) {
    argv.push_back("-threads");
    argv.push_back(std::to_string(threads));
  }
  return argv;
}


// Expects the program in argv[0]. Standard output carries the progress, so the command must write
// its result elsewhere. Throws Failure when ffmpeg ends with an error.
void run_ffmpeg(std::vector<std::string> argv, const std::string& what, std::uint64_t duration_ms,
                const std::function<void(double)>& on_fraction, int niceness) {
  // Progress goes to stdout as key=value lines; insert it before the inputs.
  argv.insert(argv.begin() + 1, {"-progress", "pipe:1"});
  std::string pending;
  const auto read_progress = [&](std::string_view piece) {
    pending.append(piece);
    std::size_t start = 0;
    // Pieces can break anywhere in a line; the unfinished end stays in `pending` until the rest
    // arrives.
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
      const std::string_view line(pending.data() + start, end - start);
      start = end + 1;
      if (!on_fraction || duration_ms == 0 || !line.starts_with("out_time_us=")) continue;
      long long us = 0;
      const auto digits = line.substr(12);
      // Skips "N/A" and times below zero, neither of which makes a fraction.
      if (std::from_chars(digits.data(), digits.data() + digits.size(), us).ec != std::errc{} || us < 0) continue;
      // 5000000 us of a 20000 ms output give 5000 / 20000 = 0.25. The cap holds the fraction at 1
      // when the output runs longer than duration_ms.
      on_fraction(std::min(1.0, static_cast<double>(us) / 1000.0 / static_cast<double>(duration_ms)));
    }
    pending.erase(0, start);
  };
  const auto result = run_tool(argv, read_progress, niceness);
  if (result.exit_code != 0) fail_after_ffmpeg(result, what);
}

// One byte per pixel, so a frame is width * height bytes. The fps filter spaces the frames evenly:
// at 10 a second, frame 30 is about 3 s after the first.
void decode_gray_frames(const Environment& env, const std::filesystem::path& file, double fps, int width, int height,
                        const std::function<void(std::size_t, const std::vector<std::uint8_t>&)>& on_frame) {
  const std::string filter = "fps=" + json::format_float(fps) + ",scale=" + std::to_string(width) + ":" +
                             std::to_string(height) + ":flags=area,format=gray";
  decode_raw_frames(env, file, {}, filter, "gray", static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                    on_frame);
}

// Decodes to raw bytes on standard output and cuts them into frames by size alone. `frame_bytes`
// must be above zero and match the filter's output size and pixel format exactly, or the frames
// drift apart from the picture.
void decode_raw_frames(const Environment& env, const std::filesystem::path& file,
                       const std::vector<std::string>& input_options, const std::string& filter,
                       const std::string& pixel_format, std::size_t frame_bytes,
                       const std::function<void(std::size_t, const std::vector<std::uint8_t>&)>& on_frame) {
  auto argv = ffmpeg_command(env);
  // ffmpeg applies options to the input that follows them, so these go before "-i".
  argv.insert(argv.end(), input_options.begin(), input_options.end());
  argv.insert(argv.end(), {"-i", media_url(file), "-an"});
  if (!filter.empty()) argv.insert(argv.end(), {"-vf", filter});
  argv.insert(argv.end(), {"-f", "rawvideo", "-pix_fmt", pixel_format, "pipe:1"});
  std::vector<std::uint8_t> frame;
  frame.reserve(frame_bytes);
  std::size_t index = 0;
  const auto result = run_tool(argv, [&](std::string_view piece) {
    while (!piece.empty()) {
      // With frames of 100 bytes, 70 already held and a piece of 250, the loop takes 30, 100 and
      // 100, hands over three frames and keeps 20.
      const std::size_t take = std::min(piece.size(), frame_bytes - frame.size());
      frame.insert(frame.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(take));
      piece.remove_prefix(take);
      if (frame.size() == frame_bytes) {
        // The same buffer is refilled for the next frame, so on_frame must copy whatever it wants
        // to keep.
        on_frame(index++, frame);
        frame.clear();
      }
    }
  });
  // Frames may already have been handed over when this throws. An incomplete last frame is dropped
  // without a word.
  if (result.exit_code != 0) fail_after_ffmpeg(result, "read the frames of " + file.filename().string());
}

}  // namespace quesk::runtime
