/*
 * Joins commands into one list and finds them by name through an index of their positions.
 */
#include "command/surface.h"

#include <stdexcept>
#include <string>

namespace quesk::command {

Answer answer_value(const json::Value& value) { return json::write_value(value); }

void Surface::add_entry(Entry entry) {
  if (!by_name_.try_emplace(entry.name, entries_.size()).second)
    throw std::logic_error("two commands are named " + std::string(entry.name));
  entries_.push_back(std::move(entry));
}

const Entry* Surface::find(std::string_view name) const {
  const auto found = by_name_.find(name);
  // The pointer holds only until the next add_entry, which may move the entries.
  return found == by_name_.end() ? nullptr : &entries_[found->second];
}

}  // namespace quesk::command
