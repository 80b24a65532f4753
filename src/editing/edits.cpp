/*
 * Applies changes to clip documents through the engine and then brings the project record into
 * step. Both entry points check the wording first, hold the gate against active work, edit the
 * documents and only then update the record, marking the project's sync state as pending. The
 * documents come first: once the engine has changed one, a failure to update the record is logged
 * and the edit still counts as done. A single edit copies wording, layout, times and excerpt back
 * from the saved document, while a change to many clips records the edit time.
 */
#include "editing/edits.h"

#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "core/files.h"
#include "core/log.h"
#include "core/paths.h"
#include "repository/project_store.h"

namespace quesk::editing {

namespace {

constexpr std::string_view target = "quesk::editing";

// A missing or wrongly typed member reads as an empty object, so nested lookups can be chained
// without checks. The result refers into the given value, which must outlive it.
const json::Value& member_or_empty(const json::Value& value, std::string_view name) {
  static const json::Value empty = json::Value::object();
  if (!value.is_object()) return empty;
  const auto found = value.find(name);
  return found != value.end() && found->is_object() ? *found : empty;
}

std::optional<std::string> text_member(const json::Value& object, std::string_view name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::uint64_t whole_ms(const json::Value& object, std::string_view name, std::uint64_t fallback) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_number() || found->get<double>() < 0) return fallback;
  return static_cast<std::uint64_t>(std::llround(found->get<double>()));
}

// What the edited clip says: its caption words in order, corrected texts included.
// None when the document holds no caption track to read them from.
std::optional<std::string> spoken_words(const json::Value& spec) {
  const json::Value& phrases = member_or_empty(member_or_empty(spec, "captions"), "track").value("phrases", json::Value());
  // None differs from empty text: with none the caller keeps the old excerpt, while an empty
  // phrase list gives "" and clears it.
  if (!phrases.is_array()) return std::nullopt;
  std::string text;
  for (const auto& phrase : phrases) {
    const auto words = phrase.is_object() ? phrase.find("words") : phrase.end();
    if (!phrase.is_object() || words == phrase.end() || !words->is_array()) continue;
    // Words without text are skipped before the space is added, so "good", "" and "day" give "good
    // day" with a single space.
    for (const auto& word : *words)
      if (const auto said = word.is_object() ? text_member(word, "text") : std::nullopt; said && !said->empty())
        text += (text.empty() ? "" : " ") + *said;
  }
  return text;
}

// The clip record brought into step with its edited document.
void take_edit(records::Clip& clip, const json::Value& change, const std::optional<json::Value>& spec,
               const engine::Edited& edited, std::uint64_t now) {
  // Set even when the document could not be read back, since the edit itself took place.
  clip.edited_at_ms = now;
  if (!spec) return;
  const json::Value& metadata = member_or_empty(*spec, "metadata");
  // The change says which members to touch, but the values come from the saved document. A title
  // that is null or absent there empties the clip's title.
  if (change.is_object()) {
    if (change.contains("title")) clip.title = text_member(metadata, "title");
    if (change.contains("description")) clip.description = text_member(metadata, "description");
    if (change.contains("hashtags")) {
      clip.hashtags.clear();
      if (const auto tags = metadata.find("hashtags"); tags != metadata.end() && tags->is_array())
        for (const auto& tag : *tags)
          if (tag.is_string()) clip.hashtags.push_back(tag.get<std::string>());
    }
  }
  // What follows describes the clip's own document. If the engine's result names another one, or
  // the clip has none, only the edit time and the wording are taken.
  if (!clip.spec_path || !core::same_path(*clip.spec_path, edited.spec_path)) return;
  const json::Value& reframe = member_or_empty(member_or_empty(*spec, "frame"), "reframe");
  // Without a layout text, both the layout and its fallback stay as they were. With one, a missing
  // fallback clears the old one, which belonged to the earlier layout.
  if (const auto layout = text_member(reframe, "layout")) {
    clip.layout = *layout;
    const auto fallback = reframe.find("fallback");
    clip.layout_fallback = fallback != reframe.end() && fallback->is_object() ? std::optional(*fallback) : std::nullopt;
  }
  const json::Value& span = member_or_empty(member_or_empty(*spec, "source"), "span");
  // The clip's present times are the fallbacks: a span with only a start of 1200.4 sets the start
  // to 1200 and keeps the end.
  clip.start_ms = whole_ms(span, "start", clip.start_ms);
  clip.end_ms = whole_ms(span, "end", clip.end_ms);
  clip.removed_ms = edited.removed_ms;
  clip.played_ms = edited.duration_ms;
  if (auto said = spoken_words(*spec)) clip.excerpt = std::move(*said);
}

// The clip's wording in a change: texts (null empties a title or a description)
// and a list of texts. The engine takes anything there, which would reach the
// clip record as nothing; the rest of a change it checks itself, in these words.
Status check_wording(const json::Value& change) {
  // A change that is no object has no wording to check and is left to the engine.
  if (!change.is_object()) return {};
  for (const char* text : {"title", "description"}) {
    const auto member = change.find(text);
    if (member != change.end() && !member->is_string() && !member->is_null())
      return Error{"The change's “" + std::string(text) + "” must be text or null."};
  }
  const auto tags = change.find("hashtags");
  // An empty list passes, which is how a change removes all hashtags.
  if (tags != change.end() &&
      (!tags->is_array() || !std::all_of(tags->begin(), tags->end(), [](const json::Value& tag) { return tag.is_string(); })))
    return Error{"The change's “hashtags” must be a list of texts."};
  return {};
}

// A missing file and a damaged one both give none; take_edit then records only the time.
std::optional<json::Value> read_document(const std::filesystem::path& path) {
  auto bytes = core::read_file(path);
  if (!bytes) return std::nullopt;
  auto value = json::parse_value(*bytes);
  if (!value) return std::nullopt;
  return std::move(*value);
}

}  // namespace

