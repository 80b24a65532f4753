#pragma once
// The per-run secret that admits our own page and nobody else.

#include <string>
#include <string_view>

#include "core/result.h"

namespace quesk::shell {

class RunSecret {
 public:
  // 32 random bytes from the system, written as 64 lowercase hex digits.
  static Result<RunSecret> generate();

  // Compared in constant time, so the answer's timing tells nothing of the secret.
  bool matches(std::string_view candidate) const;

  // Goes into the launch address and the cookie only; never into the log.
  const std::string& text() const { return text_; }

 private:
  explicit RunSecret(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace quesk::shell
