/*
 * Maps command names to the functions that act on projects, the job queue and the engine. Each
 * entry pairs declared arguments and an answer type with a small handler that unpacks the
 * arguments, calls one function with the shared job context and wraps what comes back. Two of the
 * commands that start engine work pass through unless_updating first. The handlers keep no state
 * of their own: what they share lives in the context.
 */
#include "jobs/commands.h"

#include "engine/doctor.h"
#include "engine/models.h"
#include "engine/probe.h"
#include "jobs/downloaded_source.h"
#include "jobs/job_worker.h"
#include "repository/project_store.h"

namespace quesk::jobs {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;
using Context = CommandContext;

// Refuses engine work while an update is being installed.
template <class Work>
Answer unless_updating(Context& c, Work&& work) {
  // The registration stays in a local so that it lives until work() has returned. When the gate
  // refuses, its own text is the answer and work() is not called.
  auto registration = c.jobs.gate->refuse_while_updating();
  if (!registration) return Error{registration.error()};
  return work();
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

const ArgSpec options{"options", optional_record, records::job_options_problem, page_type<records::JobOptions>};

// answer() wraps results that can carry an error, such as a loaded project; answer_record() takes
// a finished record and answer_value() a bare JSON value.
const std::vector<Command<Context>> table = {
    {"job_queue",
     inline_call,
     {},
     page_type<records::QueueStatus>,
     [](Context& c, const Args&) { return answer_record(c.jobs.queue.queue_status()); }},
    {"cancel_job",
     inline_call,
     {project_id},
     page_null,
     [](Context& c, const Args& args) { return answer(cancel_job(c.jobs, args.uuid("id"))); }},
    {"get_project",
     inline_call,
     {project_id},
     page_type<records::Project>,
     [](Context& c, const Args& args) {
       // This reads the stored record, into which a running job saves as it goes, so the state
       // answered may be that of a job under way.
       return answer(repository::load_project(c.jobs.paths.library_root, args.uuid("id")));
     }},
    {"remove_downloaded_source",
     inline_call,
     {project_id},
     page_type<records::Project>,
     [](Context& c, const Args& args) { return answer(remove_downloaded_source(c.jobs, args.uuid("id"))); }},
    {"set_safe_mode",
     sync,
     {{"on", boolean}},
     page_type<bool>,
     [](Context& c, const Args& args) { return answer_value(json::Value(set_safe_mode(c.jobs, args.boolean("on")))); }},
    {"safe_mode",
     sync,
     {},
     page_type<bool>,
     [](Context& c, const Args&) { return answer_value(json::Value(c.jobs.queue.safe_mode())); }},
    {"queued_projects",
     sync,
     {},
     page_type<std::vector<records::ProjectRow>>,
     [](Context& c, const Args&) -> Answer {
       // The rows are written into `out` as text, which is the answer itself and does not pass
       // through answer(). The lambda names its return type because its two returns, an Error and
       // a string, differ in type.
       std::string out;
       if (auto written = records::serialize_project_rows(queued_projects(c.jobs), out); !written)
         return Error{written.error()};
       return out;
     }},
    {"create_project",
     async,
     {{"name", text}, {"sourcePath", text}, options},
     page_type<records::Project>,
     [](Context& c, const Args& args) {
       std::optional<records::JobOptions> chosen;
       // value() is called without a test, so this relies on the check named in the `options` spec
       // having turned away a record that cannot be read. A null leaves `chosen` empty, which
       // tells create_project that no options were picked.
       if (!args.value("options").is_null()) chosen = records::job_options_from_value(args.value("options")).value();
       return answer(create_project(c.jobs, args.text("name"), args.text("sourcePath"), std::move(chosen)));
     }},
    {"retry_project",
     async,
     {project_id},
     page_null,
     [](Context& c, const Args& args) { return answer(retry_project(c.jobs, args.uuid("id"))); }},
    {"delete_project",
     sync,
     {project_id},
     page_null,
     [](Context& c, const Args& args) { return answer(delete_project(c.jobs, args.uuid("id"))); }},
    {"reorder_queue",
     sync,
     {record_arg<std::vector<core::Uuid>>("ids")},
     page_type<records::QueueStatus>,
     [](Context& c, const Args& args) {
       return answer_record(reorder_queue(c.jobs, args.get<std::vector<core::Uuid>>("ids")));
     }},
    {"project_source",
     async,
     {project_id},
     page_type<ProjectSource>,
     [](Context& c, const Args& args) { return answer(project_source(c.jobs, args.uuid("id"), c.grant)); }},
    {"set_clip_verdict",
     sync,
     {project_id, {"rank", integer}, record_arg<records::ClipVerdict>("verdict", optional_record)},
     page_type<records::Project>,
     [](Context& c, const Args& args) {
       // The verdict is declared as optional_record and so is read as a std::optional; the type
       // given to get() has to keep matching the spec.
       return answer(set_clip_verdict(c.jobs, args.uuid("id"), args.integer("rank"),
                                      args.get<std::optional<records::ClipVerdict>>("verdict")));
     }},
    {"set_uploads_clips",
     sync,
     {project_id, {"uploads", boolean}},
     page_type<records::Project>,
     [](Context& c, const Args& args) {
       return answer(set_uploads_clips(c.jobs, args.uuid("id"), args.boolean("uploads")));
     }},
    {"sources_usage",
     sync,
     {},
     page_type<std::uint64_t>,
     [](Context& c, const Args&) { return answer_value(json::Value(sources_usage(c.jobs))); }},
    {"disk_space", sync, {}, page_type<DiskSpace>, [](Context&, const Args&) { return answer_record(DiskSpace{}); }},
    {"transcript_words",
     sync,
     {project_id},
     page_type<std::vector<engine::SpokenSegment>>,
     [](Context& c, const Args& args) { return answer(transcript_words(c.jobs, args.uuid("id"))); }},
    {"remove_project_media",
     sync,
     {project_id, {"media", uuid}},
     page_type<std::vector<records::ProjectMedia>>,
     [](Context& c, const Args& args) {
       // Both ids have the same type, so the compiler would not notice a swap: the project comes
       // first, then the media item.
       return answer(remove_project_media(c.jobs, args.uuid("id"), args.uuid("media")));
     }},
    {"inspect_source",
     async,
     {{"path", text}},
     page_type<engine::Probed>,
     [](Context& c, const Args& args) {
       // The probe sits in a lambda so that it starts after the gate has agreed and ends before
       // the registration is dropped. Capturing by reference is enough, as unless_updating calls
       // it before returning.
       return unless_updating(
           c, [&] { return answer(engine::probe_with_engine(c.jobs.paths.engine, args.text("path"))); });
     }},
    {"engine_doctor",
     async,
     {},
     page_type<engine::DoctorReport>,
     [](Context& c, const Args&) { return answer(engine::run_engine_doctor(c.jobs.paths.engine)); }},
    {"list_models",
     async,
     {},
     page_type<std::vector<engine::ModelStatus>>,
     [](Context& c, const Args&) { return answer(engine::list_engine_models(c.jobs.paths.engine)); }},
    {"pull_model",
     async,
     {{"name", text}},
     page_null,
     [](Context& c, const Args& args) {
       // Gated like inspect_source, and for as long as the pull lasts. engine_doctor and
       // list_models call the engine without asking the gate.
       return unless_updating(
           c, [&] { return answer(engine::pull_engine_model(c.jobs.paths.engine, args.text("name"))); });
     }},
};

}  // namespace

// A view of `table`, not a copy; it stays usable until the program ends.
std::span<const command::Command<CommandContext>> commands() { return table; }

}  // namespace quesk::jobs
