/*
 * Boils raw samples down to a list of loudness peaks or a list of onset times, in two functions
 * that share no state. Peaks keep the largest magnitude in each bucket. Onsets compare the log
 * energy of neighbouring frames and keep the local maxima of its rise that stand out from the
 * average.
 */
#include "runtime/sound_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quesk::runtime {

std::vector<double> waveform_peaks(const Pcm& pcm, unsigned per_second, std::size_t limit) {
  if (pcm.samples.empty() || pcm.sample_rate == 0) return {};
  std::size_t bucket = std::max<std::size_t>(1, pcm.sample_rate / per_second);
  // Rounding up keeps the count within `limit`: 1000 samples with a limit of 300 need buckets of
  // at least 4, so at most 250 peaks.
  bucket = std::max(bucket, (pcm.samples.size() + limit - 1) / limit);
  std::vector<double> peaks;
  for (std::size_t at = 0; at < pcm.samples.size(); at += bucket) {
    int peak = 0;
    for (std::size_t i = at; i < std::min(pcm.samples.size(), at + bucket); ++i)
      peak = std::max(peak, std::abs(static_cast<int>(pcm.samples[i])));
    peaks.push_back(std::round(peak / 32768.0 * 1000.0) / 1000.0);
  }
  return peaks;
}

std::vector<std::uint64_t> beat_times_ms(const Pcm& pcm) {
  const std::size_t hop = std::max<std::size_t>(1, pcm.sample_rate / 50);  // 20 ms
  std::vector<double> energy;
  for (std::size_t at = 0; at + hop <= pcm.samples.size(); at += hop) {
    double sum = 0;
    for (std::size_t i = at; i < at + hop; ++i) sum += static_cast<double>(pcm.samples[i]) * pcm.samples[i];
    energy.push_back(std::log1p(sum / static_cast<double>(hop)));
  }
  std::vector<double> flux(energy.size(), 0.0);
  for (std::size_t i = 1; i < energy.size(); ++i) flux[i] = std::max(0.0, energy[i] - energy[i - 1]);
  double mean = 0;
  double square = 0;
  for (double f : flux) {
    mean += f;
    square += f * f;
  }
  if (flux.empty()) return {};
  mean /= static_cast<double>(flux.size());
  // Rounding can leave the variance of an even signal just below zero, which sqrt would turn into
  // NaN.
  const double deviation = std::sqrt(std::max(0.0, square / static_cast<double>(flux.size()) - mean * mean));
  const double threshold = mean + 1.5 * deviation;
  std::vector<std::uint64_t> beats;
  constexpr std::uint64_t min_gap_ms = 250;
  for (std::size_t i = 1; i + 1 < flux.size(); ++i) {
    if (flux[i] < threshold || flux[i] < flux[i - 1] || flux[i] < flux[i + 1] || flux[i] <= 0) continue;
    const std::uint64_t ms = i * hop * 1000 / pcm.sample_rate;
    // Measured from the last beat kept: onsets at 100, 300 and 360 ms keep 100 and 360.
    if (beats.empty() || ms - beats.back() >= min_gap_ms) beats.push_back(ms);
  }
  return beats;
}

}  // namespace quesk::runtime
