/*
 * Reads the system clock, which can be set back, so a later call may give less.
 */
#include "core/clock.h"

#include <chrono>

namespace quesk::core {

std::uint64_t now_ms() {
  const auto since_epoch =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  return since_epoch.count() < 0 ? 0 : static_cast<std::uint64_t>(since_epoch.count());
}

}  // namespace quesk::core
