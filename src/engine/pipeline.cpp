/*
 * Runs the engine's pipeline for a project: writes the chapters file, builds the arguments, then
 * waits for the run under the caller's stop registration, event handler and silence watch.
 */
#include "engine/pipeline.h"

#include "engine/pipeline_args.h"
#include "records/engine_command_line.h"

namespace quesk::engine {

Outcome<EngineEnd, EngineRunError> run_pipeline(const EngineSetup& setup, const records::Project& project,
                                                const PipelineRunSettings& settings, StopRegistration& stop,
                                                const EventHandler& on_event, const SilenceWatch& silence) {
  // Must come first, since the arguments name this file; a failed write ends here, before an
  // engine is started.
  if (auto written = write_source_chapters(project); !written) return EngineRunError::storage(written.error());
  auto arguments = build_pipeline_args(project);
  if (settings.vocabulary)
    push_arg_value(arguments, records::pipeline_option::vocabulary, absolute_path(*settings.vocabulary).string());
  push_arg_value(arguments, records::pipeline_option::threads, std::to_string(settings.threads));
  const std::string temp = settings.temp_folder.string();
  // Programs look for the temporary folder under different names, so all three point to the same
  // one.
  auto end = EngineRun(setup, std::move(arguments), {{"TMPDIR", temp}, {"TMP", temp}, {"TEMP", temp}})
                 .run(on_event, &stop, &silence);
  if (!end) return EngineRunError::message(end.error());  // already says the engine could not start
  return std::move(*end);
}

}  // namespace quesk::engine
