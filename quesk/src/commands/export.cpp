// `export`: clips drawn from their spec documents into files of the format
// asked for, in a folder of their own. A file already exported from the same
// document with the same settings is linked again instead of encoded.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <thread>

#include "clip/change.h"
#include "clip/spec_files.h"
#include "commands/commands.h"
#include "core/files.h"
#include "core/unicode.h"
#include "pipeline/render.h"
#include "pipeline/render_spec.h"
#include "pipeline/spec_values.h"
#include "pipeline/stages.h"
#include "records/engine_command_line.h"
#include "runtime/answer.h"
#include "runtime/partial_files.h"
#include "runtime/process_guards.h"
#include "runtime/report.h"

namespace quesk::commands {

using namespace runtime;

namespace {

using pipeline::get;

constexpr std::string_view module = "export";
constexpr std::string_view reuse_record = "exports.json";

// The settings of one export, filled by read_format and the same for every clip of the run. In the
// numbers, 0 means not asked for; a range end of 0 runs to the clip's end.
struct Format {
  std::string container = "mp4";
  std::string codec = "h264";
  std::optional<unsigned> quality;  // the codec's CRF
  // Takes the place of the quality: read_format fills at most one of the two, and with neither the
  // encoder gets a default CRF.
  std::optional<unsigned long> bitrate;
  int short_side = 0;
  double frame_rate = 0;
  std::string audio_bitrate = "320k";
  std::uint64_t range_start = 0, range_end = 0;
  bool captions = true, watermark = true, copy_audio = false;

  std::string extension() const { return container == "webm" ? ".webm" : ".mp4"; }
  // What the settings add up to, for finding an earlier file made the same way.
  std::string key() const {
    // A setting that changes the written file has to appear here, or a file made with another
    // value of it would be reused. The "-" keeps an unset quality apart from a quality of 0. The
    // last part tells that copied sound was asked for, not that it was possible.
    return container + "|" + codec + "|" + (quality ? std::to_string(*quality) : "-") + "|" +
           (bitrate ? std::to_string(*bitrate) : "-") + "|" + std::to_string(short_side) + "|" +
           json::format_float(frame_rate) + "|" + audio_bitrate + "|" + std::to_string(range_start) + "-" +
           std::to_string(range_end) + (captions ? "|captions" : "|plain") + (watermark ? "|marked" : "|unmarked") +
           (copy_audio ? "|copied" : "");
  }
  // The codec's name as compared with what probing the rendered file reports, which differs from
  // the encoder's name given to ffmpeg below (opus against libopus).
  std::string audio_codec() const { return codec == "vp9" ? "opus" : "aac"; }

