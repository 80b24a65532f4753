#pragma once
// Pipeline runs the engine's tests share: the command line, the outcome, and
// first runs that every test process of one run of the suite reuses.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "engine_support.h"
#include "jobs/job_queue.h"
#include "jobs/jobs.h"
#include "jobs/work_gate.h"
#include "records/pipeline.h"
#include "records/project.h"

namespace quesk::engine_test {

// The application's command line for a preview run on `source`, with `extra`
// options; one the line already has takes the value given in `extra`.
std::vector<std::string> pipeline_args(const std::filesystem::path& source, const std::filesystem::path& work,
                                       std::vector<std::string> extra = {}, unsigned threads = 4);

// pipeline.json, read by the application's reader.
records::PipelineOutcome outcome_in(const std::filesystem::path& work);

struct FirstRun {
  std::filesystem::path work;
  Run run;  // its exit code and standard error
};

// A run on `source` into the work folder `work_name`, made once under `name`.
FirstRun first_run(const std::string& name, const std::filesystem::path& source, const std::string& work_name,
                   const std::vector<std::string>& extra);

// The run on the generated talk, in 9:16 and 1:1, into a work folder whose
// name holds quotes, brackets and colons (they reach the filter graph).
const FirstRun& talk_first_run();

// A 30 s talk, long enough for its speech to be cut into several chunks.
const std::filesystem::path& longer_talk();

// Environment for the engines a test starts while it lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
};

// A stand-in for ffmpeg that hangs without a word when one of its arguments
// matches `hangs_on` (a shell pattern), leaving its process id in `pid_file`,
// and is the real ffmpeg otherwise.
std::filesystem::path hanging_ffmpeg(const std::filesystem::path& folder, const std::string& hangs_on,
                                     const std::filesystem::path& pid_file);

// A private copy of a work folder, for a run that changes it, named as a job's own.
std::filesystem::path copy_of(const std::filesystem::path& work, const std::string& name);

// A finished project of the talk's run whose results and clips are those in `work`.
records::Project talk_project(const std::filesystem::path& work);

// A job context over the library folder, with the jobs folder that holds
// `work`, that keeps every event sent to the page.
struct RecordingJobContext {
  RecordingJobContext(const std::filesystem::path& library, const std::filesystem::path& work);

  std::vector<std::pair<std::string, json::Value>> events;
  jobs::WakeChannel wake;
  jobs::JobQueue queue{wake};
  jobs::JobContext context;
};

}  // namespace quesk::engine_test
