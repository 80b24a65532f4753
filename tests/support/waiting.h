#pragma once
// Waiting for a condition instead of for a fixed time: a loaded machine may
// take far longer than a quiet one, and a test must hold on both.

#include <chrono>
#include <thread>

namespace quesk::testing {

// True as soon as `condition` holds; false when it still does not after `limit`.
template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace quesk::testing
