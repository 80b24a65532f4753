#pragma once
// Structured log: one line per event on standard output, filtered by target.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quesk::core {

// In order of growing detail.
enum class Level { error, warn, info, debug, trace };

struct Field {
  std::string key;
  std::string value;
};

// Which events are written, from directives such as "warn,quesk_desktop::jobs=debug".
// A directive is a level ("off" for none) or "target=level"; a target covers
// itself and everything below it ("jobs" covers "jobs::queue", not "jobsx").
// The longest matching target decides, else the bare level, else info.
class Filter {
 public:
  Filter() = default;  // info and above everywhere

  static Result<Filter> parse(std::string_view directives);

  bool enabled(Level level, std::string_view target) const;

 private:
  // How many levels are shown, counted from error: 0 is off, 3 is info.
  struct Directive {
    std::string target;
    int shown;
  };

  int default_shown_ = 3;
  std::vector<Directive> directives_;
};

struct LogSettings {
  Filter filter;
  bool colour = false;
  std::string problem;  // why the filter text was not used, if it was not
};

// The settings for the values of QUESK_LOG and NO_COLOR (null when unset):
// an unset or unreadable filter means info; any non-empty NO_COLOR turns colour off.
LogSettings log_settings_from(const char* quesk_log, const char* no_color);

// Reads the environment and installs the settings; later calls do nothing.
// Until then, info and above are written without colour.
void init_logging();

void log(Level level, std::string_view target, std::string_view message, std::initializer_list<Field> fields = {});

inline void log_error(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  log(Level::error, target, message, fields);
}
inline void log_warn(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  log(Level::warn, target, message, fields);
}
inline void log_info(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  log(Level::info, target, message, fields);
}
inline void log_debug(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  log(Level::debug, target, message, fields);
}

// One line, newline included: "2024-05-01T12:34:56.789Z  INFO target: message key=value".
std::string format_line(std::uint64_t unix_ms, Level level, std::string_view target, std::string_view message,
                        std::span<const Field> fields, bool colour);

}  // namespace quesk::core
