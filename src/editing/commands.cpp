/*
 * Declares the page's commands for clips and the progress events that go with them. Each table
 * entry ties a name and its argument list to a small handler, which reads the arguments, calls the
 * function that does the work and wraps its result as an answer. Renders and exports go through
 * the shared OutputRuns, which is also what output_runs lists for a page loaded again.
 */
#include "editing/commands.h"

#include "core/log.h"
#include "editing/edits.h"
#include "editing/export.h"
#include "editing/render.h"
#include "editing/stopped_exports.h"
#include "editing/subtitles.h"

namespace quesk::editing {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;
using Context = CommandContext;

// An entry holds the name, the run mode, the arguments, the answer's page type and the handler.
// Handlers fetch arguments by the names declared beside them, so a renamed argument must change in
// both places.
const std::vector<Command<Context>> table = {
    {"clip_spec",
     async,
     {project_id, clip_rank},
     nullptr,
     [](Context& c, const Args& args) -> Answer {
       auto document = clip_spec(c.jobs.paths.library_root, c.jobs.paths.engine.tools.jobs_dir, args.uuid("id"),
                                 args.integer("rank"), c.grant);
       // A clip that cannot be opened returns here, before the engine is started ahead for it.
       if (!document) return Error{document.error()};
       // The clip is open in the editor: its changes will go to the engine kept running.
       c.jobs.edits->start_ahead(c.jobs.paths.engine);
       return answer_value(*document);
     }},
    {"edit_clip",
     async,
     {project_id, clip_rank, {"change", json}},
     page_type<engine::Edited>,
     [](Context& c, const Args& args) {
       return answer(edit_clip(c.jobs, args.uuid("id"), args.integer("rank"), args.value("change")));
     }},
    {"apply_to_project_clips",
     async,
     {project_id, {"exceptRank", integer}, {"change", json}, {"dryRun", optional_boolean}},
     page_type<std::uint64_t>,
     [](Context& c, const Args& args) {
       // Without dryRun the value is false, so leaving it out changes the clips for real.
       return answer(apply_to_project_clips(c.jobs, args.uuid("id"), args.integer("exceptRank"), args.value("change"),
                                            args.optional_boolean("dryRun").value_or(false)));
     }},
    {"render_clip",
     async,
     {project_id, clip_rank, {"preview", boolean}},
     page_type<std::string>,
     [](Context& c, const Args& args) {
       // Read into locals because they are needed twice, to describe the run and to do the work.
       // The lambda borrows them, so it must be finished before this handler returns.
       const auto id = args.uuid("id");
       const auto rank = args.integer("rank");
       const bool preview = args.boolean("preview");
       return answer(c.outputs->run(c.jobs, "render", id, rank, preview,
                                    [&](jobs::JobContext& jobs) { return render_clip(jobs, id, rank, preview); }));
     }},
    {"export_clips",
     async,
     {project_id, record_arg<ExportSettings>("settings", optional_record), {"rank", optional_integer}},
     page_type<Exported>,
     [](Context& c, const Args& args) {
       const auto id = args.uuid("id");
       const auto rank = args.optional_integer("rank");
       // Settings that are left out become a default ExportSettings. A missing rank stays empty
       // and is passed on that way, both to the run's entry and to the export.
       const auto settings = args.get<std::optional<ExportSettings>>("settings").value_or(ExportSettings{});
       auto exported = c.outputs->run(c.jobs, "export", id, rank, false, [&](jobs::JobContext& jobs) {
         return export_clips(jobs, c.app_data, id, settings, rank);
       });
       // The page offers each file as a download, wherever the exports folder lies.
       if (exported) {
         // A file that cannot be granted is only logged: the export itself succeeded, and its
         // answer still lists the clip.
         for (const auto& clip : exported->clips) {
           if (auto granted = c.grant(clip.path); !granted) {
             core::log_warn("quesk_desktop::editing", "an exported clip cannot be offered as a download",
                            {{"path", clip.path.string()}, {"problem", granted.error()}});
           }
         }
       }
       // Moved only now, since the loop above still reads the exported clips.
       return answer(std::move(exported));
     }},
    {"output_runs",
     sync,
     {},
     page_type<std::vector<OutputRun>>,
     [](Context& c, const Args&) { return answer_record(c.outputs->list()); }},
    {"stopped_exports",
     sync,
     {},
     page_type<std::vector<StoppedExport>>,
     [](Context& c, const Args&) { return answer_record(stopped_exports(c.app_data)); }},
    {"save_subtitles",
     async,
     {{"suggestedName", text}, {"contents", text}},
     page_type<bool>,
     [](Context& c, const Args& args) {
       return answer(save_subtitles(c.dialogs, args.text("suggestedName"), args.text("contents")));
     }},
    {"translate_lines",
     async,
     {{"lines", text_list}, {"into", text}},
     page_type<json::Value>,
     [](Context& c, const Args& args) {
       return translate_lines(c.app_data, args.text_list("lines"), args.text("into"));
     }},
};

}  // namespace

// The span points into the table, which lives as long as the program. The table is filled during
// static initialisation, so a call from another file's static initialiser could find it still
// empty.
std::span<const command::Command<CommandContext>> commands() { return table; }

std::span<const command::EventDeclaration> events() {
  // Static, because the returned span only refers to the array and would dangle if it ended with
  // the call.
  static constexpr command::EventDeclaration declared[] = {command::page_event(render_progress),
                                                           command::page_event(export_progress)};
  return declared;
}

}  // namespace quesk::editing
