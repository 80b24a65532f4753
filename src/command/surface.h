#pragma once
// Every command the page can call, joined from the feature modules' tables,
// each with its handler bound to the context it was given.

#include <functional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "command/command.h"

namespace quesk::command {

using Handler = std::function<Answer(const Args&)>;

struct Entry {
  std::string_view name;
  RunMode mode;
  std::span<const ArgSpec> args;
  PageType answer;
  Handler handler;  // empty: not built yet, or joined without its context
};

class Surface {
 public:
  // A table whose handlers run over `context`. Without a context the
  // commands are only declared: the page's contract is written from them.
  template <class Context>
  void add(std::span<const Command<Context>> commands, Context* context) {
    for (const auto& command : commands) {
      Handler bound;
      if (command.handler && context)
        bound = [handler = command.handler, context](const Args& args) { return handler(*context, args); };
      add_entry({command.name, command.mode, command.args, command.answer, std::move(bound)});
    }
  }
  void add(std::span<const Command<NoContext>> commands) {
    static NoContext none;
    add(commands, &none);
  }

  // Exact and case-sensitive.
  const Entry* find(std::string_view name) const;
  std::span<const Entry> entries() const { return entries_; }

 private:
  // Two commands of one name are a fault of the program: it does not start.
  void add_entry(Entry entry);

  std::vector<Entry> entries_;
  std::unordered_map<std::string_view, std::size_t> by_name_;
};

}  // namespace quesk::command