  // The video encoder's options, and the sound's: copied as it comes, or encoded.
  std::vector<std::string> encoding(bool copied_sound) const {
    const bool vp9 = codec == "vp9";
    std::vector<std::string> args{"-c:v", vp9 ? "libvpx-vp9" : "libx264"};
    if (!vp9) args.insert(args.end(), {"-preset", "veryfast"});
    if (bitrate) {
      const auto rate = std::to_string(*bitrate);
      // The buffer holds two seconds at the chosen rate: 5000000 bits a second give a buffer of
      // 10000000 bits.
      args.insert(args.end(), {"-b:v", rate, "-maxrate", rate, "-bufsize", std::to_string(*bitrate * 2)});
    } else {
      args.insert(args.end(), {"-crf", std::to_string(quality.value_or(vp9 ? 32 : 20))});
      // libvpx-vp9 takes the CRF as pure constant quality only with a bit rate of 0; otherwise the
      // rate acts as a ceiling.
      if (vp9) args.insert(args.end(), {"-b:v", "0"});
    }
    if (vp9) args.insert(args.end(), {"-row-mt", "1", "-deadline", "good", "-cpu-used", "4"});
    if (copied_sound)
      args.insert(args.end(), {"-c:a", "copy"});
    else
      args.insert(args.end(), {"-c:a", vp9 ? "libopus" : "aac", "-b:a", audio_bitrate});
    // Moves the index of the mp4 to the front of the file, so that playing can start before the
    // whole file has arrived.
    if (!vp9) args.insert(args.end(), {"-movflags", "+faststart"});
    return args;
  }
};

unsigned long whole_number(const std::string& text, std::string_view option) {
  // Digits alone are accepted, so signs, spaces and fractions are refused. Twelve of them stay far
  // below the limit of a 64-bit number, so neither the conversion nor doubling a bit rate can
  // overflow.
  if (text.empty() || text.size() > 12 || !std::all_of(text.begin(), text.end(), ::isdigit))
    fail("The " + std::string(option) + " " + in_quotes(text) + " is not a whole number.");
  return std::stoul(text);
}

Format read_format(const Arguments& a) {
  Format f;
  if (auto container = a.value("container")) f.container = *container;
  if (f.container != "mp4" && f.container != "webm")
    fail("The container " + in_quotes(f.container) + " is not one QueskCut can write: use mp4 or webm.");
  // The container is settled first because it decides the default codec; a codec named by the
  // caller must then match it.
  f.codec = f.container == "webm" ? "vp9" : "h264";
  if (auto codec = a.value("video-codec")) f.codec = *codec;
  if ((f.container == "mp4" && f.codec != "h264") || (f.container == "webm" && f.codec != "vp9"))
    fail("The video codec " + in_quotes(f.codec) + " is not one QueskCut writes in " + f.container +
         " files: use h264 in mp4 and vp9 in webm.");
  // A bit rate wins over a quality given beside it, and the quality is then not even read.
  if (auto rate = a.value("video-bitrate")) {
    f.bitrate = whole_number(*rate, "video bit rate");
    if (*f.bitrate == 0) fail("The video bit rate must be above 0.");
  } else if (auto quality = a.value("quality")) {
    const unsigned highest = f.codec == "vp9" ? 63 : 51;
    // Capped before it is narrowed to unsigned: 4294967301 would otherwise wrap round to 5 and
    // pass. The cap of 1000 is still above both limits, so such a value is refused.
    f.quality = static_cast<unsigned>(std::min<unsigned long>(whole_number(*quality, "quality"), 1000));
    if (*f.quality > highest)
      fail("The quality " + *quality + " is outside what " + f.codec + " takes: 0 to " + std::to_string(highest) + ".");
  }
  if (auto height = a.value("height")) {
    const auto asked = whole_number(*height, "height");
    // Compared before the conversion to int, so that a twelve-digit number cannot wrap into a
    // small or negative size.
    if (asked > records::longest_export_side) fail(records::export_height_refusal(*height));
    f.short_side = static_cast<int>(asked);
    if (f.short_side < 2) fail("The height " + *height + " is too small for a picture.");
  }
  if (auto rate = a.value("frame-rate")) {
    char* end = nullptr;
    f.frame_rate = std::strtod(rate->c_str(), &end);
    // The text must be used up to its end, so "30fps" is refused, and the negated range test
    // refuses NaN as well.
    if (end == rate->c_str() || *end != '\0' || !(f.frame_rate >= 1 && f.frame_rate <= 120))
      fail("The frame rate " + in_quotes(*rate) + " is outside 1 to 120 frames a second.");
  }
  if (auto audio = a.value("audio-bitrate")) {
    // The k is taken off only for the check; the text goes to the encoder as it was given.
    const std::string digits = !audio->empty() && (audio->back() == 'k') ? audio->substr(0, audio->size() - 1) : *audio;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), ::isdigit))
      fail("The audio bit rate " + in_quotes(*audio) + " is not a number with an optional k, such as 192k.");
    f.audio_bitrate = *audio;
  }
  if (auto start = a.value("range-start-ms")) f.range_start = whole_number(*start, "range start");
  if (auto end = a.value("range-end-ms")) f.range_end = whole_number(*end, "range end");
  // Tested only when an end was given, so a start alone runs to the clip's end. An explicit end of
  // 0 is refused here, since no start lies before it.
  if (a.has("range-end-ms") && f.range_start >= f.range_end)
    fail("The part of the clip to export starts at " + std::to_string(f.range_start) + " ms, not before its end.");
  f.captions = !a.has("no-captions");
  f.watermark = !a.has("no-watermark");
  f.copy_audio = a.has("copy-audio");
  return f;
}

