/*
 * Carries one command's answer to its delivery function at most once, whichever thread gives it.
 * Copies of a Reply share one State, and the delivery function it holds doubles as the mark that
 * no answer has been given.
 */
#include "shell/reply.h"

#include <mutex>

#include "core/log.h"

namespace quesk::shell {

struct Reply::State {
  explicit State(std::function<void(Answer)> deliver) : deliver(std::move(deliver)) {}
  // Runs when the last copy goes, so no other thread can still be inside give and no lock is
  // needed.
  ~State() {
    if (deliver) {
      core::log_error("quesk_desktop::shell", "command ended without an answer");
      deliver(Answer{false, "The command ended without an answer."});
    }
  }

  void give(Answer answer) {
    std::function<void(Answer)> once;
    {
      std::lock_guard lock(mutex);
      // Taken out under the lock, so of two threads answering together only one gets a function to
      // call.
      once = std::move(deliver);
      // A moved-from std::function has no promised value; clearing it makes later calls and the
      // destructor see it as answered.
      deliver = nullptr;
    }
    // Called after the lock is released, so a slow delivery does not hold the mutex.
    if (once) once(std::move(answer));
  }

  std::mutex mutex;
  std::function<void(Answer)> deliver;  // empty once answered
};

Reply::Reply(std::function<void(Answer)> deliver) : state_(std::make_shared<State>(std::move(deliver))) {}

void Reply::resolve(std::string json) const { state_->give(Answer{true, std::move(json)}); }

void Reply::resolve(const json::Value& value) const { resolve(json::write_value(value)); }

void Reply::reject(std::string sentence) const { state_->give(Answer{false, std::move(sentence)}); }

}  // namespace quesk::shell
