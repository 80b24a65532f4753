#pragma once
// One engine kept running for the clip editor's changes (`quesk edit
// --requests`), so that a change costs no engine start. Changes go one at a
// time through a pipe that only this process writes; the engine ends when the
// pipe closes, also when the application dies.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "core/process.h"
#include "engine/edit.h"

namespace quesk::engine {

class EditSession {
 public:
  EditSession();
  ~EditSession();
  EditSession(const EditSession&) = delete;
  EditSession& operator=(const EditSession&) = delete;

  // As `edit_with_engine`, with the same answers and failure texts. An engine
  // that cannot be kept running is started for this change alone.
  Result<Edited> edit(const EngineSetup& setup, const std::filesystem::path& spec, const json::Value& change);

  // Starts the engine in the background when none runs, so that the first
  // change of a clip just opened does not wait for an engine start.
  void start_ahead(const EngineSetup& setup);

 private:
  struct Running;
  // The answer of the running engine; none when the change never reached it.
  std::optional<Result<Edited>> ask(const std::string& request);
  Status start(const EngineSetup& setup);
  void end();

  std::mutex mutex_;
  std::unique_ptr<Running> running_;
  std::mutex ahead_mutex_;
  std::thread ahead_;
  std::atomic<bool> ahead_done_ = false;
};

}  // namespace quesk::engine
