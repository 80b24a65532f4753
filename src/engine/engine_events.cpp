/*
 * Turns raw engine output into progress events and into the text shown when a run fails. Chunks
 * gather in EngineOutput::pending until a line feed completes a line; the line is tried as an
 * event first, and only if it is none does the log filter decide what goes into RecentLines. After
 * a failure, handle_engine_output_line reads the unfinished rest and joins the kept lines, or
 * falls back to a sentence for the exit code. The environment and the tracking arguments of a run
 * are built here too.
 */
#include "engine/engine_events.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/json.h"
#include "core/json_record.h"
#include "core/paths.h"
#include "core/unicode.h"

namespace quesk::engine {
namespace {

using Kind = EngineEvent::Kind;

struct EventMessage {
  std::string_view message;
  Kind kind;
};

// Messages are compared whole and byte for byte, so a message the engine words differently is no
// event. A row added without raising the 11 does not compile.
constexpr std::array<EventMessage, 11> event_messages{{
    {"stage started", Kind::StageStarted},
    {"stage finished", Kind::StageFinished},
    {"stage skipped, reusing earlier work", Kind::StageSkipped},
    {"job state changed", Kind::JobStateChanged},
    {"taking a quick look before cutting the rest", Kind::QuickLook},
    {"preview ready", Kind::PreviewReady},
    {"render progress", Kind::RenderProgress},
    {"exporting", Kind::Exporting},
    {"reusing the file already exported from this spec", Kind::ReusedExport},
    {"track progress", Kind::TrackProgress},
    {"stage progress", Kind::StageProgress},
}};

// Progress lines come many times a second and say nothing about a failure.
constexpr std::array<std::string_view, 3> progress_messages{"stage progress", "track progress", "render progress"};

// The member's value, or null when the object has no such member.
const json::Value* member(const json::Value& object, const char* name) {
  // The result points into the object and is valid only as long as that is.
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

bool is_text(const json::Value* value, std::string_view text) {
  return value && value->is_string() && value->get_ref<const std::string&>() == text;
}

// The line's JSON value, or none when the trimmed line is not JSON.
std::optional<json::Value> json_of_line(std::string_view trimmed) {
  auto parsed = json::parse_value(trimmed);
  if (!parsed) return std::nullopt;
  return std::move(parsed.value());
}

// A missing value and an unreadable one both give none, so callers need a single check.
std::optional<records::JobState> job_state(const json::Value* value) {
  if (!value) return std::nullopt;
  auto state = json::read_from_value<records::JobState>(*value);
  if (!state) return std::nullopt;
  return *state;
}

// Whole numbers count too: 1 reads as 1.0.
std::optional<double> fraction(const json::Value* value) {
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

// "name: value", a text value without its quotes.
std::string value_piece(const std::string& name, const json::Value& value) {
  return name + ": " + (value.is_string() ? value.get<std::string>() : json::write_value(value));
}

// The message with every other field, the pieces in byte order.
std::string message_with_fields(const std::string& message, const json::Value& fields) {
  std::vector<std::string> pieces;
  for (const auto& [name, value] : fields.items())
    if (name != "message") pieces.push_back(value_piece(name, value));
  // Message "load failed" with stage "cut" and code 3 gives "load failed (code: 3, stage: cut)"; a
  // message alone gets no brackets.
  if (pieces.empty()) return message;
  std::sort(pieces.begin(), pieces.end());
  std::string text = message + " (";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) text += ", ";
    text += pieces[i];
  }
  return text + ")";
}

std::string path_text(const std::filesystem::path& path) { return core::display_path(path); }

}  // namespace

// The same paths give an equal list, which EditSession::edit compares to tell whether its running
// engine still fits. The sources, media, brand and library folders are not passed on, so a change
// in those does not show here.
Environment engine_environment(const ToolPaths& paths) {
  return {
      {"QUESK_TOOLS__FFMPEG", path_text(paths.ffmpeg)},
      {"QUESK_TOOLS__FFPROBE", path_text(paths.ffprobe)},
      {"QUESK_WORKSPACE__MODELS_DIR", path_text(paths.models_dir)},
      {"QUESK_WORKSPACE__WORK_DIR", path_text(paths.jobs_dir)},
      {"QUESK_WORKSPACE__PRESETS_DIR", path_text(paths.presets_dir)},
      {"QUESK_INTELLIGENCE__HOST", ""},
      {"QUESK_INTELLIGENCE__TOKEN", ""},
  };
}

// A known message whose needed member is missing or unreadable gives no event at all;
// read_engine_line then treats the line as a log line.
std::optional<EngineEvent> parse_engine_event(std::string_view line) {
  const auto value = json_of_line(core::trim_white_space(line));
  if (!value) return std::nullopt;
  // The members may sit under `fields` or at the top level. A `fields` that is present but not an
  // object ends the reading; the top level is not tried then.
  const json::Value* fields = value->is_object() ? member(*value, "fields") : nullptr;
  const json::Value& source = fields ? *fields : *value;
  if (!source.is_object()) return std::nullopt;
  const json::Value* message = member(source, "message");
  if (!message || !message->is_string()) return std::nullopt;

  const auto known = std::find_if(event_messages.begin(), event_messages.end(), [&](const EventMessage& m) {
    return m.message == message->get_ref<const std::string&>();
  });
  if (known == event_messages.end()) return std::nullopt;

  EngineEvent event;
  event.kind = known->kind;
  switch (event.kind) {
    case Kind::StageStarted:
    case Kind::StageFinished:
    case Kind::StageSkipped:
    case Kind::JobStateChanged: {
      // A state change names its state under `state`, the three stage events under `stage`.
      const auto state = job_state(member(source, event.kind == Kind::JobStateChanged ? "state" : "stage"));
      if (!state) return std::nullopt;
      event.state = *state;
      break;
    }
    case Kind::StageProgress: {
      const auto stage = job_state(member(source, "stage"));
      const auto value = fraction(member(source, "fraction"));
      if (!stage || !value) return std::nullopt;
      event.state = *stage;
      event.fraction = *value;
      break;
    }
    case Kind::RenderProgress:
    case Kind::TrackProgress: {
      const auto value = fraction(member(source, "fraction"));
      if (!value) return std::nullopt;
      event.fraction = *value;
      break;
    }
    case Kind::PreviewReady: {
      const json::Value* path = member(source, "path");
      if (!path || !path->is_string()) return std::nullopt;
      event.path = path->get<std::string>();
      // A rank the engine got wrong still shows the preview, as the first clip.
      const json::Value* rank = member(source, "rank");
      // A rank of -1, 2.0 or "2" counts as wrong here and becomes 1.
      event.rank = rank && rank->is_number_unsigned() ? rank->get<std::uint64_t>() : 1;
      break;
    }
    case Kind::QuickLook:
    case Kind::Exporting:
    case Kind::ReusedExport:
      break;
  }
  return event;
}

void RecentLines::add(std::string line) {
  // Counted before the move, after which the length of `line` can no longer be relied on.
  bytes_ += line.size() + 1;
  lines_.push_back(std::move(line));
  // Lines of 2500 and 1600 bytes count 2501 + 1601 = 4102, so the older one goes and 1601 remains;
  // a sum of exactly 4000 stays.
  while (lines_.size() > 1 && bytes_ > max_bytes) {
    bytes_ -= lines_.front().size() + 1;
    lines_.pop_front();
  }
}

void forward_engine_log(RecentLines& lines, std::string_view line) {
  const std::string_view trimmed = core::trim_white_space(line);
  if (trimmed.empty()) return;
  const auto value = json_of_line(trimmed);
  if (!value) {
    lines.add(std::string(trimmed));
    return;
  }
  // Valid JSON that is no object, such as a bare 42, adds nothing, though it might look like plain
  // text.
  if (!value->is_object()) return;
  const json::Value* fields = member(*value, "fields");
  // A log line with its message at the top level is dropped here, although parse_engine_event can
  // read an event from that form.
  if (!fields || !fields->is_object()) return;
  const json::Value* message = member(*fields, "message");
  if (!message || !message->is_string()) return;
  const std::string& text = message->get_ref<const std::string&>();
  // This comes before the level is looked at, so a progress message is dropped even when logged as
  // an error.
  if (std::find(progress_messages.begin(), progress_messages.end(), text) != progress_messages.end()) return;

  const json::Value* level = member(*value, "level");
  if (!is_text(level, "ERROR")) {
    // The inference runtime's own warnings are noise to the user; its errors are not.
    if (is_text(member(*value, "target"), "ort::logging")) return;
    // A line without a level is treated like an informational one and keeps its message alone.
    if (!is_text(level, "WARN")) {
      lines.add(text);
      return;
    }
  }
  lines.add(message_with_fields(text, *fields));
}

std::optional<EngineEvent> read_engine_line(RecentLines& lines, std::string_view line) {
  auto event = parse_engine_event(line);
  // The event has to be tried first: forward_engine_log would keep a message such as "stage
  // started" as text for the user.
  if (!event) forward_engine_log(lines, line);
  return event;
}

std::string engine_error_from_lines(RecentLines lines, std::optional<int> exit_code) {
  if (lines.empty()) return engine_exit_message(exit_code);
  std::string text;
  for (const auto& line : lines.lines()) {
    text += line;
    text += '\n';
  }
  // At least one line was added above, so the character removed is the last line's feed.
  text.pop_back();
  return text;
}

std::string engine_exit_message(std::optional<int> exit_code) {
  if (!exit_code) return "The engine stopped without reporting why.";
  // Windows reports a failed start as an NTSTATUS code in the exit code's bits.
  const auto bits = static_cast<std::uint32_t>(*exit_code);
  // "0x", eight digits and the closing null take 11 of the 16 bytes.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(bits));
  const std::string windows_error = std::string(" (Windows error ") + hex + ")";
  // The exit code -1073741515 has the bits 0xC0000135 and takes the first case. The default prints
  // the signed number, so -1 stays "-1".
  switch (bits) {
    case 0xC0000135:
      return "The engine could not start because a library it needs is missing. Reinstalling QueskCut puts back the "
             "ones it ships with." +
             windows_error;
    case 0xC000007B:
    case 0xC0000139:
    case 0xC0000142:
      return "The engine could not start because a library it loads is damaged or the wrong version. Reinstalling "
             "QueskCut replaces the ones it ships with." +
             windows_error;
    case 0xC000001D:
      return "The engine stopped because this computer's processor lacks an instruction it uses: QueskCut needs a "
             "processor with AVX2." +
             windows_error;
    default:
      return "The engine stopped with exit code " + std::to_string(*exit_code) + ".";
  }
}

// Walks backwards from the end, one line per round. For "bad spec\r\n\n" the first two rounds see
// empty lines, and the third finds "bad spec" and returns "the engine refused: bad spec".
std::string engine_error_from_output(std::string_view error_output, std::optional<int> exit_code) {
  const std::string text = core::valid_text(error_output);
  std::size_t end = text.size();
  while (true) {
    // At 0 there is nothing left to search, and end - 1 would wrap round to the largest position.
    const std::size_t feed = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
    const std::size_t start = feed == std::string::npos ? 0 : feed + 1;
    std::string_view line(text.data() + start, end - start);
    // The carriage return belongs to the line ending only when a line feed follows; a last line
    // without one keeps it.
    if (end < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!core::trim_white_space(line).empty()) return "the engine refused: " + std::string(line);
    if (feed == std::string::npos) return engine_exit_message(exit_code);
    end = feed;
  }
}

// With "ab" pending, the chunk "c\nde" reads the line "abc" and leaves "de" for the next call.
// `on_event` runs in the middle of the loop, so it must not feed or change the same `output`.
void feed_engine_output(EngineOutput& output, std::string_view chunk,
                        const std::function<void(const EngineEvent&)>& on_event) {
  output.pending.append(chunk);
  std::size_t start = 0;
  for (std::size_t feed; (feed = output.pending.find('\n', start)) != std::string::npos; start = feed + 1) {
    const auto event = read_engine_line(output.lines, std::string_view(output.pending).substr(start, feed - start));
    if (event) on_event(*event);
  }
  // Erased once after the loop, because `start` and the views of the lines refer to positions in
  // `pending`.
  output.pending.erase(0, start);
}

std::string handle_engine_output_line(EngineOutput& output, std::optional<int> exit_code) {
  // Both members are left empty, so `output` holds nothing of this run afterwards.
  const std::string last = std::exchange(output.pending, {});
  // An event found in the last piece is not reported, and it adds nothing to the failure text.
  read_engine_line(output.lines, last);
  return engine_error_from_lines(std::exchange(output.lines, {}), exit_code);
}

std::vector<std::string> engine_track_args(const std::filesystem::path& spec, const std::filesystem::path& work_dir,
                                           const std::filesystem::path& request, unsigned threads) {
  std::vector<std::string> args{"track", path_text(spec)};
  push_arg_value(args, "request", path_text(request));
  push_arg_value(args, "work-dir", path_text(work_dir));
  push_arg_value(args, "threads", std::to_string(std::max(threads, 1u)));
  args.insert(args.end(), {"--exit-with-parent", "--format", "json"});
  return args;
}

// Name and value become two elements, as "--threads" and "4", so a path with spaces needs no
// quoting here.
void push_arg_value(std::vector<std::string>& args, std::string_view name, std::string value) {
  args.push_back("--" + std::string(name));
  args.push_back(std::move(value));
}

}  // namespace quesk::engine
