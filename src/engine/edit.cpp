/*
 * Hands one change to a one-off engine run as its input and reads the output as an Edited.
 */
#include "engine/edit.h"

#include "core/paths.h"

namespace quesk::engine {

json::Value edit_change(const json::Value& change) {
  // The caller's change keeps its nulls, and an absent title stays absent.
  json::Value sent = change;
  if (sent.is_object())
    for (const char* text : {"title", "description"})
      if (auto member = sent.find(text); member != sent.end() && member->is_null()) *member = "";
  return sent;
}

std::string edit_input(const json::Value& change) { return json::write_value(edit_change(change)); }

Result<Edited> edit_with_engine(const EngineSetup& setup, const std::filesystem::path& spec,
                                const json::Value& change) {
  auto end =
      EngineRun(setup, {"edit", core::display_path(spec), "--format", "json"}).with_input(edit_input(change)).run();
  // Three failures stay apart: no finished run, a run that ended without success, and an answer
  // that does not read as Edited.
  if (!end) return Error{end.error()};
  if (!end->succeeded()) return Error{end->failure()};
  auto edited = json::read_from_bytes<Edited>(end->output);
  if (!edited) return Error{"the engine answered oddly: " + edited.error()};
  return std::move(*edited);
}

}  // namespace quesk::engine
