/*
 * Builds engine command lines and lets many tests share the result of one costly run. first_run
 * keeps the engine's exit code and standard error on disk beside the work folder, so a test
 * process that did not start the engine can rebuild the same Run from those files. A test that
 * changes a work folder takes a copy through copy_of first, and the name of that copy is the job
 * identifier that talk_project parses. Helper files that cannot be written and an outcome that
 * cannot be read raise std::runtime_error.
 */
#include "pipeline_runs.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

#include "core/files.h"
#include "core/json_record.h"
#include "engine/results_intake.h"

namespace quesk::engine_test {

std::vector<std::string> pipeline_args(const std::filesystem::path& source, const std::filesystem::path& work,
                                       std::vector<std::string> extra, unsigned threads) {
  std::vector<std::string> args{"pipeline",   source.string(),     "--output",     work.string(), "--preset",
                                "podcast",    "--caption-style",   "bold_social",  "--pace",      "natural",
                                "--model",    "large-v3",          "--count",      "1",           "--length",
                                "short",      "--preview",         "--first-pass", "--format",    "json",
                                "--log-json", "--exit-with-parent"};
  for (std::size_t i = 0; i < extra.size(); ++i) {
    // An option already on the line keeps its place and only its value changes: {"--count", "3"}
    // turns the "1" after --count into "3" and uses up both items. --aspect is not among the
    // defaults, so it and its value are appended in two turns of the loop.
    const auto given = std::find(args.begin(), args.end(), extra[i]);
    if (given != args.end() && given + 1 != args.end() && i + 1 < extra.size() && !extra[i + 1].starts_with("--")) {
      *(given + 1) = extra[++i];
    } else {
      args.push_back(extra[i]);
    }
  }
  args.insert(args.end(), {"--threads", std::to_string(threads)});
  return args;
}

ScopedVariable::ScopedVariable(const char* name, const std::string& value) : name_(name) {
  ::setenv(name, value.c_str(), 1);
}

// Unsets the variable instead of putting an earlier value back. Only the pointer to the name is
// kept, so the string must outlive the object, as a literal does.
ScopedVariable::~ScopedVariable() { ::unsetenv(name_); }

std::filesystem::path hanging_ffmpeg(const std::filesystem::path& folder, const std::string& hangs_on,
                                     const std::filesystem::path& pid_file) {
  const auto script = folder / "ffmpeg";
  // exec keeps the shell's process id, so the number written by echo $$ is also that of the sleep.
  // The real ffmpeg is looked up on PATH, so the folder of this script must not come first there,
  // or the script would start itself.
  const std::string text = "#!/bin/sh\nfor a in \"$@\"; do\n  case \"$a\" in\n    " + hangs_on + ") echo $$ > '" +
                           pid_file.string() + "'; exec sleep 600;;\n  esac\ndone\nexec ffmpeg \"$@\"\n";
  if (!core::write_file_atomically(script, text)) throw std::runtime_error("write");
  ::chmod(script.c_str(), 0755);
  return script;
}

records::PipelineOutcome outcome_in(const std::filesystem::path& work) {
  auto outcome = json::read_from_bytes<records::PipelineOutcome>(read_text(work / "pipeline.json"));
  if (!outcome) throw std::runtime_error(outcome.error());
  return *outcome;
}

FirstRun first_run(const std::string& name, const std::filesystem::path& source, const std::string& work_name,
                   const std::vector<std::string>& extra) {
  const auto shared = shared_folder(name, [&](const std::filesystem::path& folder) {
    const auto run = run_engine(pipeline_args(source, folder / work_name, extra));
    if (!core::write_file_atomically(folder / "stderr.txt", run.err) ||
        !core::write_file_atomically(folder / "exit.txt", std::to_string(run.exit_code)))
      throw std::runtime_error("write");
  });
  // A failed run is stored and returned like any other, so callers check the exit code before they
  // rely on the work folder.
  return {shared / work_name, Run{std::stoi(read_text(shared / "exit.txt")), "", read_text(shared / "stderr.txt")}};
}

const FirstRun& talk_first_run() {
  static const FirstRun run = first_run("first run", media().talk, "it's [a], work:dir", {"--aspect", "9:16,1:1"});
  return run;
}

const std::filesystem::path& longer_talk() {
  static const auto talk =
      shared_folder("longer talk",
                    [](const std::filesystem::path& folder) {
                      make_talk(folder / "talk.mp4",
                                "Short videos travel far when they get to the point. Open with the question "
                                "your viewers already have. Show the answer on screen, then say it again in "
                                "plain words. Cut every pause that does not help the story. End on the one "
                                "thing you want people to remember, and stop there.",
                                30);
                    }) /
      "talk.mp4";
  return talk;
}

std::filesystem::path copy_of(const std::filesystem::path& work, const std::string& name) {
  // Named as a job's own work folder, so that the application acts on its documents.
  const auto copy = temp_folder(name) / "0b7e4d0c-3a51-4c2e-9f4a-7d1c2b3a4e5f";
  std::filesystem::copy(work, copy,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  return copy;
}

// The sink captures this, so the object must stay where it was built. The context is declared
// after the queue and the events because its initialiser uses the queue and its sink fills the
// events.
RecordingJobContext::RecordingJobContext(const std::filesystem::path& library, const std::filesystem::path& work)
    : context{{library, library, {QUESK_ENGINE_PATH, {.jobs_dir = work.parent_path()}}, {}},
              queue,
              jobs::WorkGate::create(),
              [this](std::string_view name, std::string_view payload) -> Status {
                events.emplace_back(name, json::parse_value(payload).value());
                return {};
              }} {}

records::Project talk_project(const std::filesystem::path& work) {
  records::Project project;
  project.id = core::Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e").value();
  project.source_path = media().talk;
  project.job.working_directory = work;
  // The folder's name must parse as a UUID, which copy_of provides.
  project.job.engine_job_id = core::Uuid::parse(work.filename().string()).value();
  project.job.state = records::JobState::completed;
  if (!engine::take_pipeline_results(project, work)) throw std::runtime_error("the talk's results");
  for (auto& clip : project.clips) {  // the copy's own files, never the shared run's
    clip.path = work / "clips" / clip.path.filename();
    clip.spec_path = work / "clips" / clip.spec_path->filename();
  }
  return project;
}

}  // namespace quesk::engine_test
