#pragma once
// A command the page can call, declared once beside the feature that owns it:
// its name, how it runs, its arguments, the type of its answer and its
// handler. A feature module exports its commands as one table over the
// context its handlers need; the application joins the tables.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command/args.h"
#include "core/event_sink.h"
#include "core/json_record.h"
#include "core/result.h"
#include "core/type_script.h"

namespace quesk::command {

enum class RunMode {
  inline_call,  // carried out by the dispatcher itself, on the main executor
  sync,         // on the main executor, one at a time, answered before the next call
  async,        // on the task pool, answered when done
};

// A handler's answer: compact JSON text, or the sentence for the user.
using Answer = Result<std::string>;

inline constexpr std::string_view not_built_text = "This part of QueskCut is not built yet.";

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
// A result whose error is a module's own kind, shown by its display text.
template <class T, class E>
requires requires(const E& error) { error.display(); }
Answer answer(const Outcome<T, E>& result) {
  if (!result) return Error{result.error().display()};
  if constexpr (std::is_void_v<T>) {
    return answer_null();
  } else {
    return answer_record(*result);
  }
}
inline Answer answer(const Status& status) { return status ? answer_null() : Answer(Error{status.error()}); }

// The page's type of an answer that is always null.
inline std::string page_null(json::TypeScript&) { return "null"; }

template <class Context>
struct Command {
  std::string_view name;
  RunMode mode;
  std::vector<ArgSpec> args;
  PageType answer = nullptr;  // none: any JSON value
  // None yet: the command answers `not_built_text`.
  Answer (*handler)(Context& context, const Args& args) = nullptr;
};

// An event the page listens to, with the page's type of its payload.
struct EventDeclaration {
  std::string_view name;
  PageType payload;
};
template <class Payload>
constexpr EventDeclaration page_event(core::PageEvent<Payload> event) {
  return {event.name, &page_type<Payload>};
}

// The context of commands whose handlers need nothing, or that are declared
// before their feature is built.
struct NoContext {};

}  // namespace quesk::command
