#pragma once
// A run that cannot go on: the sentence the user reads, thrown to main.

#include <string>

namespace quesk::runtime {

struct Failure {
  std::string sentence;
};

[[noreturn]] inline void fail(std::string sentence) { throw Failure{std::move(sentence)}; }

// Quoting for names inside sentences, so that an empty value still shows.
inline std::string in_quotes(std::string_view text) { return "\u201c" + std::string(text) + "\u201d"; }

}  // namespace quesk::runtime