// Why the sound of the clip's rendered file cannot go into the export as it
// is; empty when it can. Only a current file of the export's sound codec, taken
// whole, holds exactly the sound the export would mix.
std::string why_sound_is_encoded(const Environment& env, const Format& format, const clip::SpecFiles& files,
                                 const json::Value& spec) {
  // The cheaper tests come first. The video is probed only after needs_render has found it in
  // place and up to date.
  if (format.range_start > 0 || format.range_end > 0) return "a part of the clip was asked for";
  if (clip::needs_render(files, spec)) return "the clip's file is not rendered from its latest edit";
  const auto codec = probe_media(env, files.video()).audio_codec;
  if (codec != format.audio_codec())
    return "the clip's file holds " + (codec.empty() ? std::string("no sound") : codec + " sound") + ", not the " +
           format.audio_codec() + " a " + format.container + " export carries";
  return {};
}

// The clip's title made into a file name: no separators, controls or leading dots.
std::string safe_name(const std::string& title) {
  constexpr std::size_t longest_name = 120;  // bytes
  std::string name;
  // Each refused byte becomes a space, so the words on both sides stay apart.
  for (const unsigned char c : core::valid_text(title))
    name += (c < 32 || c == '/' || c == '\\' || c == ':' || c == 127) ? ' ' : c;
  // Dots are dropped from the front together with spaces, and only spaces from the end: " ../a:b "
  // becomes "a b". A title with nothing else in it becomes "Clip".
  const auto first = name.find_first_not_of(" .");
  if (first == std::string::npos) return "Clip";
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  // Cut between characters, so that the name stays UTF-8.
  std::size_t end = 0;
  while (end < name.size()) {
    // At least one byte is taken, so the loop moves on even where no sequence length is found.
    const std::size_t next = end + std::max<std::size_t>(1, core::utf8_sequence_length(name, end));
    // A character that would cross the limit is dropped whole: one of two bytes that starts after
    // 119 bytes would end at 121, so the name stays at 119. The limit leaves room for the shape, a
    // number and the ending within the 255 bytes common file systems allow.
    if (next > longest_name) break;
    end = next;
  }
  return name.substr(0, end);
}

// "<title> 9x16.mp4", with " (2)" and on when that is taken.
std::filesystem::path free_name(const std::filesystem::path& into, const std::string& stem, const std::string& ext) {
  std::error_code error;
  for (int n = 1;; ++n) {
    const auto path = into / (stem + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ext);
    // Looks at the name itself rather than at what a link points to, so a link to a missing file
    // counts as taken.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return path;
  }
}

std::string shape_of(const json::Value& spec) {
  const auto& aspect = pipeline::get(get(spec, "clip"), "aspect_ratio");
  if (aspect.is_string()) {
    std::string text = aspect.get<std::string>();
    // A colon is not wanted in the file name, so "9:16" becomes "9x16".
    std::replace(text.begin(), text.end(), ':', 'x');
    return text;
  }
  // Without an aspect ratio the frame's own size names the shape, such as 1080x1920; a missing
  // side shows as 0.
  const auto& frame = pipeline::get(spec, "frame");
  return std::to_string(pipeline::ms_or(frame, "width", 0)) + "x" + std::to_string(pipeline::ms_or(frame, "height", 0));
}

