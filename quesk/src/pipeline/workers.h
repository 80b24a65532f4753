#pragma once
// Work shared among threads: items handed out one at a time, in a set order.

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace quesk::pipeline {

// The items 0..count-1, largest first, so that no thread is left alone with a big one at the end.
template <class Size>
std::vector<std::size_t> largest_first(std::size_t count, Size size_of) {
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return size_of(a) > size_of(b); });
  return order;
}

// Runs `work(state, item)` for every item of `order` on up to `threads` threads,
// each of which first makes its own `state` with `make_state()`. The first
// failure stops the handing out, and is thrown once every thread has ended.
template <class MakeState, class Work>
void share_out(const std::vector<std::size_t>& order, unsigned threads, MakeState make_state, Work work) {
  if (order.empty()) return;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::exception_ptr failure;
  {
    std::vector<std::jthread> workers;
    const std::size_t count = std::clamp<std::size_t>(threads, 1, order.size());
    for (std::size_t t = 0; t < count; ++t) {
      workers.emplace_back([&] {
        try {
          auto state = make_state();
          for (std::size_t at = next++; at < order.size(); at = next++) work(state, order[at]);
        } catch (...) {
          std::lock_guard lock(mutex);
          if (!failure) failure = std::current_exception();
          next = order.size();
        }
      });
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// The same for work that needs no state of its own.
template <class Work>
void share_out(const std::vector<std::size_t>& order, unsigned threads, Work work) {
  share_out(
      order, threads, [] { return 0; }, [&](int, std::size_t item) { work(item); });
}

}  // namespace quesk::pipeline
