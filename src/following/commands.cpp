/*
 * Declares the commands and the event through which the page follows subjects. Each table entry
 * pairs a command's name, run mode and arguments with a lambda that reads those arguments by name
 * and calls the follow job, the jobs table or the stored subjects.
 */
#include "following/commands.h"

#include "following/subjects.h"

namespace quesk::following {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;
using Context = CommandContext;

const std::vector<Command<Context>> table = {
    {"track_subject",
     async,
     {project_id, clip_rank, record_arg<records::TrackingAsk>("ask")},
     page_type<Tracks>,
     [](Context& c, const Args& args) {
       // Runs async because the call returns after the engine has ended; cancel_tracking has to
       // get through in the meantime.
       return answer(run_follow_job(c, args.uuid("id"), args.integer("rank"), args.get<records::TrackingAsk>("ask")));
     }},
    {"cancel_tracking",
     sync,
     {project_id, clip_rank},
     page_null,
     [](Context& c, const Args& args) {
       return answer(c.follow.cancel({args.uuid("id"), args.integer("rank")}));
     }},
    {"subjects_at",
     sync,
     {project_id, {"sourceMs", integer}},
     page_type<std::vector<SubjectBox>>,
     [](Context& c, const Args& args) {
       return answer(subjects_at(c.jobs.paths.library_root, args.uuid("id"), args.integer("sourceMs")));
     }},
    {"subject_track",
     sync,
     {project_id, {"key", text}},
     nullptr,
     [](Context& c, const Args& args) -> Answer {
       // The return type is spelled out so that the error and the value convert to one type.
       auto tracking = subject_track(c.jobs.paths.library_root, args.uuid("id"), args.text("key"));
       if (!tracking) return Error{tracking.error()};
       return answer_value(*tracking);
     }},
};

}  // namespace

std::span<const command::Command<CommandContext>> commands() { return table; }

std::span<const command::EventDeclaration> events() {
  // Static, because the returned span points into this array after the function has returned.
  static constexpr command::EventDeclaration declared[] = {command::page_event(follow_progress)};
  return declared;
}

}  // namespace quesk::following