// Earlier exports of this job: a digest of (document, settings) to the file and its size.
class ReuseRecord {
 public:
  // A record that is missing or cannot be read leaves the entries empty, which costs a new
  // encoding but stops nothing.
  explicit ReuseRecord(std::filesystem::path file) : file_(std::move(file)) {
    if (auto bytes = core::read_file(file_))
      if (auto value = json::parse_value(*bytes); value && value->is_object()) entries_ = std::move(*value);
  }
  // The earlier file, while it is still whole.
  std::optional<std::filesystem::path> find(const std::string& key) const {
    const auto& entry = get(entries_, key);
    // An unknown key and an entry without a path are both a miss, and the clip is then encoded.
    if (!entry.is_object() || !get(entry, "path").is_string()) return std::nullopt;
    const std::filesystem::path path = entry["path"].get<std::string>();
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // The size must equal the one noted after encoding, so a file that was cut short, replaced by
    // one of another length or removed is not reused.
    if (error || !std::filesystem::is_regular_file(path, error) || size != pipeline::ms_or(entry, "bytes", 0))
      return std::nullopt;
    return path;
  }
  void remember(const std::string& key, const std::filesystem::path& path, std::uint64_t bytes) {
    entries_[key] = {{"path", path.string()}, {"bytes", bytes}};
    // The whole record is written after each addition, so clips already finished stay known if a
    // later one fails. A failed write only warns, because the exported file itself is complete by
    // then.
    if (auto written = core::write_file_atomically(file_, json::write_value(entries_, json::Style::pretty)); !written)
      Report::warn(module, "the record of exported files could not be kept", {{"error", written.error()}});
  }

 private:
  std::filesystem::path file_;
  json::Value entries_ = json::Value::object();
};

// A second name for the earlier file, or a copy where the folders cannot share
// one. The copy is made under a partial name and takes the final one only
// when whole, so that a full disk leaves nothing that looks finished.
void link_or_copy(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  // The target must not exist yet, which is why it comes from free_name. A hard link takes no
  // second copy of the data; whatever the reason it fails, the copy below is tried.
  std::filesystem::create_hard_link(from, to, error);
  if (!error) return;
  PartialFile copy(partial_name(to));
  if ((error = core::copy_bytes(from, copy.path()))) {
    Report::warn(module, "the file exported before could not be copied",
                 {{"from", from.string()}, {"to", to.string()}, {"error", error.message()}});
    // Prefers the sentence made for this kind of writing failure, and falls back to the system's
    // message where there is none.
    fail(core::writing_failure_sentence(to.parent_path(), error)
             .value_or("The file exported before could not be copied into " + to.parent_path().string() + ": " +
                       error.message() + "."));
  }
  copy.keep_as(to);
}

// Every clip's picture within the bound, checked before any is written.
void check_sizes(const std::vector<std::string>& specs, const Format& format) {
  pipeline::RenderSettings settings;
  // The height asked for sets the short side, so a value within the bound can still give a picture
  // beyond it: 2160 at 9:16 makes a long side of 3840.
  settings.short_side = format.short_side;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    // Reading the documents here also means that a damaged one stops the run before the first clip
    // is encoded.
    const json::Value spec = clip::read_spec(clip::SpecFiles::of(specs[i]).spec);
    const auto size = pipeline::output_size(spec, settings);
    if (std::max(size.width, size.height) <= static_cast<int>(records::longest_export_side)) continue;
    const auto& title = get(get(spec, "metadata"), "title");
    Report::warn(module, "the chosen size is larger than an export can be",
                 {{"spec", specs[i]},
                  {"width", size.width},
                  {"height", size.height},
                  {"largest", records::longest_export_side}});
    // A clip without a title is named by its place in the list, counted from 1.
    fail("The clip " + (title.is_string() ? in_quotes(title.get<std::string>()) : std::to_string(i + 1)) +
         " could not be made at " + std::to_string(size.width) + " \u00d7 " + std::to_string(size.height) +
         " pixels: an export is at most " + std::to_string(records::longest_export_side) +
         " pixels on its long side. Choose another size or preset.");
  }
}

