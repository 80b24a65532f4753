#pragma once
// What the benchmarks share: timing and a library of synthetic projects.

#include <algorithm>
#include <chrono>
#include <cstddef>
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

// A finished project of a typical size: eight clips with titles and covers.
records::Project synthetic_project(std::size_t index);

}  // namespace quesk::bench
