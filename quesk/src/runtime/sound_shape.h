#pragma once
// Waveform peaks and beat times from samples.

#include <cstdint>
#include <vector>

#include "runtime/pcm.h"

namespace quesk::runtime {

// Peak magnitudes in 0..1, `per_second` of them, at most `limit` in all.
std::vector<double> waveform_peaks(const Pcm& pcm, unsigned per_second, std::size_t limit);
// Moments where the sound's energy jumps: onsets standing in for beats.
std::vector<std::uint64_t> beat_times_ms(const Pcm& pcm);

}  // namespace quesk::runtime