// The --spec options, each one document; --specs is the older list joined by commas.
std::vector<std::string> take_specs(std::vector<std::string>& args) {
  std::vector<std::string> specs;
  // An option needs a value after it to be taken. One that stands last stays in the arguments and
  // is left to the parser.
  for (std::size_t i = 0; i + 1 < args.size();) {
    if (args[i] != "--spec" && args[i] != "--specs") {
      ++i;
      continue;
    }
    if (args[i] == "--spec") {
      // Taken whole, so a path with a comma in it works here but not in the older list.
      specs.push_back(args[i + 1]);
    } else {
      for (std::size_t at = 0; at <= args[i + 1].size();) {
        // Without a further comma the piece runs to the end of the text. For "a,,b" the pieces are
        // a, an empty one that is skipped, and b; the position then passes the length and ends the
        // loop.
        const auto comma = std::min(args[i + 1].find(',', at), args[i + 1].size());
        if (comma > at) specs.push_back(args[i + 1].substr(at, comma - at));
        at = comma + 1;
      }
    }
    // The option and its value leave together. The index stays, because the next argument has
    // moved into its place.
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i + 2));
  }
  return specs;
}

}  // namespace

// Works in two parts. First the options, the folder and the picture sizes are checked for the
// whole list, so that a refusal there leaves no clip written. Then each clip is linked from an
// earlier export or encoded, and a failure ends the run with the clips before it kept.
int export_clips(std::span<const std::string> given) {
  std::vector<std::string> args(given.begin(), given.end());
  constexpr std::array options{format_option,
                               OptionSpec{"work-dir", true},
                               OptionSpec{"into", true},
                               OptionSpec{"container", true},
                               OptionSpec{"video-codec", true},
                               OptionSpec{"video-bitrate", true},
                               OptionSpec{"quality", true},
                               OptionSpec{"height", true},
                               OptionSpec{"frame-rate", true},
                               OptionSpec{"audio-bitrate", true},
                               OptionSpec{"range-start-ms", true},
                               OptionSpec{"range-end-ms", true},
                               OptionSpec{"copy-audio", false},
                               OptionSpec{"no-captions", false},
                               OptionSpec{"no-watermark", false},
                               OptionSpec{"log-json", false}};
  // The help also lists the two document options. The parser's own list lacks them, because
  // take_specs has removed them by then; it therefore has to run before the parsing.
  std::vector<OptionSpec> described(options.begin(), options.end());
  described.insert(described.end(), {OptionSpec{"spec", true}, OptionSpec{"specs", true}});
  answer_help_if_asked("export", args, {}, described);
  const auto specs = take_specs(args);
  const auto parsed = Arguments::parse("export", args, {}, options);
  check_format(parsed);
  const auto format = read_format(parsed);
  const auto work = parsed.value("work-dir");
  const auto into_text = parsed.value("into");
  if (!work || !into_text) fail("Tell export where the job's folder is (--work-dir) and where to write (--into).");
  if (specs.empty()) fail("Tell export which clips to write, with --spec and a clip's document.");
  if (!json::is_valid_utf8(*into_text) || !json::is_valid_utf8(*work))
    fail("The export folder is named with characters that are not valid text, so it cannot be written.");
  install_process_guards(false);
  const std::filesystem::path into = std::filesystem::absolute(*into_text);
  std::error_code error;
  std::filesystem::create_directories(into, error);
  if (error) fail("The export folder " + into.string() + " could not be made: " + error.message() + ".");

  check_sizes(specs, format);

  const auto env = Environment::from_process();
  // Kept in the job's folder rather than beside the exports, so that an export into another folder
  // finds the earlier files too.
  ReuseRecord reuse(std::filesystem::absolute(*work) / reuse_record);
  json::Value clips = json::Value::array();
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const auto files = clip::SpecFiles::of(specs[i]);
    const json::Value spec = clip::read_spec(files.spec);
    // The place in the list stands in for a missing rank, in the logs, the answer and the title of
    // an untitled clip.
    const auto rank = pipeline::ms_or(get(spec, "clip"), "rank", i + 1);
    const std::string title = get(get(spec, "metadata"), "title").is_string()
                                  ? get(get(spec, "metadata"), "title").get<std::string>()
                                  : "Clip " + std::to_string(rank);
    const auto target = free_name(into, safe_name(title) + " " + shape_of(spec), format.extension());
    // The document's render digest stands for its content and the format's key for the settings.
    // The stem keeps two clips of the job apart even when both of those agree.
    const std::string key =
        pipeline::digest(json::write_value(get(spec, "render_digest")) + "\n" + format.key() + "\n" + files.stem);
    bool encoded = false;
    if (const auto earlier = reuse.find(key)) {
      Report::info(module, "reusing the file already exported from this spec", {{"rank", rank}});
      link_or_copy(*earlier, target);
    } else {
      Report::info(module, "exporting", {{"rank", rank}});
      pipeline::RenderSettings settings;
      // The library may answer 0 when it cannot tell the number of processors, so at least one
      // thread is asked for.
      settings.threads = std::max(1u, std::thread::hardware_concurrency());
      settings.captions = format.captions;
      settings.watermark = format.watermark;
      settings.short_side = format.short_side;
      settings.frame_rate = format.frame_rate;
      settings.range_start_ms = format.range_start;
      settings.range_end_ms = format.range_end;
      // Copying is a wish, not a demand: where the rendered file's sound will not do, the reason
      // is logged and the sound is encoded.
      if (format.copy_audio) {
        const auto why = why_sound_is_encoded(env, format, files, spec);
        if (why.empty())
          settings.audio_from = files.video();
        else
          Report::info(module, "encoding the sound again instead of copying it", {{"rank", rank}, {"reason", why}});
      }
      // Has to come after the choice above, since an empty audio_from is what tells that the sound
      // must be encoded.
      settings.encoding = format.encoding(!settings.audio_from.empty());
      settings.container = format.container;
      // Every file with words carries them as a track, even when they are kept out of the
      // picture; ffmpeg refuses an empty subtitle file, so a clip without words has none.
      const std::uint64_t end = format.range_end > 0 ? format.range_end : clip::playing_ms(spec);
      // Only phrases inside the exported part are taken, so a part without words ends up without a
      // subtitle track.
      const auto words =
          pipeline::srt_document(pipeline::phrases_inside(pipeline::shown_phrases(spec), format.range_start, end));
      // Declared outside the branch so that it lives until the render below has used the subtitle
      // file.
      std::optional<PartialFile> track;
      if (!words.empty()) {
        track.emplace(partial_name(target).string() + ".srt");
        if (auto written = core::write_file_atomically(track->path(), words); !written)
          fail("The subtitles of the export could not be written: " + written.error());
        settings.subtitles = track->path();
        // WebM carries WebVTT text and mp4 its own timed text, so the codec follows the container.
        settings.subtitle_codec = format.container == "webm" ? "webvtt" : "mov_text";
      }
      PartialFile video(partial_name(target));
      pipeline::render_spec(env, spec, pipeline::recording_of(spec, files.job), settings, video.path(),
                            [&](double fraction) {
                              Report::info(module, "render progress", {{"fraction", fraction}});
                            });
      // Reached only when the render returned without throwing, so the final name never stands for
      // a half-written video.
      video.keep_as(target);
      encoded = true;
    }
    const auto bytes = std::filesystem::file_size(target, error);
    // A linked file is not noted again: the record goes on naming the file that was first encoded.
    if (encoded) reuse.remember(key, target, bytes);
    total += bytes;
    clips.push_back({{"rank", rank}, {"path", target.string()}, {"bytes", bytes}, {"encoded", encoded}});
  }
  print_answer(json::Value{{"directory", into.string()}, {"clips", clips}, {"bytes", total}});
  return 0;
}

}  // namespace quesk::commands
