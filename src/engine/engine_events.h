#pragma once
// What every engine run shares on the application's side: its environment, the
// reading of its JSON log lines as progress events, the tail of its output kept
// for the failure text, the exit-status sentences and the tracking command line.
// Nothing here starts a process or keeps state beyond what is handed in.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/job_state.h"

namespace quesk::engine {

// The tool and folder paths fixed at start-up, copied by every engine run.
struct ToolPaths {
  std::filesystem::path ffmpeg, ffprobe, models_dir, jobs_dir, sources_dir, presets_dir, media_dir, brand_dir,
      library_dir;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// The variables set on top of the inherited environment of each engine run.
// The two intelligence variables are always present and empty, so that nothing
// from the user's own environment reaches the engine under those names.
Environment engine_environment(const ToolPaths& paths);

// One progress or state event read from an engine log line.
struct EngineEvent {
  enum class Kind {
    StageStarted,
    StageFinished,
    StageSkipped,
    JobStateChanged,
    QuickLook,
    PreviewReady,
    RenderProgress,
    Exporting,
    ReusedExport,
    TrackProgress,
    StageProgress,
  };

  Kind kind = Kind::QuickLook;
  records::JobState state = records::JobState::queued;  // the stage or the new state
  std::string path;                                     // PreviewReady
  std::uint64_t rank = 0;                               // PreviewReady
  double fraction = 0;                                  // as the engine wrote it, not clamped

  friend bool operator==(const EngineEvent&, const EngineEvent&) = default;
};

// The event of one output line, or none when the line is not one.
std::optional<EngineEvent> parse_engine_event(std::string_view line);

// The tail of one run's output, oldest first, kept within about 4000 bytes.
class RecentLines {
 public:
  // Adds the line, then drops the oldest lines while more than one is held and
  // together (each with its line feed) they pass the bound. One line longer
  // than the bound stays whole.
  void add(std::string line);

  const std::deque<std::string>& lines() const { return lines_; }
  bool empty() const { return lines_.empty(); }

  static constexpr std::size_t max_bytes = 4000;

 private:
  std::deque<std::string> lines_;
  std::size_t bytes_ = 0;  // sum of (length + 1) over the lines
};

// Adds what a user should see of one output line: plain text as it is, an
// engine warning or error with its values, another log line's message alone;
// progress lines and blank lines add nothing.
void forward_engine_log(RecentLines& lines, std::string_view line);

// One standard-error line of a run: its event, or, when it is none, its
// reading added to the recent lines.
std::optional<EngineEvent> read_engine_line(RecentLines& lines, std::string_view line);

// The failure text of a run: its recent lines joined by line feeds, or the
// exit-status sentence when it left none.
std::string engine_error_from_lines(RecentLines lines, std::optional<int> exit_code);

// The sentence for how a run ended; no code means it ended without one.
std::string engine_exit_message(std::optional<int> exit_code);

// The failure text of a run whose error output is read whole when it ends:
// its last line that is not blank, or the exit-status sentence.
std::string engine_error_from_output(std::string_view error_output, std::optional<int> exit_code);

// The reading state of a run whose standard error arrives in raw chunks.
struct EngineOutput {
  std::string pending;  // received since the last line feed
  RecentLines lines;
};

// Appends a chunk and reads each line it completes: events go to `on_event`,
// everything else to the recent lines.
void feed_engine_output(EngineOutput& output, std::string_view chunk,
                        const std::function<void(const EngineEvent&)>& on_event);

// For a run that ended without success: reads what is still pending as its
// last line and gives the run's failure text.
std::string handle_engine_output_line(EngineOutput& output, std::optional<int> exit_code);

// The arguments of the subject-tracking run; a thread count of 0 is written as 1.
std::vector<std::string> engine_track_args(const std::filesystem::path& spec, const std::filesystem::path& work_dir,
                                           const std::filesystem::path& request, unsigned threads);

// Appends "--<name>" and the value, which the caller has already written as text.
void push_arg_value(std::vector<std::string>& args, std::string_view name, std::string value);

}  // namespace quesk::engine
