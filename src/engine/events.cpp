/*
 * Reads the engine's output lines one at a time, for two separate uses. parse_engine_event turns a
 * log line into a typed event for the program, while forward_engine_log picks the text worth
 * showing and adds it to the caller's RecentLines. Both trim the line, parse it as JSON and look
 * members up through the same small helpers. Nothing is kept here between lines, and a line that
 * does not fit is passed over without an error.
 */
#include "engine/events.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/json.h"
#include "core/json_record.h"
#include "core/unicode.h"

namespace quesk::engine {
namespace {

using Kind = EngineEvent::Kind;

struct EventMessage {
  std::string_view message;
  Kind kind;
};

// Messages are compared whole, so a reworded one in the engine makes its event vanish silently.
// ModelFallback has no row because its members identify it, not its message. The array size must
// equal the number of rows: with spare places, an empty message would match a blank row and count
// as StageStarted.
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
  const auto found = object.find(name);
  // The pointer leads into the object, so it is good only while that object lives.
  return found == object.end() ? nullptr : &*found;
}

bool is_text(const json::Value* value, std::string_view text) {
  // A null value answers false, so the result of member() can be passed straight in.
  return value && value->is_string() && value->get_ref<const std::string&>() == text;
}

// The line's JSON value, or none when the trimmed line is not JSON.
std::optional<json::Value> json_of_line(std::string_view trimmed) {
  auto parsed = json::parse_value(trimmed);
  if (!parsed) return std::nullopt;
  return std::move(parsed.value());
}

std::optional<records::JobState> job_state(const json::Value* value) {
  // A missing member and one that does not read as a state both end as none.
  if (!value) return std::nullopt;
  auto state = json::read_from_value<records::JobState>(*value);
  if (!state) return std::nullopt;
  return *state;
}

std::optional<double> fraction(const json::Value* value) {
  // Whole numbers count too: 1 gives 1.0. The range is not checked.
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

// "name: value", a text value without its quotes.
std::string value_piece(const std::string& name, const json::Value& value) {
  return name + ": " + (value.is_string() ? value.get<std::string>() : json::write_value(value));
}

// The message with every other field, the pieces in byte order.
std::string message_with_fields(const std::string& message, const json::Value& fields) {
  // The message "slow" with path "a" and tries 3 becomes "slow (path: a, tries: 3)". Sorting makes
  // the text independent of the order in which the members were written.
  std::vector<std::string> pieces;
  for (const auto& [name, value] : fields.items())
    if (name != "message") pieces.push_back(value_piece(name, value));
  if (pieces.empty()) return message;
  std::sort(pieces.begin(), pieces.end());
  std::string text = message + " (";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) text += ", ";
    text += pieces[i];
  }
  return text + ")";
}

const std::string* text_of(const json::Value* value) {
  return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// A warning that a built-in model stands in for an installed one: its role is
// the stage that says so ("quesk::speech").
std::optional<EngineEvent> model_fallback(const json::Value& line, const json::Value& fields) {
  const auto* stand_in = text_of(member(fields, "stand_in"));
  const auto* reason = text_of(member(fields, "reason"));
  const auto* target = text_of(member(line, "target"));
  constexpr std::string_view engine_prefix = "quesk::";
  // Level and target sit on the line itself, stand_in and reason inside its fields. When one of
  // them does not fit, the caller goes on to read the line as an ordinary message.
  if (!is_text(member(line, "level"), "WARN") || !stand_in || !reason || !target || !target->starts_with(engine_prefix))
    return std::nullopt;
  EngineEvent event;
  event.kind = Kind::ModelFallback;
  event.fallback = {target->substr(engine_prefix.size()), *stand_in, *reason};
  return event;
}

}  // namespace

std::optional<EngineEvent> parse_engine_event(std::string_view line) {
  const auto value = json_of_line(core::trim_white_space(line));
  if (!value) return std::nullopt;
  // Members may be wrapped in "fields" or stand directly on the line: {"message":"exporting"} and
  // {"fields":{"message":"exporting"}} both give Exporting. A "fields" that is not an object gives
  // no event, without a second try on the outer members.
  const json::Value* fields = value->is_object() ? member(*value, "fields") : nullptr;
  const json::Value& source = fields ? *fields : *value;
  if (!source.is_object()) return std::nullopt;
  if (fields) {
    // Comes before the message lookup, which would drop a warning whose text is not in the table.
    if (auto fallback = model_fallback(*value, *fields)) return fallback;
  }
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
      // Without a readable state the whole event is dropped; otherwise the default, queued, would
      // pass for a reported one.
      const auto state = job_state(member(source, event.kind == Kind::JobStateChanged ? "state" : "stage"));
      if (!state) return std::nullopt;
      event.state = *state;
      break;
    }
    case Kind::StageProgress: {
      const auto stage = job_state(member(source, "stage"));
      const auto value = fraction(member(source, "fraction"));
      // Half an event is of no use: stage and fraction must both be there.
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
      // Only an unsigned whole number is taken: 3 stays 3 and 0 stays 0, while -1, 2.5, "2" or a
      // missing rank become 1.
      event.rank = rank && rank->is_number_unsigned() ? rank->get<std::uint64_t>() : 1;
      break;
    }
    case Kind::QuickLook:
    case Kind::Exporting:
    case Kind::ReusedExport:
    // No row of the table leads here; the case is listed so that the switch names every kind.
    case Kind::ModelFallback:
      break;
  }
  return event;
}

void forward_engine_log(RecentLines& lines, std::string_view line) {
  const std::string_view trimmed = core::trim_white_space(line);
  if (trimmed.empty()) return;
  const auto value = json_of_line(trimmed);
  // Text that is not JSON did not come from the JSON log, so it is kept as it is, trimmed.
  if (!value) {
    lines.add(std::string(trimmed));
    return;
  }
  // Valid JSON without the shape of a log line is dropped, not shown as text: a line holding just
  // 42 adds nothing.
  if (!value->is_object()) return;
  const json::Value* fields = member(*value, "fields");
  if (!fields || !fields->is_object()) return;
  const json::Value* message = member(*fields, "message");
  if (!message || !message->is_string()) return;
  const std::string& text = message->get_ref<const std::string&>();
  // Tested before the level, so these messages are dropped even as warnings or errors. Kept, they
  // would push the useful lines out of the bounded RecentLines.
  if (std::find(progress_messages.begin(), progress_messages.end(), text) != progress_messages.end()) return;

  const json::Value* level = member(*value, "level");
  // An error skips both tests below and is always added with its values. A missing level counts as
  // neither error nor warning, so only the message is added.
  if (!is_text(level, "ERROR")) {
    // The inference runtime's own warnings are noise to the user; its errors are not.
    if (is_text(member(*value, "target"), "ort::logging")) return;
    if (!is_text(level, "WARN")) {
      lines.add(text);
      return;
    }
  }
  lines.add(message_with_fields(text, *fields));
}

}  // namespace quesk::engine