std::vector<std::filesystem::path> own_clip_documents(const records::Project& project,
                                                      const std::filesystem::path& jobs,
                                                      std::optional<std::uint64_t> except_rank) {
  std::vector<std::filesystem::path> documents;
  for (const auto& clip : project.clips) {
    // An empty except_rank equals no rank, so no clip is left out on its account.
    if (clip.rank == except_rank || !clip.spec_path) continue;
    if (auto own = repository::own_clip_document(project.job, *clip.spec_path, jobs)) {
      documents.push_back(std::move(*own));
    } else {
      core::log_warn(target, "a clip document outside the project's work folder was left alone",
                     {{"path", core::display_path(*clip.spec_path)}});
    }
  }
  return documents;
}

Result<engine::Edited> edit_clip(jobs::JobContext& jobs, const core::Uuid& id, std::uint64_t rank,
                                 const json::Value& change) {
  if (auto checked = check_wording(change); !checked) return Error{checked.error()};
  auto guard = jobs.gate->hold_active_work();
  if (!guard) return Error{guard.error()};
  // Kept to the end of the function, so the gate stays held through both the edit and the record
  // update. Letting it go earlier would allow other work in between the two.
  const auto held = std::move(*guard).wake_worker_on_release(jobs.queue.wake_channel());
  const auto& projects = jobs.paths.library_root;
  auto spec = repository::find_idle_project_clip(projects, id, rank, jobs.paths.engine.tools.jobs_dir);
  if (!spec) return Error{spec.error()};
  auto edited = jobs.edits->edit(jobs.paths.engine, *spec, change);
  if (!edited) return Error{edited.error()};

  const std::uint64_t now = core::now_ms();
  // Read only after the edit, so the record is taken from what was saved and not from what was
  // asked for.
  const auto document = read_document(edited->spec_path);
  auto saved = repository::update_project(projects, id, [&](records::Project& project) -> Status {
    for (auto& clip : project.clips)
      if (clip.rank == rank) take_edit(clip, change, document, *edited, now);
    project.sync.state = records::SyncState::pending;
    return {};
  });
  // The document is already changed at this point, so the caller still gets the edit's result.
  if (!saved) core::log_warn(target, "an edited clip could not be recorded", {{"error", saved.error()}});
  return std::move(*edited);
}

Result<std::uint64_t> apply_to_project_clips(jobs::JobContext& jobs, const core::Uuid& id, std::uint64_t except_rank,
                                             json::Value change, bool dry_run) {
  if (auto checked = check_wording(change); !checked) return Error{checked.error()};
  auto guard = jobs.gate->hold_active_work();
  if (!guard) return Error{guard.error()};
  const auto held = std::move(*guard).wake_worker_on_release(jobs.queue.wake_channel());
  const auto& projects = jobs.paths.library_root;
  auto project = repository::load_project(projects, id);
  if (!project) return Error{project.error().display()};
  // Checked while the gate is held and before any document is touched; a job that has not ended
  // may still be at work on its clips.
  if (!records::is_end_state(project->job.state)) return Error{repository::still_running_text};
  const auto documents = own_clip_documents(*project, jobs.paths.engine.tools.jobs_dir, except_rank);
  // Counts the documents that would be tried, after the same checks as a real run. With three
  // documents of which one later fails, the dry run says 3 and the real one 2.
  if (dry_run) return documents.size();

  const std::uint64_t now = core::now_ms();
  // One time for all documents, the same that the records get below. A time already in the change
  // is kept for the documents.
  if (change.is_object() && !change.contains("edited_at_ms")) change["edited_at_ms"] = now;
  std::vector<std::filesystem::path> done;
  std::optional<std::string> first_failure;
  // A failure does not stop the loop: the remaining documents are still tried, and the first error
  // is kept in case none succeeds.
  for (const auto& document : documents) {
    auto edited = jobs.edits->edit(jobs.paths.engine, document, change);
    if (edited) {
      done.push_back(document);
      continue;
    }
    core::log_warn(target, "a clip did not take the change given to every clip",
                   {{"spec", core::display_path(document)}, {"error", edited.error()}});
    if (!first_failure) first_failure = edited.error();
  }
  // An error only when every attempt failed. A project with no documents to change has no failure
  // either and gives 0.
  if (done.empty() && first_failure) return Error{*first_failure};
  if (!done.empty()) {
    auto saved = repository::update_project(projects, id, [&](records::Project& record) -> Status {
      bool marked = false;
      // Clips are matched by the path of their document, so those whose edit failed keep their old
      // time.
      for (auto& clip : record.clips)
        if (clip.spec_path && std::any_of(done.begin(), done.end(), [&](const std::filesystem::path& path) {
              return core::same_path(path, *clip.spec_path);
            })) {
          clip.edited_at_ms = now;
          marked = true;
        }
      // If no clip in the record matches an edited document, the sync state stays as it was.
      if (marked) record.sync.state = records::SyncState::pending;
      return {};
    });
    if (!saved) core::log_warn(target, "edited clips could not be recorded", {{"error", saved.error()}});
  }
  return done.size();
}

}  // namespace quesk::editing
