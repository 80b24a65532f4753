#pragma once
// What the benchmarks share: timing and a library of synthetic projects.

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "records/project.h"

namespace quesk::bench {

// Best wall time of a few rounds, in milliseconds.
template <class Work>
double best_ms(int rounds, Work&& work) {
  double best = 1e300;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

// The 95th percentile of some timings, in milliseconds.
inline double p95(std::vector<double> took) {
  std::sort(took.begin(), took.end());
  return took[std::min(took.size() - 1, static_cast<std::size_t>(0.95 * static_cast<double>(took.size())))];
}

// The middle of some figures; of an even count, the mean of the two in the middle.
inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The machine's load averages over 1, 5 and 15 minutes, printed beside the figures they bear on.
std::string load_average_text();

// Starts `argv` with nothing on its input and output and its errors written to
// `log`, as the leader of a process group of its own when `own_group` is set;
// a program that cannot start ends the benchmark.
pid_t spawn_quietly(const std::vector<std::string>& argv, const std::filesystem::path& log, bool own_group = false);

// Runs ffmpeg quietly on `args`; a failure ends the benchmark with ffmpeg's own words.
void run_ffmpeg(std::vector<std::string> args);

// A finished project of a typical size: eight clips with titles and covers.
records::Project synthetic_project(std::size_t index);

}  // namespace quesk::bench
