#pragma once
// The answer to one command call from the page, given once, from any thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/json.h"

namespace quesk::shell {

struct Answer {
  bool ok = false;
  std::string body;  // compact JSON when ok, else the error sentence
};

// Copies share one answer: the first one given counts, later ones are
// ignored. When the last copy goes without an answer, the call fails with a
// sentence, so that the page never waits forever.
class Reply {
 public:
  explicit Reply(std::function<void(Answer)> deliver);

  // `json` is the compact JSON text of the answer.
  void resolve(std::string json) const;
  void resolve(const json::Value& value) const;
  void reject(std::string sentence) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quesk::shell
