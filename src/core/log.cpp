/*
 * Turns each event into one escaped line of text and writes it to standard output when the filter
 * admits its level and target. init_logging builds the settings once from the environment and
 * publishes them through an atomic pointer; log reads that pointer without a lock and falls back
 * to defaults while it is null. A mutex covers just the write and flush, so threads format their
 * lines in parallel yet whole lines never mix.
 */
#include "core/log.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "core/clock.h"

namespace quesk::core {
namespace {

// Indexed by the number of levels shown, so "off" shows none.
constexpr std::array<std::string_view, 6> filter_level_names = {"off", "error", "warn", "info", "debug", "trace"};
// Indexed by the value of Level, as are the colours, so the order must follow the enum. Five
// characters each keep the text after them aligned.
constexpr std::array<std::string_view, 5> padded_level_names = {"ERROR", " WARN", " INFO", "DEBUG", "TRACE"};
constexpr std::array<std::string_view, 5> level_colours = {"\x1b[31m", "\x1b[33m", "\x1b[32m", "\x1b[34m", "\x1b[35m"};
constexpr std::string_view colour_reset = "\x1b[0m";

// The result is a view into the argument; text of blanks alone gives an empty view.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Folds ASCII letters only, whatever the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The index found is itself the answer: "warn" sits at 2, so two levels, error and warn, are
// shown. Only the given name is lowered, so the table must stay in lower case.
std::optional<int> levels_shown(std::string_view name) {
  for (std::size_t i = 0; i < filter_level_names.size(); ++i) {
    const auto candidate = filter_level_names[i];
    // Sizes are compared first because std::equal reads as many characters of the candidate as the
    // name has.
    if (name.size() == candidate.size() &&
        std::equal(name.begin(), name.end(), candidate.begin(), [](char a, char b) { return lower(a) == b; })) {
      return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

bool valid_target(std::string_view target) {
  if (target.empty()) return false;
  for (const char c : target) {
    const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alphanumeric && c != '_' && c != '-' && c != '.' && c != ':') return false;
  }
  return true;
}

// Letter case counts here, unlike in level names.
bool covers(std::string_view directive_target, std::string_view target) {
  if (!target.starts_with(directive_target)) return false;
  return target.size() == directive_target.size() || target.substr(directive_target.size()).starts_with("::");
}

// Where char is signed, bytes from 0x80 up are negative; without the cast they would count as
// control characters and UTF-8 text would be escaped.
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// Control characters are spelled out so that an event stays on one line and
// a file name cannot send escape sequences to the terminal.
void append_escaped(std::string& line, std::string_view text, bool quoted) {
  for (const char c : text) {
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if (c == '\t') {
      line += "\\t";
    } else if (is_control(c)) {
      // Room for a backslash, "x", two hex digits and the closing NUL.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
      line += escaped;
    } else if (quoted && (c == '"' || c == '\\')) {
      line += '\\';
      line += c;
    } else {
      line += c;
    }
  }
}

void append_value(std::string& line, std::string_view value) {
  // An empty value is written as "" so that it stays visible, and a space or "=" inside a value
  // cannot be taken for the start of the next field.
  const bool quoted = value.empty() || std::any_of(value.begin(), value.end(), [](char c) {
                        return c == ' ' || c == '"' || c == '=' || c == '\\' || is_control(c);
                      });
  if (quoted) line += '"';
  append_escaped(line, value, quoted);
  if (quoted) line += '"';
}

void append_timestamp(std::string& line, std::uint64_t unix_ms) {
  using namespace std::chrono;
  constexpr std::uint64_t ms_per_day = 86'400'000;
  // For 90'061'001 ms the division gives day 1 and the remainder 3'661'001 ms, so the text is
  // 1970-01-02T01:01:01.001Z.
  const year_month_day date{sys_days{days{static_cast<days::rep>(unix_ms / ms_per_day)}}};
  const auto ms_of_day = static_cast<unsigned>(unix_ms % ms_per_day);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02u:%02u:%02u.%03uZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), ms_of_day / 3'600'000,
                ms_of_day / 60'000 % 60, ms_of_day / 1000 % 60, ms_of_day % 1000);
  line += text;
}

// Null until init_logging stores its settings, which are const and live until exit, so readers
// need no lock.
std::atomic<const LogSettings*> installed_settings{nullptr};

const LogSettings& current_settings() {
  static const LogSettings before_init;
  // Pairs with the release store in init_logging: a thread that sees the pointer also sees the
  // finished settings.
  const auto* installed = installed_settings.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : before_init;
}

std::mutex& output_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

// "warn,jobs=debug" sets default_shown_ to 2 and stores jobs with 4. The last bare level wins, and
// one bad directive rejects the whole text.
Result<Filter> Filter::parse(std::string_view directives) {
  Filter filter;
  while (!directives.empty()) {
    const auto comma = directives.find(',');
    const auto directive = trim(directives.substr(0, comma));
    // Without the npos case, comma + 1 would wrap to 0 and the loop would never end.
    directives = comma == std::string_view::npos ? std::string_view{} : directives.substr(comma + 1);
    if (directive.empty()) continue;

    auto equals = directive.find('=');
    // A bare target shows everything of that target.
    const bool bare_target = equals == std::string_view::npos && !levels_shown(directive) && valid_target(directive);
    // Acts as if "=" stood at the end, so the code below takes the whole directive as the target.
    if (bare_target) equals = directive.size();
    const auto level_name = bare_target                        ? std::string_view("trace")
                            : equals == std::string_view::npos ? directive
                                                               : trim(directive.substr(equals + 1));
    const auto shown = levels_shown(level_name);
    if (!shown) {
      auto problem = "unknown log level `" + std::string(level_name) + "`";
      if (equals != std::string_view::npos) problem += " in `" + std::string(directive) + "`";
      return Error{problem};
    }
    if (equals == std::string_view::npos) {
      filter.default_shown_ = *shown;
      continue;
    }
    const auto target = trim(directive.substr(0, equals));
    if (!valid_target(target)) return Error{"invalid log target in `" + std::string(directive) + "`"};
    // A repeated target replaces the earlier entry; enabled would otherwise keep the first of two
    // equally long matches.
    const auto same = std::find_if(filter.directives_.begin(), filter.directives_.end(),
                                   [&](const Directive& existing) { return existing.target == target; });
    if (same != filter.directives_.end()) {
      same->shown = *shown;
    } else {
      filter.directives_.push_back({std::string(target), *shown});
    }
  }
  return filter;
}

bool Filter::enabled(Level level, std::string_view target) const {
  int shown = default_shown_;
  std::size_t longest = 0;
  for (const auto& directive : directives_) {
    if (directive.target.size() > longest && covers(directive.target, target)) {
      shown = directive.shown;
      longest = directive.target.size();
    }
  }
  // Levels count from 0, so info (2) passes when 3 are shown, and nothing passes at 0.
  return static_cast<int>(level) < shown;
}

LogSettings log_settings_from(const char* quesk_log, const char* no_color) {
  LogSettings settings;
  settings.colour = no_color == nullptr || *no_color == '\0';
  if (quesk_log != nullptr) {
    auto parsed = Filter::parse(quesk_log);
    if (parsed) {
      settings.filter = std::move(*parsed);
    } else {
      // The filter keeps its default here; init_logging reports the problem.
      settings.problem = parsed.error();
    }
  }
  return settings;
}

void init_logging() {
  static std::once_flag once;
  std::call_once(once, [] {
    static const LogSettings settings = log_settings_from(std::getenv("QUESK_LOG"), std::getenv("NO_COLOR"));
    // Installed before the warning below, so that log already uses these settings for it.
    installed_settings.store(&settings, std::memory_order_release);
    if (!settings.problem.empty()) {
      log_warn("quesk_desktop::log", "log filter not understood, using info", {{"problem", settings.problem}});
    }
  });
}

void log(Level level, std::string_view target, std::string_view message, std::initializer_list<Field> fields) {
  const auto& settings = current_settings();
  // Checked first, so a hidden event costs neither a clock reading nor formatting.
  if (!settings.filter.enabled(level, target)) return;
  const auto line = format_line(now_ms(), level, target, message, std::span<const Field>(fields.begin(), fields.size()),
                                settings.colour);
  const std::lock_guard lock(output_mutex());
  std::fwrite(line.data(), 1, line.size(), stdout);
  // Flushed per event, so a line does not linger in the buffer if the process dies.
  std::fflush(stdout);
}

std::string format_line(std::uint64_t unix_ms, Level level, std::string_view target, std::string_view message,
                        std::span<const Field> fields, bool colour) {
  const auto index = static_cast<std::size_t>(level);
  std::string line;
  append_timestamp(line, unix_ms);
  line += ' ';
  // Added raw, since append_escaped would spell out the escape character.
  if (colour) line += level_colours[index];
  line += padded_level_names[index];
  if (colour) line += colour_reset;
  line += ' ';
  append_escaped(line, target, false);
  line += ": ";
  append_escaped(line, message, false);
  for (const auto& field : fields) {
    line += ' ';
    append_escaped(line, field.key, false);
    line += '=';
    append_value(line, field.value);
  }
  line += '\n';
  return line;
}

}  // namespace quesk::core
