#pragma once
// The one entry from the page into the native side: matches a command name
// against the table, checks its arguments and runs its handler where the
// table says, answering once.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/arguments.h"
#include "core/json_record.h"
#include "core/result.h"
#include "core/tasks.h"
#include "shell/reply.h"

namespace quesk::app {

// A handler's answer: compact JSON text, or the sentence for the user.
using Answer = Result<std::string>;
using Handler = std::function<Answer(const Args&)>;

inline Answer answer_null() { return std::string("null"); }
Answer answer_value(const json::Value& value);
template <class T>
Answer answer_record(const T& record) {
  std::string out;
  if (auto written = json::write_compact(record, out); !written) return Error{written.error()};
  return out;
}

// A typed result as the page's answer.
template <class T>
Answer answer(const Result<T>& result) {
  if (!result) return Error{result.error()};
  return answer_record(*result);
}
inline Answer answer(const Status& status) { return status ? answer_null() : Answer(Error{status.error()}); }

inline constexpr std::string_view not_built_text = "This part of QueskCut is not built yet.";

class Dispatcher {
 public:
  explicit Dispatcher(core::TaskPool& pool) : pool_(pool) {}

  // Gives a command of the table its handler; the owning module calls this once.
  void handle(std::string_view name, Handler handler);

  // Runs on the main executor for every call. False when the name is not in
  // the table; otherwise the reply is given now (inline and sync) or when the
  // task ends (async).
  bool dispatch_command(const std::string& name, json::Value args, const shell::Reply& reply) const;

 private:
  core::TaskPool& pool_;
  std::unordered_map<std::string_view, Handler> handlers_;
};

}  // namespace quesk::app
