#pragma once
// Named events for the page: written once, queued for every listening page,
// sent by the server's event streams.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quesk::shell {

// Letters and digits of any script, and "-", "/", ":", "_".
bool valid_event_name(std::string_view name);

class EventHub {
 public:
  // A page whose unsent events grow past this is dropped: a page that reads
  // keeps up with a few progress events; one that never reads costs no more.
  explicit EventHub(std::size_t max_queued_bytes = std::size_t{1} << 20);
  EventHub(const EventHub&) = delete;
  EventHub& operator=(const EventHub&) = delete;

  // Queues the event for every page listening now and returns at once, from
  // any thread. `payload` is compact JSON text. Fails for an illegal name.
  Status emit(std::string_view name, std::string_view payload);

  class Listener {
   public:
    ~Listener();
    // Moves the waiting event text onto `out`; false once this listener has
    // been dropped for falling behind.
    bool take(std::string& out);
    // True once this listener has been dropped for falling behind.
    bool dropped();

   private:
    friend class EventHub;
    Listener(EventHub& hub, std::function<void()> wake) : hub_(hub), wake_(std::move(wake)) {}

    EventHub& hub_;
    std::function<void()> wake_;
    std::string pending_;
    bool woken_ = false;
    bool dropped_ = false;
  };

  // `wake` is called under the hub's lock when text starts waiting or the
  // listener is dropped; it must only hand the work on, never wait.
  std::unique_ptr<Listener> listen(std::function<void()> wake);

 private:
  std::mutex mutex_;
  std::vector<Listener*> listeners_;
  std::size_t max_queued_bytes_;
};

}  // namespace quesk::shell
