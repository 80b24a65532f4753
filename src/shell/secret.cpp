/*
 * Makes the random text that a run's callers must present, and compares candidates with it.
 * generate either fills every byte from the system or fails, so a secret never rests on partly
 * filled bytes.
 */
#include "shell/secret.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace quesk::shell {

Result<RunSecret> RunSecret::generate() {
  std::array<std::uint8_t, 32> bytes{};
  std::size_t filled = 0;
  // getrandom may give fewer bytes than asked or be interrupted by a signal; the loop goes on from
  // `filled` until all 32 are there.
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Error{"The system gave no random numbers for this run's secret."};
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (const auto byte : bytes) {
    // High half first: the byte 0xA7 becomes "a7", and leading zeros stay, which keeps the length
    // at 64.
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return RunSecret(std::move(text));
}

bool RunSecret::matches(std::string_view candidate) const {
  // The length is no secret: every secret has 64 digits.
  if (candidate.size() != text_.size()) return false;
  volatile unsigned difference = 0;  // keeps the compiler from stopping at the first difference
  for (std::size_t i = 0; i < text_.size(); ++i) {
    // Differing bits pile up and are never cleared: '4' against '5' leaves 1, and later equal
    // characters keep it.
    difference = difference | (static_cast<unsigned char>(text_[i]) ^ static_cast<unsigned char>(candidate[i]));
  }
  return difference == 0;
}

}  // namespace quesk::shell
