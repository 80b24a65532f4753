#pragma once
// Wall-clock time as stored in records and logs.

#include <cstdint>

namespace quesk::core {

// Milliseconds since the Unix epoch; a clock set before the epoch gives 0.
std::uint64_t now_ms();

}  // namespace quesk::core
