#pragma once
// What a recording must offer before a run will cut it.

#include <cstdint>

namespace quesk::runtime {

inline constexpr std::uint64_t minimum_duration_ms = 3000;
// Sides of the picture, whichever way round it stands.
inline constexpr std::uint32_t minimum_long_side = 256;
inline constexpr std::uint32_t minimum_short_side = 144;
// Sound quieter than this at its loudest tenth holds nothing but hiss: no speech.
inline constexpr double silent_sound_db = -55.0;

}  // namespace quesk::runtime
