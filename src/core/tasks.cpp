#include "core/tasks.h"

#include <exception>

#include "core/log.h"

namespace quesk::core {

TaskPool::TaskPool(unsigned threads) {
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) {
    threads_.emplace_back([this] {
      while (auto task = tasks_.receive()) {
        // A failing task must not take the thread, and every later task, with it.
        try {
          (*task)();
        } catch (const std::exception& error) {
          log_error("quesk_desktop::tasks", "a task failed", {{"error", error.what()}});
        }
      }
    });
  }
}

TaskPool::~TaskPool() {
  tasks_.close();
  for (auto& thread : threads_) thread.join();
}

}  // namespace quesk::core
