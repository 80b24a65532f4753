/*
 * Registers the project, library and engine commands, each as a small handler that reads its
 * arguments, calls into jobs, repository or engine and turns the result into an answer. The
 * handlers run after register_project_commands has returned and keep references into the AppState,
 * so the state must outlive them. Probing a source and pulling a model also register with the work
 * gate, which ties them to the update mark of restart_after_update.
 */
#include "jobs/project_commands.h"
#include "app/commands.h"
#include "engine/doctor.h"
#include "engine/models.h"
#include "engine/probe.h"
#include "jobs/job_worker.h"
#include "records/project_query.h"
#include "repository/library_scan.h"

namespace quesk::app {

namespace {

// A failed store result becomes its display text as the error; a good one is answered as a record,
// so T must be a type that answer_record takes.
template <class T>
Answer answer(const repository::ProjectStoreResult<T>& result) {
  if (!result) return Error{result.error().display()};
  return answer_record(*result);
}

// The free and total space are not measured in this edition; the page treats null as unknown.
struct DiskSpace {
  std::optional<std::uint64_t> free_bytes;
  std::optional<std::uint64_t> total_bytes;

  static const auto& record() {
    static const auto r = json::record<DiskSpace>("DiskSpace",  //
                                                  json::field("free_bytes", &DiskSpace::free_bytes),
                                                  json::field("total_bytes", &DiskSpace::total_bytes));
    return r;
  }
};

}  // namespace

void register_project_commands(Dispatcher& dispatcher, AppState& state, const jobs::GrantFile& grant) {
  jobs::JobContext& jobs = state.jobs();
  // A handler that captures this by reference refers to the path inside the state, not to this
  // local name, so it stays valid after the return.
  const auto& root = jobs.paths.library_root;

  dispatcher.handle("create_project", [&jobs](const Args& args) {
    std::optional<records::JobOptions> options;
    // Null is tested first, so that it reaches create_project as no options instead of being read
    // as a record.
    if (!args.value("options").is_null()) options = records::job_options_from_value(args.value("options")).value();
    return answer(jobs::create_project(jobs, args.text("name"), args.text("sourcePath"), std::move(options)));
  });
  dispatcher.handle("retry_project",
                    [&jobs](const Args& args) { return answer(jobs::retry_project(jobs, args.uuid("id"))); });

  dispatcher.handle("list_projects_page", [&root](const Args& args) {
    return answer(repository::list_projects_for_page(root, args.get<records::ProjectQuery>("asked")));
  });
  dispatcher.handle("library_digest", [&root](const Args& args) {
    return answer(repository::list_projects_for_digest(root, args.integer("recent")));
  });
  dispatcher.handle("search_library", [&root](const Args& args) {
    return answer(repository::search_project_records(root, args.text("query")));
  });
  // The return type is spelled out because the two returns differ, an Error and the text that
  // serialize_project_rows has filled.
  dispatcher.handle("queued_projects", [&jobs](const Args&) -> Answer {
    std::string out;
    if (auto written = records::serialize_project_rows(jobs::queued_projects(jobs), out); !written) {
      return Error{written.error()};
    }
    return out;
  });
  dispatcher.handle("transcript_words",
                    [&jobs](const Args& args) { return answer(jobs::transcript_words(jobs, args.uuid("id"))); });

  dispatcher.handle("reorder_queue", [&jobs](const Args& args) {
    const auto ids = args.get<std::vector<core::Uuid>>("ids");
    return answer_record(jobs::reorder_queue(jobs, ids));
  });
  dispatcher.handle("delete_project",
                    [&jobs](const Args& args) { return answer(jobs::delete_project(jobs, args.uuid("id"))); });
  dispatcher.handle("sources_usage",
                    [&jobs](const Args&) { return answer_value(json::Value(jobs::sources_usage(jobs))); });
  dispatcher.handle("disk_space", [](const Args&) { return answer_record(DiskSpace{}); });
  dispatcher.handle("set_clip_verdict", [&jobs](const Args& args) {
    std::optional<records::ClipVerdict> verdict;
    // A null verdict is handed on as nullopt, apart from any real ClipVerdict.
    if (!args.value("verdict").is_null()) verdict = args.get<records::ClipVerdict>("verdict");
    return answer(jobs::set_clip_verdict(jobs, args.uuid("id"), args.integer("rank"), verdict));
  });
  dispatcher.handle("set_uploads_clips", [&jobs](const Args& args) {
    return answer(jobs::set_uploads_clips(jobs, args.uuid("id"), args.boolean("uploads")));
  });
  // The grant is copied into the handler, since the parameter refers to the caller's function,
  // which may be gone by the time the command is called.
  dispatcher.handle("project_source", [&jobs, grant](const Args& args) {
    return answer(jobs::project_source(jobs, args.uuid("id"), grant));
  });
  dispatcher.handle("remove_project_media", [&jobs](const Args& args) {
    return answer(jobs::remove_project_media(jobs, args.uuid("id"), args.uuid("media")));
  });

  dispatcher.handle("inspect_source", [&jobs](const Args& args) -> Answer {
    // The registration has to stay in a named local: it then lasts until the probe has returned,
    // while a temporary would be destroyed at the end of this line. During an update the probe is
    // not started and the gate's own error is answered.
    auto registration = jobs.gate->refuse_while_updating();
    if (!registration) return Error{registration.error()};
    return answer(engine::probe_with_engine(jobs.paths.engine, args.text("path")));
  });

  const engine::EngineSetup& engine = jobs.paths.engine;
  dispatcher.handle("engine_doctor", [&engine](const Args&) { return answer(engine::run_engine_doctor(engine)); });
  dispatcher.handle("list_models", [&engine](const Args&) { return answer(engine::list_engine_models(engine)); });
  dispatcher.handle("pull_model", [&jobs](const Args& args) -> Answer {
    // Held in the same way for the whole pull, however long the model takes.
    auto registration = jobs.gate->refuse_while_updating();
    if (!registration) return Error{registration.error()};
    return answer(engine::pull_engine_model(jobs.paths.engine, args.text("name")));
  });
}

}  // namespace quesk::app
